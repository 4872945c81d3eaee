/*
 * Messages, errors and questions go to one service, looked up at each call: the installed one,
 * else the default, else stderr. Guard turns whatever its function throws into such a message. A
 * recorder installs itself when built and puts its predecessor back when destroyed, so nested
 * recorders must go in reverse order.
 */
#include "MessageService.h"
#include "Error.h"
#include <cstdio>

namespace zentra {

namespace {
class StderrMessageService : public IMessageService {
public:
    void Show(MessageKind, const QString& text) override
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    void ShowDetailed(MessageKind kind, const QString& text, const QString& details) override
    {
        Show(kind, text);
        if (!details.isEmpty()) std::fprintf(stderr, "  Detalles: %s\n", details.toLocal8Bit().constData());
    }
};
StderrMessageService gStderrService;
IMessageService* gInstalled = nullptr;
IMessageService* gDefault = nullptr;
}  // namespace

IMessageService& MessageService()
{
    if (gInstalled) return *gInstalled;
    if (gDefault) return *gDefault;
    return gStderrService;
}

IMessageService* SetMessageService(IMessageService* service)
{
    IMessageService* previous = gInstalled;
    gInstalled = service;
    return previous;
}

void SetDefaultMessageService(IMessageService* service)
{
    // The first default stays and later ones are ignored; null leaves the place open.
    if (!gDefault) gDefault = service;
}

bool MessageServiceInstalled() { return gInstalled || gDefault; }

void IMessageService::ShowDetailed(MessageKind kind, const QString& text, const QString&)
{
    Show(kind, text);
}

Answer IMessageService::Ask(const QString& text, const QList<Answer>&, Answer byDefault)
{
    // Nobody can answer here, so the question goes out as a warning.
    Show(MessageKind::Warning, text);
    return byDefault;
}

void ShowMessage(const QString& text, MessageKind kind)
{
    MessageService().Show(kind, text);
}

void ShowError(const Error& error)
{
    MessageService().ShowDetailed(MessageKind::Error, error.Message(), error.Details());
}

Answer Ask(const QString& text, const QList<Answer>& answers, Answer byDefault)
{
    return MessageService().Ask(text, answers, byDefault);
}

bool Guard(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const Error& e) {
        // Caught ahead of std::exception, its base, which would lose the details and read the
        // UTF-8 of what() as local text.
        ShowError(e);
    } catch (const std::exception& e) {
        ShowMessage(QString::fromLocal8Bit(e.what()), MessageKind::Error);
    } catch (...) {
        ShowMessage(QStringLiteral("Error inesperado."), MessageKind::Error);
    }
    return false;
}

RecordingMessageService::RecordingMessageService() : m_previous(SetMessageService(this)) {}

RecordingMessageService::~RecordingMessageService()
{
    SetMessageService(m_previous);
}

void RecordingMessageService::Show(MessageKind kind, const QString& text)
{
    ShowDetailed(kind, text, QString());
}

void RecordingMessageService::ShowDetailed(MessageKind kind, const QString& text, const QString& detail)
{
    // The three lists grow together, so one index reads a message, its kind and its details.
    messages << text;
    kinds << kind;
    details << detail;
    // Runs after the recording, so the callback already finds this message in the lists.
    if (whileShown) whileShown();
}

Answer RecordingMessageService::Ask(const QString& text, const QList<Answer>&, Answer byDefault)
{
    questions << text;
    if (whileShown) whileShown();
    // Each prepared answer serves one question and is then gone.
    return answers.isEmpty() ? byDefault : answers.takeFirst();
}

}  // namespace zentra
