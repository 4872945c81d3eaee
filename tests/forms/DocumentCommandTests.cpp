// The letter to the fund and the voucher from the window, offscreen, on both engines: the File
// menu's commands (by their keys and marks) and the Trámite tab's buttons show the preview, whose
// PDF export and print draw the number only once their dialog is answered (the file and print
// dialogs answered here), in one transaction with the output; a reprint is marked «COPIA» with the
// same number; refusals in every state but "A", for the other payer and while an advance is being
// edited show their message and draw nothing; a cancelled or failed output draws nothing.
#include "AcceleratorAssigner.h"
#include "DNmAntce.h"
#include "DNmAntce_Tramite.h"
#include "FormFixture.h"
#include "PdfTools.h"
#include "PrintDialogs.h"
#include "ReportDocument.h"
#include "ReportPrinter.h"
#include "TfrxPreviewForm.h"
#include "UNmAntCe_Tramite.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>

using namespace zentra;

namespace {

QString U(const char16_t* texto)
{
    return QString::fromUtf16(texto);
}

class Documentos : public zt::EntornoForma {
protected:
    // The procedure of advance 6 (1002, 300.000) as its approver left it: purpose, payer, fund,
    // beneficiary, house and state.
    void Tramite(const QString& estado, const QString& paga, int rmt = 6)
    {
        base->Exec(
            QStringLiteral("UPDATE NM_ANTDE SET COD_DEST = 'VIV_COMPRA', REG_CESA = 'L', PAG_ANTI = '%1', "
                           "NIT_FOND = '800144331', NOM_FOND = 'FONDO DE CESANTIAS PORVENIR', NOM_BENE = 'LUIS PEREZ', "
                           "DOC_BENE = '1002', PAR_BENE = 'T', REF_BIEN = '001-1234567', EST_TRAM = '%2' "
                           "WHERE COD_EMPR = 1 AND RMT_ANTI = %3")
                .arg(paga, estado)
                .arg(rmt));
    }
    QString Valor(const QString& sql) { return base->Valor(sql).toString(); }
    QString Estado()
    {
        return Valor(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6"));
    }
    QString Numero(const char* columna)
    {
        return Valor(
            QStringLiteral("SELECT %1 FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 6").arg(QLatin1String(columna)));
    }
    int Contadores()
    {
        return base->Valor(QStringLiteral("SELECT COALESCE(SUM(NRO_CART + NRO_COMP), 0) FROM NM_CORCA")).toInt();
    }
    int Eventos()
    {
        return base->Valor(QStringLiteral("SELECT COUNT(*) FROM NM_ANEVE WHERE COD_EMPR = 1 AND RMT_ANTI = 6")).toInt();
    }

    // The window on advance 6, the Trámite tab in sight.
    void EnElAnticipo()
    {
        Mostrar();
        ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 6}));
        Tecla(Qt::Key_M, Qt::AltModifier);
        ASSERT_TRUE(frmNmAntCe->PgCFrm->currentWidget()->isAncestorOf(frmNmAntCe->PnlTramite));
        ASSERT_TRUE(d()->Tramite->HayTramite());
    }

    static std::vector<TfrxPreviewForm*> Vistas()
    {
        std::vector<TfrxPreviewForm*> vistas;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<TfrxPreviewForm*>(w); v && v->isVisible()) vistas.push_back(v);
        return vistas;
    }
    static void CerrarVistas()
    {
        for (TfrxPreviewForm* v : Vistas()) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QString Texto(const TfrxPreviewForm& vista)
    {
        QString texto;
        for (int p = 0; p < vista.Pages().PageCount(); ++p)
            for (const ReportDocument::Item& it : vista.Pages().PageAt(p).items)
                if (it.kind == ReportItemCode::Text) texto += it.text + u'\n';
        return texto;
    }
    // The preview's quick PDF export clicked, its file dialog answered with `archivo` (empty: cancelled).
    static void ExportarDesde(TfrxPreviewForm* vista, const QString& archivo)
    {
        vista->AskFileName = [archivo](bool, const QString&, const QString&) { return archivo; };
        auto* boton = vista->findChild<QToolButton*>(QStringLiteral("btnPdf"));
        ASSERT_NE(boton, nullptr);
        QTest::mouseClick(boton, Qt::LeftButton);
    }
    // While it lives, the print dialog is accepted printing to the PDF file `archivo` (or rejected
    // when it is empty), and counted.
    struct Impresora {
        explicit Impresora(const QString& archivo)
            : contesta([this, archivo](QPrintDialog& dialogo) {
                  ++dialogos;
                  if (archivo.isEmpty()) return int(QDialog::Rejected);
                  dialogo.printer()->setOutputFormat(QPrinter::PdfFormat);
                  dialogo.printer()->setOutputFileName(archivo);
                  return int(QDialog::Accepted);
              })
        {}
        ~Impresora() { ReportPrinter::DefaultPrinter().setOutputFileName(QString()); }
        int dialogos = 0;
        test::AnswerPrintDialogs contesta;
    };

    QTemporaryDir carpeta;
};

