// The main form's four report commands, with the data module and the main form created as the
// module's load creates them, offscreen: the two preview commands show the report's preview and
// never print; the two print commands go to the print dialog and show no preview. The print dialog
// is answered here (the GUI test main fails any other at once), so a command that does the other's
// work fails this test clearly instead of waiting for a printer.
#include "FormFixture.h"
#include "PrintDialogs.h"
#include "TfrxPreviewForm.h"
#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

class ReportCommands : public zt::FormaAnticipos {};

int VistasAbiertas()
{
    int vistas = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrxPreviewForm*>(w) && w->isVisible()) ++vistas;
    return vistas;
}

void CerrarVistas()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrxPreviewForm*>(w) && w->isVisible()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(ReportCommands, PreviewCommandsPreviewAndPrintCommandsPrint)
{
    const struct {
        const char* nombre;
        bool vista;  // a preview command
    } casos[] = {{"spbPreview", true}, {"Imprimir3", true}, {"spbReporte", false}, {"Imprimir1", false}};
    Mostrar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QStringList dialogos;
        {
            const test::AnswerPrintDialogs contesta([&](QPrintDialog& dialogo) {
                dialogos << dialogo.windowTitle();
                return int(QDialog::Rejected);  // the user closes it
            });
            if (auto* boton = frmNmAntCe->findChild<QToolButton*>(QLatin1String(c.nombre)))
                QTest::mouseClick(boton, Qt::LeftButton);
            else if (auto* accion = frmNmAntCe->findChild<QAction*>(QLatin1String(c.nombre)))
                accion->trigger();
            else
                ADD_FAILURE() << "no command " << c.nombre;
        }
        EXPECT_EQ(VistasAbiertas(), c.vista ? 1 : 0);
        EXPECT_EQ(dialogos, c.vista ? QStringList() : QStringList{QStringLiteral("Imprimir")});
        CerrarVistas();
        Activa();
    }
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportCommands, test::AllBackends(), test::BackendParamName);

}  // namespace
