#include "UnexpectedMessageService.h"
#include <QApplication>
#include <gtest/gtest.h>

namespace {
// An unexpected Qt warning fails the running test.
void FallarConAvisos(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (message.contains(QLatin1String("propagateSizeHints"))) return;
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
}
}  // namespace

int main(int argc, char** argv)
{
    // Listing the tests at build time happens without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(FallarConAvisos);
    zentra::test::UnexpectedMessageService::Install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
