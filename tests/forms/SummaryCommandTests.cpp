// The summary's two commands in the File menu of the main form, offscreen: the preview command
// (also Ctrl+Shift+P) shows the summary of the listed advances, the print command goes to the
// print dialog (answered here), and both are refused while an advance is being edited.
#include "FormFixture.h"
#include "PrintDialogs.h"
#include "ReportDocument.h"
#include "TfrxPreviewForm.h"
#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

class SummaryCommands : public zt::FormaAnticipos {};

// Closed or hidden windows can still be listed among the top-level widgets, so only visible
// previews are returned.
std::vector<TfrxPreviewForm*> Vistas()
{
    std::vector<TfrxPreviewForm*> vistas;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TfrxPreviewForm*>(w); v && v->isVisible()) vistas.push_back(v);
    return vistas;
}

void CerrarVistas()
{
    for (TfrxPreviewForm* v : Vistas()) v->close();
    // A window that deletes itself on closing does so through a deferred delete, which waits for
    // the event loop. Sending those events here removes such previews before the test goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(SummaryCommands, ThePreviewTotalsTheListAndThePrintCommandPrints)
{
    Mostrar();
    const int listados = dtmNmAntce->QryNmAntce->RowCount();
    // With an empty list the total below would prove nothing, so the test needs at least one
    // advance.
    ASSERT_GT(listados, 0);
    QTest::keyClick(frmNmAntCe->window(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    const std::vector<TfrxPreviewForm*> vistas = Vistas();
    ASSERT_EQ(vistas.size(), 1u);
    QString texto;
    const ReportDocument& paginas = vistas.front()->Pages();
    // The text items of every page are joined with line breaks, so the check on the total requires
    // the caption and the count to be consecutive items.
    for (int p = 0; p < paginas.PageCount(); ++p)
        for (const ReportDocument::Item& it : paginas.PageAt(p).items)
            if (it.kind == ReportItemCode::Text) texto += it.text + u'\n';
    EXPECT_TRUE(texto.contains(QStringLiteral("Total de los anticipos\n%1\n").arg(listados))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 de %1").arg(paginas.PageCount()))) << texto.toStdString();
    CerrarVistas();
    Activa();

    QStringList dialogos;
    {
        // The print dialog is modal and would block the test. It is answered with Rejected while
        // this object lives, so nothing is printed and only its title is kept.
        const test::AnswerPrintDialogs contesta([&](QPrintDialog& dialogo) {
            dialogos << dialogo.windowTitle();
            return int(QDialog::Rejected);
        });
        frmNmAntCe->ResumenImprimir->trigger();
    }
    EXPECT_EQ(dialogos, QStringList{QStringLiteral("Imprimir")});
    EXPECT_TRUE(Vistas().empty());
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

TEST_P(SummaryCommands, RefusedWhileAnAdvanceIsBeingEdited)
{
    Mostrar();
    dtmNmAntce->QryNmAntce->Edit();
    // The refusal must be a single message with no preview opened. The edit is cancelled at the
    // end so that it does not outlive the test.
    frmNmAntCe->ResumenVista->trigger();
    EXPECT_TRUE(Vistas().empty());
    ASSERT_EQ(mensajes.messages.size(), 1);
    EXPECT_TRUE(mensajes.messages.front().contains(QStringLiteral("Grabe o cancele los cambios antes de imprimir")))
        << mensajes.messages.front().toStdString();
    dtmNmAntce->QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, SummaryCommands, test::AllBackends(), test::BackendParamName);

}  // namespace
