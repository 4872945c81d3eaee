#include "MessageService.h"
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
// A message that reaches the default service would open a box and hang the run.
class UnexpectedMessages : public zentra::IMessageService {
public:
    void Show(zentra::MessageKind, const QString& text) override
    {
        ADD_FAILURE() << "message outside a RecordingMessageService: " << text.toStdString();
    }
};

// An unexpected Qt warning fails the running test.
void FailOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
}
}  // namespace

int main(int argc, char** argv)
{
    // Listing the tests at build time happens without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    qInstallMessageHandler(FailOnWarning);
    static UnexpectedMessages unexpected;
    zentra::SetDefaultMessageService(&unexpected);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
