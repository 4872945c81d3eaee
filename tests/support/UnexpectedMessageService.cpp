/*
 * Turns a message or question that reaches the default service into a non-fatal test failure,
 * answering questions with the caller's default.
 */
#include "UnexpectedMessageService.h"
#include <gtest/gtest.h>

namespace zentra::test {

void UnexpectedMessageService::Show(MessageKind, const QString& text)
{
    ADD_FAILURE() << "message outside a RecordingMessageService: " << text.toStdString();
}

Answer UnexpectedMessageService::Ask(const QString& text, const QList<Answer>&, Answer byDefault)
{
    ADD_FAILURE() << "question outside a RecordingMessageService: " << text.toStdString();
    return byDefault;
}

void UnexpectedMessageService::Install()
{
    // Static, so the registered pointer outlives this call.
    static UnexpectedMessageService service;
    SetDefaultMessageService(&service);
}

}  // namespace zentra::test
