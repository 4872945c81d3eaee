// The main of the test programs that need a QApplication (widgets, forms, the report): offscreen
// unless a display is asked for, Colombian Spanish (Qt's own texts too) as the product runs,
// settings of its own, and three guards — a message that reaches the default service (it would
// open a modal box and hang the run), a print or page set-up dialog no test answers (it would wait
// for a user or a printer; PrintDialogs.h) and an unexpected Qt warning (a model contract broken,
// a bad connection) each fail the running test.
#include "MessageService.h"
#include "PrintDialogs.h"
#include "SpanishUi.h"
#include "UnexpectedMessageService.h"
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void FailOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    // What the offscreen platform cannot do (raise, grab, size hints) says nothing about our code.
    if (message.startsWith(QLatin1String("This plugin does not support"))
        || message.contains(QLatin1String("propagateSizeHints")))
        return;
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
}

}  // namespace

void zentra::test::FailOnPrintDialogs()
{
    TPrinterSetupDialog::ExecPrintDialog = [](QPrintDialog& dialog) {
        ADD_FAILURE() << "a print dialog no test expected: " << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
    };
    TPrinterSetupDialog::ExecPageSetupDialog = [](QPageSetupDialog& dialog) {
        ADD_FAILURE() << "a page set-up dialog no test expected: " << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
    };
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zentra::InstallSpanish();
    // Column widths and the like go to a folder of the run, not to the settings of whoever runs it;
    // so does the documents folder the file dialogs open in.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    {
        QFile dirs(settings.filePath(QStringLiteral("user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(settings.filePath(QStringLiteral("Documentos")))
                       + "\"\n");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    }
    qInstallMessageHandler(FailOnWarning);
    zentra::test::UnexpectedMessageService::Install();
    zentra::test::FailOnPrintDialogs();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
