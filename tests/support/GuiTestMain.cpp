// The main of the test programs that need a QApplication (widgets, forms, the report): offscreen
// unless a display is asked for, Colombian Spanish (Qt's own texts too) as the product runs,
// settings of its own, and two guards — a message that reaches the default service (it would open
// a modal box and hang the run) and an unexpected Qt warning (a model contract broken, a bad
// connection) each fail the running test.
#include "MessageService.h"
#include "SpanishUi.h"
#include "UnexpectedMessageService.h"
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void FailOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    // What the offscreen platform cannot do (raise, grab, size hints) says nothing about our code.
    if (message.startsWith(QLatin1String("This plugin does not support")) || message.contains(QLatin1String("propagateSizeHints")))
        return;
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zentra::InstallSpanish();
    // Column widths and the like go to a folder of the run, not to the settings of whoever runs it.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    qInstallMessageHandler(FailOnWarning);
    zentra::test::UnexpectedMessageService::Install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
