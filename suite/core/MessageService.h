#pragma once
// How the suite tells the user something. The product installs a message-box service (suite
// widgets); tests install a RecordingMessageService; without either, messages go to stderr.
#include <QString>
#include <QStringList>
#include <functional>

namespace zentra {

enum class MessageKind { Information, Warning, Error };

class IMessageService {
public:
    virtual ~IMessageService() = default;
    virtual void Show(MessageKind kind, const QString& text) = 0;
};

// The service in force. Never null.
IMessageService& MessageService();
// Installs a service (not owned; null restores the default). Returns the previous one, or null.
IMessageService* SetMessageService(IMessageService* service);
// Installs `service` only when none has been installed yet (used by the widget library).
void SetDefaultMessageService(IMessageService* service);

void ShowMessage(const QString& text, MessageKind kind = MessageKind::Information);

// Runs fn; a zentra::Error or any other exception is shown as an error message and never
// propagates. Every entry point from the GUI or the host goes through this. True when fn returned.
bool Guard(const std::function<void()>& fn);

// Keeps every message shown while it is installed; restores the previous service when destroyed.
class RecordingMessageService : public IMessageService {
public:
    RecordingMessageService();
    ~RecordingMessageService() override;
    void Show(MessageKind kind, const QString& text) override;
    QStringList messages;
    QList<MessageKind> kinds;

private:
    IMessageService* m_previous;
};

}  // namespace zentra
