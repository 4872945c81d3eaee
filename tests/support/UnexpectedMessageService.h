#pragma once
// A test program's own message service, installed by its main as the default: tests record what
// they expect with a RecordingMessageService, and a message that reaches this one (it would have
// opened a modal box and hung the run) fails the running test instead.
#include "MessageService.h"

namespace zentra::test {

class UnexpectedMessageService : public IMessageService {
public:
    void Show(MessageKind kind, const QString& text) override;
    Answer Ask(const QString& text, const QList<Answer>& answers, Answer byDefault) override;
    // Installs the one instance as the process's default service.
    static void Install();
};

}  // namespace zentra::test