class DocumentCommands : public test::OnEngines<Documentos> {};

TEST_P(DocumentCommands, TheLetterExportedFromItsPreviewIsNumberedAndDeliversTheAdvanceAReprintIsACopy)
{
    Tramite(QStringLiteral("A"), QStringLiteral("F"));
    EnElAnticipo();
    const int eventos = Eventos(), contadores = Contadores();
    const int filasHistoria = frmNmAntCe->PnlTramite->TreHistoria->topLevelItemCount();

    // The File menu by its marks: Alt+A, then the letter's own.
    Tecla(Qt::Key_A, Qt::AltModifier);
    QMenu* archivo = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(archivo, frmNmAntCe->Archivo1);
    const QChar marca = MnemonicLetter(frmNmAntCe->CartaVista->text());
    ASSERT_FALSE(marca.isNull());
    QTest::keyClick(archivo, marca.toLatin1());
    std::vector<TfrxPreviewForm*> vistas = Vistas();
    ASSERT_EQ(vistas.size(), 1u) << mensajes.messages.join(u'\n').toStdString();
    EXPECT_TRUE(Texto(*vistas.front()).contains(U(u"Carta N.º por asignar"))) << Texto(*vistas.front()).toStdString();
    EXPECT_EQ(Contadores(), contadores) << "a preview draws no number";
    EXPECT_EQ(Estado(), QStringLiteral("A"));

    const QString pdf = carpeta.filePath(QStringLiteral("carta.pdf"));
    ExportarDesde(vistas.front(), pdf);
    ASSERT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
    const QString numero = Numero("NRO_CART");
    ASSERT_FALSE(numero.isEmpty());
    EXPECT_EQ(Contadores(), contadores + 1);
    EXPECT_EQ(Estado(), QStringLiteral("E"));
    EXPECT_EQ(Eventos(), eventos + 1);
    const QString texto = test::PdfText(pdf);
    EXPECT_TRUE(texto.contains(U(u"Carta N.º %1").arg(numero))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("300.000,00"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("COPIA")));
    EXPECT_TRUE(Texto(*vistas.front()).contains(U(u"Carta N.º %1\n").arg(numero)))
        << "the preview shows what was exported";
    // The window shows the new state.
    EXPECT_TRUE(frmNmAntCe->PnlTramite->LblEstado->text().contains(QStringLiteral("Entregado")))
        << frmNmAntCe->PnlTramite->LblEstado->text().toStdString();
    EXPECT_EQ(frmNmAntCe->PnlTramite->TreHistoria->topLevelItemCount(), filasHistoria + 1);
    CerrarVistas();

    // The reprint, by the File menu's print command: the same number, a copy, nothing recorded.
    const QString copia = carpeta.filePath(QStringLiteral("copia.pdf"));
    {
        Impresora impresora(copia);
        frmNmAntCe->CartaImprimir->trigger();
        EXPECT_EQ(impresora.dialogos, 1);
    }
    ASSERT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
    const QString textoCopia = test::PdfText(copia);
    EXPECT_TRUE(textoCopia.contains(QStringLiteral("COPIA"))) << textoCopia.toStdString();
    EXPECT_TRUE(textoCopia.contains(U(u"Carta N.º %1").arg(numero))) << textoCopia.toStdString();
    EXPECT_EQ(Numero("NRO_CART"), numero);
    EXPECT_EQ(Contadores(), contadores + 1);
    EXPECT_EQ(Eventos(), eventos + 1);
    EXPECT_TRUE(Vistas().empty());
}

