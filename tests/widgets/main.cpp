#include "UnexpectedMessageService.h"
#include <QApplication>
#include <gtest/gtest.h>

namespace {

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
    zentra::test::UnexpectedMessageService::Install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
