#include "UnexpectedMessageService.h"
#include <gtest/gtest.h>

namespace zentra::test {

void UnexpectedMessageService::Show(MessageKind, const QString& text)
{
    ADD_FAILURE() << "message outside a RecordingMessageService: " << text.toStdString();
}

void UnexpectedMessageService::Install()
{
    static UnexpectedMessageService service;
    SetDefaultMessageService(&service);
}

}  // namespace zentra::test