TEST_P(DocumentCommands, TheVoucherFromTheTramiteTabsButtonPrintsWithItsOwnNumber)
{
    Tramite(QStringLiteral("A"), QStringLiteral("E"));
    EnElAnticipo();
    QPushButton* boton = frmNmAntCe->PnlTramite->BtnComprobante;
    EXPECT_TRUE(boton->toolTip().endsWith(U(u"(Ctrl+Mayús+L)"))) << boton->toolTip().toStdString();
    EXPECT_TRUE(frmNmAntCe->PnlTramite->BtnCarta->toolTip().endsWith(U(u"(Ctrl+Mayús+C)")));
    QTest::mouseClick(boton, Qt::LeftButton);
    std::vector<TfrxPreviewForm*> vistas = Vistas();
    ASSERT_EQ(vistas.size(), 1u) << mensajes.messages.join(u'\n').toStdString();
    const QString pdf = carpeta.filePath(QStringLiteral("comprobante.pdf"));
    {
        // The preview's print button: the dialog, then the print to the file it chose.
        Impresora impresora(pdf);
        auto* imprimir = vistas.front()->findChild<QToolButton*>(QStringLiteral("btnImprimir"));
        ASSERT_NE(imprimir, nullptr);
        QTest::mouseClick(imprimir, Qt::LeftButton);
        EXPECT_EQ(impresora.dialogos, 1);
    }
    ASSERT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
    const QString numero = Numero("NRO_COMP");
    ASSERT_FALSE(numero.isEmpty());
    EXPECT_TRUE(Numero("NRO_CART").isEmpty());
    EXPECT_EQ(Estado(), QStringLiteral("E"));
    const QString texto = test::PdfText(pdf);
    EXPECT_TRUE(texto.contains(U(u"cesantías N.º %1").arg(numero))) << texto.toStdString();
    EXPECT_TRUE(frmNmAntCe->PnlTramite->LblEstado->text().contains(QStringLiteral("Entregado")));
    CerrarVistas();
}

// The state and payer refuse a document before any dialog: its message, no preview, no number.
struct CasoNegado {
    const char* nombre;
    const char* estado;
    const char* paga;
    bool carta;
    bool vista;  // the preview command, or the print command
    const char16_t* dice;
};
void PrintTo(const CasoNegado& c, std::ostream* os)
{
    *os << c.nombre;
}

const CasoNegado kNegados[] = {
    {"LetterRequested", "S", "F", true, true, u"antes de su aprobación: su trámite está «Solicitado»"},
    {"LetterVerified", "V", "F", true, false, u"antes de su aprobación: su trámite está «Soportes verificados»"},
    {"LetterRejected", "R", "F", true, true, u"su trámite está «Rechazado» y ese anticipo no se paga"},
    {"LetterAnnulled", "N", "F", true, false, u"su trámite está «Anulado» y ese anticipo no se paga"},
    {"LetterPaidByTheEmployer", "A", "E", true, true, u"lo paga el empleador. Imprima el comprobante"},
    {"VoucherPaidByTheFund", "A", "F", false, false, u"lo paga el fondo de cesantías. Imprima la carta"},
    {"VoucherRequested", "S", "E", false, true, u"antes de su aprobación"},
};

class RefusedDocuments : public test::OnEnginesWithCases<Documentos, CasoNegado> {};

