#pragma once
// The product's message service: a modal QMessageBox over the active window. Every control of
// this library installs it as the default the first time one is created, so a host that made a
// QApplication needs nothing else; a service installed with SetMessageService (a test's
// RecordingMessageService) still takes precedence.
#include "MessageService.h"

namespace zentra {

class TMessageBoxService : public IMessageService {
public:
    void Show(MessageKind kind, const QString& text) override;
    Answer Ask(const QString& text, const QList<Answer>& answers, Answer byDefault) override;

    // Installs the one instance as the default service; idempotent.
    static void Install();
};

}  // namespace zentra
