#pragma once
// How the suite tells the user something. The entry points install the service once: the
// launcher's main (message boxes, or stderr without a user at the screen), a module's load when
// its host installed none (message boxes), each test program's main its own; a test records with
// RecordingMessageService. Without any, messages go to stderr: never lost, never a crash.
#include <QString>
#include <QStringList>
#include <functional>

namespace zentra {

enum class MessageKind { Information, Warning, Error };

// The buttons of a question, in Spanish: Grabar, Descartar, Cancelar, Sí, No.
enum class Answer { Save, Discard, Cancel, Yes, No };

class Error;

class IMessageService {
public:
    virtual ~IMessageService() = default;
    virtual void Show(MessageKind kind, const QString& text) = 0;
    // A message with details the user may ask to see (the database engine's own words of a
    // failure; empty when there are none). A service with no place for them shows the text alone,
    // as this default does.
    virtual void ShowDetailed(MessageKind kind, const QString& text, const QString& details);
    // Asks the user, offering `answers` in that order; `byDefault` is the button Return picks. A
    // service with nobody to ask (this default) shows the question and answers byDefault, so
    // callers pass the answer that loses nothing.
    virtual Answer Ask(const QString& text, const QList<Answer>& answers, Answer byDefault);
};

// The service in force. Never null.
IMessageService& MessageService();
// Installs a service (not owned; null restores the default). Returns the previous one, or null.
IMessageService* SetMessageService(IMessageService* service);
// Installs `service` as the default only when no default has been installed yet; a service set
// with SetMessageService still takes precedence.
void SetDefaultMessageService(IMessageService* service);
// Whether anything but the stderr fallback is in force (a service or a default).
bool MessageServiceInstalled();

void ShowMessage(const QString& text, MessageKind kind = MessageKind::Information);
// An error's message, with its details (Error::Details) for whoever asks for them.
void ShowError(const Error& error);
Answer Ask(const QString& text, const QList<Answer>& answers, Answer byDefault);

// Runs fn; a zentra::Error (with its details) or any other exception is shown as an error message
// and never propagates. Every entry point from the GUI or the host goes through this. True when fn returned.
bool Guard(const std::function<void()>& fn);

// Keeps every message shown while it is installed; restores the previous service when destroyed.
class RecordingMessageService : public IMessageService {
public:
    RecordingMessageService();
    ~RecordingMessageService() override;
    void Show(MessageKind kind, const QString& text) override;
    void ShowDetailed(MessageKind kind, const QString& text, const QString& details) override;
    // Questions are recorded in `questions` and answered from `answers`, first to last; when it is
    // empty, with the question's default.
    Answer Ask(const QString& text, const QList<Answer>& offered, Answer byDefault) override;
    QStringList messages;
    QList<MessageKind> kinds;
    QStringList details;  // beside each message: its details, empty when it had none
    // Run while a message or question is "shown": a real box runs an event loop there, in which
    // queued work of the caller already happens.
    std::function<void()> whileShown;
    QStringList questions;
    QList<Answer> answers;

private:
    IMessageService* m_previous;
};

}  // namespace zentra