TEST_P(RefusedDocuments, SayWhyAndDrawNoNumber)
{
    const CasoNegado& c = TheCase();
    Tramite(QLatin1String(c.estado), QLatin1String(c.paga));
    EnElAnticipo();
    const int eventos = Eventos(), contadores = Contadores();
    QAction* accion = c.carta ? (c.vista ? frmNmAntCe->CartaVista : frmNmAntCe->CartaImprimir)
                              : (c.vista ? frmNmAntCe->ComprobanteVista : frmNmAntCe->ComprobanteImprimir);
    // The preview commands by their keys; the print commands from the menu (no print dialog may show).
    if (c.vista)
        Tecla(c.carta ? Qt::Key_C : Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    else
        accion->trigger();
    EXPECT_TRUE(Vistas().empty());
    ASSERT_EQ(mensajes.messages.size(), 1);
    EXPECT_TRUE(mensajes.messages.front().contains(U(c.dice))) << mensajes.messages.front().toStdString();
    EXPECT_TRUE(mensajes.messages.front().contains(U(u"anticipo N.º 6"))) << mensajes.messages.front().toStdString();
    EXPECT_EQ(Estado(), QLatin1String(c.estado));
    EXPECT_EQ(Contadores(), contadores);
    EXPECT_EQ(Eventos(), eventos);
    EXPECT_TRUE(Numero("NRO_CART").isEmpty());
    EXPECT_TRUE(Numero("NRO_COMP").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, RefusedDocuments, testing::Combine(test::AllBackends(), testing::ValuesIn(kNegados)),
                         test::BackendCaseName<CasoNegado>);

// An output that does not happen records nothing: the advance stays approved, no number drawn,
// no file left, and the next print draws the first number.
enum class Salida { DialogoDeImpresionCancelado, ImpresionFallida, DialogoDeArchivoCancelado, ArchivoSinCarpeta };
struct CasoSalida {
    const char* nombre;
    Salida salida;
    bool mensaje;  // the failure is shown
};
void PrintTo(const CasoSalida& c, std::ostream* os)
{
    *os << c.nombre;
}

const CasoSalida kSalidas[] = {
    {"ThePrintDialogCancelled", Salida::DialogoDeImpresionCancelado, false},
    {"APrintThatCannotStart", Salida::ImpresionFallida, true},
    {"TheFileDialogCancelled", Salida::DialogoDeArchivoCancelado, false},
    {"AnExportToAFolderThatIsNotThere", Salida::ArchivoSinCarpeta, true},
};

// Qt's own warning of a printer that cannot begin is what this case makes happen; any other still
// fails the test.
QtMessageHandler gAnterior = nullptr;
void SinAvisoDeImpresora(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensaje)
{
    if (tipo == QtWarningMsg && mensaje == QLatin1String("QPainter::begin(): Returned false")) return;
    if (gAnterior) gAnterior(tipo, contexto, mensaje);
}

class UnfinishedOutputs : public test::OnEnginesWithCases<Documentos, CasoSalida> {};

TEST_P(UnfinishedOutputs, RecordNothing)
{
    const CasoSalida& c = TheCase();
    Tramite(QStringLiteral("A"), QStringLiteral("F"));
    EnElAnticipo();
    const int eventos = Eventos(), contadores = Contadores();
    const QString archivo = carpeta.filePath(QStringLiteral("no/esta/carta.pdf"));
    switch (c.salida) {
    case Salida::DialogoDeImpresionCancelado: {
        Impresora impresora{QString()};
        frmNmAntCe->CartaImprimir->trigger();
        EXPECT_EQ(impresora.dialogos, 1);
        break;
    }
    case Salida::ImpresionFallida: {
        // Printed to a file in a folder that is not there: the printer cannot begin.
        Impresora impresora{archivo};
        gAnterior = qInstallMessageHandler(SinAvisoDeImpresora);
        const auto devolver = qScopeGuard([] { qInstallMessageHandler(gAnterior); });
        frmNmAntCe->CartaImprimir->trigger();
        EXPECT_EQ(impresora.dialogos, 1);
        break;
    }
    case Salida::DialogoDeArchivoCancelado:
    case Salida::ArchivoSinCarpeta: {
        frmNmAntCe->CartaVista->trigger();
        const std::vector<TfrxPreviewForm*> vistas = Vistas();
        ASSERT_EQ(vistas.size(), 1u);
        ExportarDesde(vistas.front(), c.salida == Salida::ArchivoSinCarpeta ? archivo : QString());
        EXPECT_TRUE(Texto(*vistas.front()).contains(U(u"Carta N.º por asignar")));
        CerrarVistas();
        break;
    }
    }
    EXPECT_EQ(mensajes.messages.size(), c.mensaje ? 1 : 0) << mensajes.messages.join(u'\n').toStdString();
    EXPECT_EQ(Estado(), QStringLiteral("A"));
    EXPECT_EQ(Contadores(), contadores);
    EXPECT_EQ(Eventos(), eventos);
    EXPECT_TRUE(Numero("NRO_CART").isEmpty());
    EXPECT_FALSE(QFile::exists(archivo));
    EXPECT_FALSE(frmNmAntCe->PnlTramite->LblEstado->text().contains(QStringLiteral("Entregado")));
}

INSTANTIATE_TEST_SUITE_P(Engines, UnfinishedOutputs, testing::Combine(test::AllBackends(), testing::ValuesIn(kSalidas)),
                         test::BackendCaseName<CasoSalida>);

// While an advance is being edited the documents are refused, also from a preview opened before.
TEST_P(DocumentCommands, RefusedWhileAnAdvanceIsBeingEdited)
{
    Tramite(QStringLiteral("A"), QStringLiteral("F"));
    EnElAnticipo();
    const int contadores = Contadores();
    frmNmAntCe->CartaVista->trigger();
    std::vector<TfrxPreviewForm*> vistas = Vistas();
    ASSERT_EQ(vistas.size(), 1u);

    d()->QryNmAntce->Edit();
    const auto cancelar = qScopeGuard([this] { d()->QryNmAntce->Cancel(); });
    ExportarDesde(vistas.front(), carpeta.filePath(QStringLiteral("carta.pdf")));
    frmNmAntCe->CartaImprimir->trigger();
    frmNmAntCe->ComprobanteVista->trigger();
    EXPECT_EQ(Vistas().size(), 1u);
    ASSERT_EQ(mensajes.messages.size(), 3);
    for (const QString& m : mensajes.messages)
        EXPECT_TRUE(m.startsWith(QStringLiteral("Grabe o cancele los cambios antes de imprimir"))) << m.toStdString();
    EXPECT_FALSE(QFile::exists(carpeta.filePath(QStringLiteral("carta.pdf"))));
    EXPECT_EQ(Estado(), QStringLiteral("A"));
    EXPECT_EQ(Contadores(), contadores);
    CerrarVistas();
}

// The documents' keys, and every other key of the window, each answer one command; their
// tooltips name them.
TEST_P(DocumentCommands, EveryKeyOfTheWindowIsItsOwnAndTheDocumentsTooltipsNameTheirs)
{
    Mostrar();
    std::map<QString, QStringList> porTecla;
    for (QAction* a : frmNmAntCe->findChildren<QAction*>())
        for (const QKeySequence& k : a->shortcuts())
            if (!k.isEmpty()) porTecla[k.toString()] << a->objectName() + QLatin1Char(' ') + a->text();
    for (const auto& [tecla, acciones] : porTecla)
        EXPECT_EQ(acciones.size(), 1) << tecla.toStdString() << ": " << acciones.join(u',').toStdString();
    const struct {
        QAction* accion;
        const char* tecla;
        const char16_t* ayuda;
    } documentos[] = {
        {frmNmAntCe->CartaVista, "Ctrl+Shift+C", u"(Ctrl+Mayús+C)"},
        {frmNmAntCe->ComprobanteVista, "Ctrl+Shift+L", u"(Ctrl+Mayús+L)"},
    };
    for (const auto& c : documentos) {
        SCOPED_TRACE(c.tecla);
        EXPECT_EQ(c.accion->shortcut(), QKeySequence(QLatin1String(c.tecla)));
        EXPECT_TRUE(c.accion->toolTip().endsWith(U(c.ayuda))) << c.accion->toolTip().toStdString();
    }
    for (QAction* a : {frmNmAntCe->CartaImprimir, frmNmAntCe->ComprobanteImprimir})
        EXPECT_FALSE(a->toolTip().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentCommands, test::AllBackends(), test::BackendParamName);

}  // namespace
