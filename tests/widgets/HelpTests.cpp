// F1 in the master form opens the program's help, in Spanish, from the file installed with the
// program; a missing file is told, not shown as an empty window.
#include "Globals.h"
#include "MessageService.h"
#include "THelpWindow.h"
#include "TfrmFormaMaestro.h"
#include "WidgetsTestDb.h"
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>
#include <memory>

using namespace zentra;
using namespace zentra::test;

namespace {

TEST(Help, F1OpensTheInstalledHelpOnceInSpanish)
{
    ASSERT_TRUE(QFile::exists(THelpWindow::HelpFile()))
        << "built beside the program: " << THelpWindow::HelpFile().toStdString();
    RecordingMessageService mensajes;
    // The user and the server must be in place before Initialize, which works with them.
    gStCodiUsua = WidgetsUser().code;
    auto forma = std::make_unique<TfrmFormaMaestro>();
    forma->DCOMCnction->SetAppServer(WidgetsServer());
    forma->Initialize();
    forma->show();
    forma->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(forma.get()));
    // The first pass opens the help; the second must find it already open and not make another.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez + 1);
        // The key goes where a real one would, to the widget with the focus, or to the form when
        // none has it.
        QWidget* foco = QApplication::focusWidget();
        QTest::keyClick(foco ? foco : forma.get(), Qt::Key_F1);
        THelpWindow* ayuda = THelpWindow::Current();
        ASSERT_NE(ayuda, nullptr);
        EXPECT_TRUE(ayuda->isVisible());
        EXPECT_EQ(ayuda->windowTitle(), QStringLiteral("Ayuda - Anticipos sobre Cesantías"));
        const QString texto = ayuda->Browser()->toPlainText();
        for (const char* parte : {"Anticipos sobre Cesantías — Ayuda", "Buscar un funcionario",
                                  "sin importar mayúsculas ni tildes", "Liquidar Novedades", "exporta a PDF"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte;
        int ventanas = 0;
        // topLevelWidgets also lists the form and hidden windows, so only visible help windows are
        // counted.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<THelpWindow*>(w) && w->isVisible()) ++ventanas;
        EXPECT_EQ(ventanas, 1) << "one help window, brought to the front again";
        // The help took the activation when it opened. The form needs it back, or the next F1
        // would not start from the form.
        forma->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(forma.get()));
    }
    THelpWindow::Current()->close();
    // The closed window is destroyed by a deferred delete, which must be run by hand here before
    // Current can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(THelpWindow::Current(), nullptr) << "closed, the window goes";
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

// Read and put away with the keyboard alone: the help takes the keys, and Esc closes it.
TEST(Help, EscClosesTheHelp)
{
    THelpWindow* ayuda = THelpWindow::Open();
    ASSERT_NE(ayuda, nullptr);
    // focusWidget belongs to the active window, so the check below has to wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(ayuda));
    EXPECT_EQ(QApplication::focusWidget(), ayuda->Browser());
    QTest::keyClick(ayuda->Browser(), Qt::Key_PageDown);
    EXPECT_TRUE(ayuda->isVisible()) << "other keys read the help";
    QTest::keyClick(ayuda->Browser(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(THelpWindow::Current(), nullptr);
}

// The path passed to Open takes the place of the installed file. It lies in a fresh temporary
// folder where nothing was created, so the file is sure to be missing, and the message must name
// that same path.
TEST(Help, AMissingFileIsToldAndNoWindowOpens)
{
    QTemporaryDir carpeta;
    const QString falta = carpeta.filePath(QStringLiteral("share/zentra/ayuda.md"));
    RecordingMessageService mensajes;
    EXPECT_EQ(THelpWindow::Open(nullptr, falta), nullptr);
    ASSERT_EQ(mensajes.messages.size(), 1);
    EXPECT_EQ(
        mensajes.messages[0],
        QStringLiteral("No se encuentra la ayuda: falta el archivo «%1», que se instala con el programa.").arg(falta));
    // Checked apart from the null result: no half-built window may stay registered as the current
    // one.
    EXPECT_EQ(THelpWindow::Current(), nullptr);
}

}  // namespace
