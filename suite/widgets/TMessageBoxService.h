#pragma once
// The product's message service: a modal QMessageBox over the active window. Installed once by an
// entry point (the launcher's main, a module's load in a host that installed nothing), never by
// the controls themselves; a service installed with SetMessageService (a test's
// RecordingMessageService) still takes precedence. Needs a QApplication.
//
// A message with details (the database engine's own words of a failure) keeps them behind the
// box's "Mostrar detalles…" button, out of the message itself.
#include "MessageService.h"

namespace zentra {

class TMessageBoxService : public IMessageService {
public:
    void Show(MessageKind kind, const QString& text) override;
    void ShowDetailed(MessageKind kind, const QString& text, const QString& details) override;
    Answer Ask(const QString& text, const QList<Answer>& answers, Answer byDefault) override;

    // Installs the one instance as the default service; idempotent.
    static void Install();
};

}  // namespace zentra
