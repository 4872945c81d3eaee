// The main of the test programs that paint without widgets (the report engine's core: layout,
// fonts, PDF): a QGuiApplication, offscreen unless a display is asked for, Colombian Spanish as
// the product runs, and two guards — a message that reaches the default service and an
// unexpected Qt warning each fail the running test. It links no Widgets, so a program that comes
// to need them does not build.
#include "UnexpectedMessageService.h"
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

void FailOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    // What the offscreen platform cannot do says nothing about our code.
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QLocale colombia(QLocale::Spanish, QLocale::Colombia);
    QLocale::setDefault(colombia);
    QTranslator qt;
    if (qt.load(colombia, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
    qInstallMessageHandler(FailOnWarning);
    zentra::test::UnexpectedMessageService::Install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
