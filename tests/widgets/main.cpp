#include "MessageService.h"
#include <QApplication>
#include <gtest/gtest.h>

namespace {
// Tests record messages with a RecordingMessageService; one that reaches the default would open a
// modal box and hang the run, so it fails the test instead.
class UnexpectedMessages : public zentra::IMessageService {
public:
    void Show(zentra::MessageKind, const QString& text) override
    {
        ADD_FAILURE() << "message outside a RecordingMessageService: " << text.toStdString();
    }
};

// An unexpected Qt warning (a model contract broken, a bad connection) fails the running test.
void FailOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    // What the offscreen platform cannot do (raise, grab, size hints) says nothing about our code.
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(FailOnWarning);
    static UnexpectedMessages unexpected;
    zentra::SetDefaultMessageService(&unexpected);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
