/*
 * Drives the report preview window and the print dialogs with simulated keys, clicks and wheel
 * events, then checks the page, zoom, messages and files that result. The window tests share one
 * fixture that fills a report, shows it, replaces the question for a file name with an answer set
 * by the test, and finally checks that the closed window is gone. Dialogs are answered by
 * callbacks held in a local object, so a test must create that object before the click or key that
 * opens the dialog. The default printer is reached by reference and outlives a test, so tests that
 * redirect it save its settings and put them back.
 */
#include "DocumentsFolder.h"
#include "Error.h"
#include "MessageService.h"
#include "PdfTools.h"
#include "PrintDialogs.h"
#include "ReportFixture.h"
#include "ReportPainter.h"
#include "ReportPrinter.h"
#include "ReportWindows.h"
#include "TPrinterSetupDialog.h"
#include "TestHelpers.h"
#include "TfrxPreviewForm.h"
#include "TfrxPreviewPages.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace zentra;
using rt::U;

namespace {

// Each test gets a new report and window. A fatal failure in SetUp skips the test body but still
// runs TearDown, which is why TearDown copes with a null window.
class Preview : public testing::Test {
protected:
    void SetUp() override
    {
        // Other tests depend on this amount of data: the search expects 30 matches, one per
        // advance, and the navigation test needs at least 4 pages. Change them together.
        d.AgregarVarios(30, 3);
        d.Abrir();
        ventana = ReportWindows::ShowReport(d.Reporte());
        ASSERT_TRUE(ventana);
        // The lambda reads archivo when the window asks, not now, so a test sets archivo just
        // before its click. Left empty, it stands for a user who cancels.
        ventana->AskFileName = [this](bool, const QString&, const QString&) { return archivo; };
        ventana->activateWindow();
        // Keyboard focus works only in an active window, so tests that type or check hasFocus()
        // would be unreliable without these two waits.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ventana));
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana));
    }
    void TearDown() override
    {
        if (ventana) ventana->close();
        // No event loop runs here, so a deletion posted by closing would stay queued. Delivering
        // DeferredDelete events by hand lets it happen now, and the QPointer then turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ventana) << "the window deletes itself when closed";
    }
    // Searches all descendants of the window by object name and gives null when there is none, so
    // a renamed button shows up as a null pointer in the tests that click it.
    QToolButton* Boton(const char* nombre) const { return ventana->findChild<QToolButton*>(QLatin1String(nombre)); }
    // Sends the key to the pages view, not to the window, so it arrives as if the user were
    // reading the pages.
    void Teclas(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(ventana->PagesView(), key, mods);
    }

    // Holds the report shown in the window. TearDown closes the window before the members are
    // destroyed, so the report outlives it.
    rt::DatosReporte d;
    // A QPointer becomes null by itself when the window is deleted, which is how the tests detect
    // that it has gone.
    QPointer<TfrxPreviewForm> ventana;
    QString archivo;
    QTemporaryDir carpeta;
};

TEST_F(Preview, HasItsButtonsWithTooltipsAndNoEditing)
{
    const char* botones[] = {"btnImprimir",     "btnAbrir",   "btnGuardar", "btnExportar",   "btnPdf",
                             "btnAlejar",       "btnAcercar", "btnBuscar",  "btnMiniaturas", "btnConfigurarPagina",
                             "btnHerramientas", "btnEditar",  "btnPrimera", "btnAnterior",   "btnSiguiente",
                             "btnUltima",       "btnCerrar"};
    for (const char* nombre : botones) {
        SCOPED_TRACE(nombre);
        QToolButton* b = Boton(nombre);
        ASSERT_TRUE(b);
        EXPECT_TRUE(b->isVisible());
        EXPECT_FALSE(b->toolTip().isEmpty());
    }
    // The edit button stays visible but disabled, and its tooltip has to say why.
    EXPECT_FALSE(Boton("btnEditar")->isEnabled());
    EXPECT_TRUE(Boton("btnEditar")->toolTip().contains(QStringLiteral("no se permite")));
    EXPECT_EQ(Boton("btnAcercar")->toolTip(), QStringLiteral("Acercar (Ctrl++)"));
    for (const char* nombre : {"cmbZoom", "edtPagina"})
        EXPECT_FALSE(ventana->findChild<QWidget*>(QLatin1String(nombre))->toolTip().isEmpty());
    EXPECT_DOUBLE_EQ(ventana->Zoom(), 1.0);
    EXPECT_EQ(ventana->findChild<QComboBox*>(QStringLiteral("cmbZoom"))->currentText(), QStringLiteral("100 %"));
    EXPECT_EQ(ventana->CurrentPage(), 1);
    EXPECT_EQ(ventana->findChild<QLabel*>(QStringLiteral("lblPaginas"))->text().trimmed(),
              QStringLiteral("de %1").arg(d.Reporte().PreparedPages().PageCount()));
}

TEST_F(Preview, ZoomWithKeysAndWheel)
{
    // zoom is the absolute factor expected after the key, not a change, so the order of the steps
    // matters.
    struct Paso {
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        double zoom;
    };
    // From 1.0 the steps go 1.25, 1.5, back to 1.25, then Ctrl+0 returns to 1.0; Ctrl+minus gives
    // 0.75 and Ctrl+= goes up to 1.0. Ctrl+= matters because on many keyboards plus is the shifted
    // form of that key.
    const Paso pasos[] = {{Qt::Key_Plus, Qt::ControlModifier, 1.25}, {Qt::Key_Plus, Qt::ControlModifier, 1.5},
                          {Qt::Key_Minus, Qt::ControlModifier, 1.25}, {Qt::Key_0, Qt::ControlModifier, 1.0},
                          {Qt::Key_Minus, Qt::ControlModifier, 0.75}, {Qt::Key_Equal, Qt::ControlModifier, 1.0}};
    for (const Paso& p : pasos) {
        Teclas(p.tecla, p.mods);
        EXPECT_DOUBLE_EQ(ventana->Zoom(), p.zoom) << "key " << p.tecla;
    }
    EXPECT_EQ(ventana->findChild<QComboBox*>(QStringLiteral("cmbZoom"))->currentText(), QStringLiteral("100 %"));
    QWidget* hoja = ventana->PagesView()->viewport();
    const QPoint centro = hoja->rect().center();
    // An angle delta of 120 is one notch of an ordinary wheel. The event goes to the viewport, the
    // widget under the pointer in a scroll area, and takes both local and global positions.
    QWheelEvent arriba(centro, hoja->mapToGlobal(centro), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(hoja, &arriba);
    EXPECT_DOUBLE_EQ(ventana->Zoom(), 1.25);
    QWheelEvent abajo(centro, hoja->mapToGlobal(centro), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    // The same event is sent twice for two notches down: 1.25 to 1.0, then to 0.75. The button
    // click after it brings back 1.0.
    QApplication::sendEvent(hoja, &abajo);
    QApplication::sendEvent(hoja, &abajo);
    EXPECT_DOUBLE_EQ(ventana->Zoom(), 0.75);
    QTest::mouseClick(Boton("btnAcercar"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(ventana->Zoom(), 1.0);
}

TEST_F(Preview, NavigationMovesThePage)
{
    const int paginas = d.Reporte().PreparedPages().PageCount();
    // With at least 4 pages, page 3 is neither first nor last, so the expected numbers in the
    // steps below cannot coincide by accident.
    ASSERT_GE(paginas, 4);
    auto* numero = ventana->findChild<QSpinBox*>(QStringLiteral("edtPagina"));
    struct Paso {
        const char* boton;  // or a key when null
        Qt::Key tecla;
        int pagina;
    };
    // Starting on page 1, the steps give 2, 3, 2, last, 1, 2, 1, then 1 again because going back
    // from the first page stays there, then last and 1.
    const Paso pasos[] = {{"btnSiguiente", Qt::Key_unknown, 2}, {"btnSiguiente", Qt::Key_unknown, 3},
                          {"btnAnterior", Qt::Key_unknown, 2},  {"btnUltima", Qt::Key_unknown, paginas},
                          {"btnPrimera", Qt::Key_unknown, 1},   {nullptr, Qt::Key_PageDown, 2},
                          {nullptr, Qt::Key_PageUp, 1},         {"btnAnterior", Qt::Key_unknown, 1},
                          {nullptr, Qt::Key_End, paginas},      {nullptr, Qt::Key_Home, 1}};
    for (const Paso& p : pasos) {
        // Home and End are sent with Ctrl, while PageUp and PageDown go without a modifier.
        if (p.boton) QTest::mouseClick(Boton(p.boton), Qt::LeftButton);
        else Teclas(p.tecla, p.tecla == Qt::Key_End || p.tecla == Qt::Key_Home ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(ventana->CurrentPage(), p.pagina) << (p.boton ? p.boton : "key");
        EXPECT_EQ(numero->value(), p.pagina);
    }
    numero->setFocus();
    // Selecting the old number makes the typed 3 replace it; otherwise the digit would be added to
    // the 1 already there.
    numero->selectAll();
    QTest::keyClicks(numero, QStringLiteral("3"));
    QTest::keyClick(numero, Qt::Key_Return);
    EXPECT_EQ(ventana->CurrentPage(), 3);
    // PageRect counts pages from 0 and CurrentPage from 1, so page 3 is index 2. The rectangle is
    // in document coordinates, before scrolling, and the view is expected to stop 12 pixels above
    // it.
    const QRect pagina3 = ventana->PagesView()->PageRect(2);
    EXPECT_EQ(ventana->PagesView()->verticalScrollBar()->value(), pagina3.top() - 12)
        << "page 3 at the top of the view";
    EXPECT_EQ(ventana->findChild<QLabel*>(QStringLiteral("lblEstado"))->text(),
              QStringLiteral("Página 3 de %1").arg(paginas));
}

TEST_F(Preview, FindHighlightsAndGoesToTheNext)
{
    Teclas(Qt::Key_F, Qt::ControlModifier);
    auto* texto = ventana->findChild<QLineEdit*>(QStringLiteral("edtBuscar"));
    ASSERT_TRUE(texto && texto->isVisible());
    EXPECT_TRUE(texto->hasFocus());
    // Typed in lower case on purpose: the report prints "Total Embargo", so these matches prove
    // that case is ignored.
    QTest::keyClicks(texto, QStringLiteral("total embargo"));
    TfrxPreviewPages* hojas = ventana->PagesView();
    EXPECT_EQ(hojas->Matches().size(), 30u) << "one total per advance, found without regard to case";
    // CurrentMatch counts from 0 while the label counts from 1, so index 0 reads as "Coincidencia
    // 1 de 30".
    EXPECT_EQ(hojas->CurrentMatch(), 0);
    EXPECT_EQ(ventana->findChild<QLabel*>(QStringLiteral("lblCoincidencias"))->text(),
              QStringLiteral("Coincidencia 1 de 30"));
    const QImage antes = hojas->viewport()->grab().toImage();
    // Highlighted: the match's box is drawn in colour.
    const auto [pagina, item] = hojas->Matches()[0];
    // Finds where the matched item is drawn in the grabbed image. The page's document position
    // minus the scroll offsets gives its place in the viewport, and dpi / 25.4 is pixels per
    // millimetre, about 3.78 at 96 dpi. No zoom factor is applied, so this holds only while the
    // zoom is 1.0.
    const QRect caja = ReportPainter::ItemRect(
                           hojas->Document()->PageAt(pagina).items[static_cast<size_t>(item)],
                           hojas->PageRect(pagina).topLeft()
                               - QPoint(hojas->horizontalScrollBar()->value(), hojas->verticalScrollBar()->value()),
                           hojas->logicalDpiX() / 25.4)
                           .toRect();
    // White, grey and black have equal red and blue, so a difference above 40 can only come from a
    // coloured highlight.
    const QColor letras = antes.pixelColor(caja.left() - 1, caja.center().y());
    EXPECT_GT(letras.red(), letras.blue() + 40) << "highlight colour over the match's letters";
    // Sampled near the right end of the item's box, past the text, to show that the highlight
    // covers the matched letters and not the whole box.
    EXPECT_EQ(antes.pixelColor(caja.right() - 2, caja.center().y()), QColor(Qt::white))
        << "the rest of its box stays white";
    int paginaAnterior = ventana->CurrentPage();
    // Eleven presses of Return go from match 0 to match 11. The page may stay the same, as several
    // matches can share one, but must not go back.
    for (int i = 1; i < 12; ++i) {
        QTest::keyClick(texto, Qt::Key_Return);
        EXPECT_EQ(hojas->CurrentMatch(), i);
        EXPECT_GE(ventana->CurrentPage(), paginaAnterior);
        paginaAnterior = ventana->CurrentPage();
    }
    EXPECT_GT(ventana->CurrentPage(), 1) << "the next matches lie on later pages";
    // F3 is sent to the window, not the search box, and continues from the same position: 11
    // becomes 12.
    QTest::keyClick(ventana, Qt::Key_F3);
    EXPECT_EQ(hojas->CurrentMatch(), 12);
    texto->clear();
    EXPECT_TRUE(hojas->Matches().empty());
}

TEST_F(Preview, ThumbnailsLeadToThePage)
{
    auto* lista = ventana->findChild<QListView*>(QStringLiteral("lstMiniaturas"));
    EXPECT_FALSE(lista->isVisible());
    QTest::keyClick(ventana, Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(lista->isVisible());
    EXPECT_EQ(lista->model()->rowCount(), d.Reporte().PreparedPages().PageCount());
    // Rows count from 0, so row 2 is the thumbnail of page 3.
    const QModelIndex tercera = lista->model()->index(2, 0);
    EXPECT_FALSE(lista->model()->data(tercera, Qt::DecorationRole).value<QPixmap>().isNull());
    // visualRect is relative to the viewport, so a row scrolled out of sight would put the click
    // outside the list.
    lista->scrollTo(tercera);
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::NoModifier, lista->visualRect(tercera).center());
    EXPECT_EQ(ventana->CurrentPage(), 3);
    QTest::mouseClick(Boton("btnMiniaturas"), Qt::LeftButton);
    EXPECT_FALSE(lista->isVisible());
}

TEST_F(Preview, EscapeClosesTheWindow)
{
    QTest::keyClick(ventana->PagesView(), Qt::Key_Escape);
    // Delivers the pending deletion so that the check sees a null pointer; TearDown then finds no
    // window to close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ventana);
}

TEST_F(Preview, SavesOpensAndExports)
{
    // The name has no extension, so that the save has to add .zrp itself.
    archivo = carpeta.filePath(QStringLiteral("anticipos"));
    QTest::keyClick(ventana, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QFileInfo::exists(archivo + QStringLiteral(".zrp"))) << "the extension is added";

    archivo = carpeta.filePath(QStringLiteral("anticipos.zrp"));
    // The text of all the pages is taken before opening the saved file; equal text afterwards
    // shows that saving and loading keep the content.
    const QString antes = ventana->Pages().ToText();
    QTest::mouseClick(Boton("btnAbrir"), Qt::LeftButton);
    EXPECT_EQ(ventana->Pages().ToText(), antes);
    EXPECT_EQ(ventana->CurrentPage(), 1);

    archivo = carpeta.filePath(QStringLiteral("anticipos.pdf"));
    QTest::mouseClick(Boton("btnPdf"), Qt::LeftButton);
    ASSERT_TRUE(QFileInfo::exists(archivo));
    EXPECT_FALSE(test::FindPhrase(test::PdfWords(archivo), 1, QStringLiteral("Total Embargo")).isNull());
    EXPECT_TRUE(ventana->findChild<QLabel*>(QStringLiteral("lblEstado"))->text().contains(archivo));

    // The folder does not exist, so opening must fail with one message and leave the pages as they
    // were.
    archivo = carpeta.filePath(QStringLiteral("no/existe.zrp"));
    RecordingMessageService mensajes;
    QTest::mouseClick(Boton("btnAbrir"), Qt::LeftButton);
    ASSERT_EQ(mensajes.messages.size(), 1);
    EXPECT_EQ(mensajes.messages[0], U(u"No se puede abrir el reporte preparado «") + archivo + U(u"»."));
    EXPECT_EQ(ventana->Pages().ToText(), antes) << "the window keeps its pages";
}

// Every file the preview asks for is offered in the user's documents folder, never in the
// program's folder or at the top of the home folder.
TEST_F(Preview, FileDialogsOpenInTheDocumentsFolder)
{
    const QString documentos = DocumentsFolder();
    ASSERT_TRUE(QFileInfo(documentos).isDir());
    const struct {
        const char* boton;
        bool guarda;
    } casos[] = {{"btnAbrir", false}, {"btnGuardar", true}, {"btnPdf", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.boton);
        QString ofrecido;
        // Starts as the opposite of the expected value, so the check fails if the window never
        // asks for a name.
        bool guarda = !c.guarda;
        // Replaces the fixture's answer and captures this pass's locals by reference, so it must
        // not be called after the pass ends; the next pass installs its own before clicking.
        ventana->AskFileName = [&](bool save, const QString&, const QString& suggested) {
            ofrecido = suggested;
            guarda = save;
            return QString();  // the user gives up
        };
        QTest::mouseClick(Boton(c.boton), Qt::LeftButton);
        EXPECT_EQ(guarda, c.guarda);
        // Two forms are accepted: the documents folder itself, or a suggested file lying directly
        // in it.
        EXPECT_TRUE(QDir::cleanPath(ofrecido) == documentos || QFileInfo(ofrecido).absolutePath() == documentos)
            << ofrecido.toStdString();
    }
}

// Printing to a file from the print dialog: the file offered is in the documents folder, and the
// paper is the report's US Letter (not the printer's default A4) unless the user chose another in
// the page set-up.
TEST(Print, ToAFileOnTheReportsPaperOfferedInTheDocumentsFolder)
{
    rt::DatosReporte d;
    d.Agregar({});
    const ReportDocument& doc = d.Preparar();
    QPrinter& impresora = ReportPrinter::DefaultPrinter();
    // These settings would carry over into later tests that use the same printer, so they are kept
    // here and restored at the end.
    const QString nombreAntes = impresora.outputFileName();
    const QPrinter::OutputFormat formatoAntes = impresora.outputFormat();
    const QPageLayout paginaAntes = impresora.pageLayout();
    const struct {
        const char* nombre;
        bool eligio;  // the user chose A4 in the page set-up
        const char* papel;
    } casos[] = {{"the report's paper", false, "612 x 792 pts (letter)"},
                 {"the paper the user chose", true, "595 x 842 pts (A4)"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both passes begin with no file name and with A4, so only SetPaperChosen decides the
        // result: false must turn A4 into the report's Letter, 612 x 792 points, and true must
        // leave A4, 595 x 842.
        impresora.setOutputFileName(QString());
        impresora.setPageSize(QPageSize(QPageSize::A4));
        ReportPrinter::SetPaperChosen(c.eligio);
        QTemporaryDir carpeta;
        const QString pdf = carpeta.filePath(QStringLiteral("impreso.pdf"));
        QString ofrecido;
        int dialogos = 0;
        {
            // The inner block limits these answers to the one ShowPrint call.
            const test::AnswerPrintDialogs contesta([&](QPrintDialog& dialogo) {
                ++dialogos;
                dialogo.show();  // as exec() would: the dialog completes its lists when it shows
                auto* archivo = dialogo.findChild<QLineEdit*>(QStringLiteral("filename"));
                auto* impresoras = dialogo.findChild<QComboBox*>(QStringLiteral("printers"));
                if (!archivo || !impresoras) {
                    // ADD_FAILURE is used because the fatal ASSERT macros return void and cannot
                    // appear in a lambda that returns int. Rejecting lets ShowPrint finish.
                    ADD_FAILURE() << "the system's print dialog has no file to print to";
                    return int(QDialog::Rejected);
                }
                // The offered name must be read before the test's own path overwrites it.
                ofrecido = archivo->text();
                impresoras->setCurrentIndex(impresoras->count() - 1);  // "Imprimir en archivo (PDF)"
                archivo->setText(pdf);
                dialogo.accept();
                // Returns the dialog's own result instead of a fixed Accepted, so a dialog that
                // refuses to close with these values makes the test fail.
                return dialogo.result();
            });
            EXPECT_TRUE(TPrinterSetupDialog::ShowPrint(doc, nullptr, QStringLiteral("Anticipos")));
        }
        EXPECT_EQ(dialogos, 1);
        EXPECT_EQ(ofrecido, QDir(DocumentsFolder()).filePath(QStringLiteral("Anticipos.pdf")));
        EXPECT_EQ(test::PdfInfo(pdf).value(QStringLiteral("Page size")), QString::fromLatin1(c.papel));
    }
    // The checks above are EXPECT, not ASSERT, so this restoring runs even after a failure. The
    // format is set after the file name because setOutputFileName can change the format by itself.
    ReportPrinter::SetPaperChosen(false);
    impresora.setOutputFileName(nombreAntes);
    impresora.setOutputFormat(formatoAntes);
    impresora.setPageLayout(paginaAntes);
}

// The print and page set-up dialogs open over the window and the user closes them; without any
// printer installed printing still offers its PDF file, while page set-up tells the user there is
// nothing to set up.
TEST_F(Preview, PrintDialogs)
{
    // Qt falls back to PDF output when the system has no printer, so a native format here means
    // that one is installed.
    const bool impresora = ReportPrinter::DefaultPrinter().outputFormat() == QPrinter::NativeFormat;
    QStringList titulos;
    // The user closes each dialog as it opens over the window.
    const auto cerrar = [&titulos](QDialog& dialogo) {
        // The dialog must belong to the active preview window; a dialog with no parent compares as
        // null and fails.
        EXPECT_EQ(dialogo.parentWidget() ? dialogo.parentWidget()->window() : nullptr, QApplication::activeWindow());
        titulos << dialogo.windowTitle();
        return int(QDialog::Rejected);
    };
    const test::AnswerPrintDialogs contesta([&](QPrintDialog& p) { return cerrar(p); },
                                            [&](QPageSetupDialog& p) { return cerrar(p); });
    RecordingMessageService mensajes;
    // Two routes must open the same dialog: the window's Ctrl+P and a direct call to
    // ReportWindows::Print. Hence the title "Imprimir" is expected twice.
    QTest::keyClick(ventana, Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(ReportWindows::Print(d.Reporte(), ventana)) << "the user closed the print dialog";
    ASSERT_EQ(titulos, QStringList({QStringLiteral("Imprimir"), QStringLiteral("Imprimir")}));
    titulos.clear();
    QTest::mouseClick(Boton("btnConfigurarPagina"), Qt::LeftButton);
    // The second route to a set-up dialog. With the button click before it, it accounts for the
    // two titles, or for the same notice twice when there is no printer.
    TPrinterSetupDialog PrinterSetupDialog1(nullptr, QStringLiteral("PrinterSetupDialog1"));
    EXPECT_FALSE(PrinterSetupDialog1.Execute(ventana));
    if (impresora) {
        EXPECT_EQ(titulos, QStringList({U(u"Configurar la página"), QStringLiteral("Configurar impresora")}));
        EXPECT_TRUE(mensajes.messages.isEmpty());
    } else {
        EXPECT_TRUE(titulos.isEmpty());
        const QString aviso =
            QStringLiteral("No hay impresoras instaladas en este equipo: no hay nada que configurar.");
        EXPECT_EQ(mensajes.messages, QStringList({aviso, aviso}));
    }
}

// A document recorded at its output (a letter numbered when it is printed): the preview's print
// and PDF export ask their dialog first and only then hand their output to the owner, which
// outputs the pages it gives (shown from then on); a dialog closed hands nothing, and a recording
// that fails after the export takes its file back.
enum class Salida { Imprimir, Exportar };
// When acepta is false the owner is never called, so registra has no effect in that row.
struct CasoRegistro {
    const char* nombre;
    Salida salida;
    bool acepta;    // the print or file dialog answered
    bool registra;  // the owner's recording succeeds
};
// GoogleTest finds this function by the argument's type and prints the case name in failures
// instead of raw bytes; it has to stay in the same namespace as CasoRegistro.
void PrintTo(const CasoRegistro& c, std::ostream* os)
{
    *os << c.nombre;
}

const CasoRegistro kRegistros[] = {
    {"PrintDialogClosed", Salida::Imprimir, false, true}, {"Printed", Salida::Imprimir, true, true},
    {"PrintNotRecorded", Salida::Imprimir, true, false},  {"FileDialogCancelled", Salida::Exportar, false, true},
    {"Exported", Salida::Exportar, true, true},           {"ExportNotRecorded", Salida::Exportar, true, false},
};

// Joins the preview fixture with the case parameter, so each case starts with its own window.
class RecordedOutput : public Preview, public testing::WithParamInterface<CasoRegistro> {};

TEST_P(RecordedOutput, IsHandedToItsOwnerOnlyOnceTheDialogIsAnswered)
{
    const CasoRegistro& c = GetParam();
    // What the owner outputs: other pages than those shown (one page, the preview has several).
    rt::DatosReporte otra;
    otra.Agregar({});
    otra.Abrir();
    otra.Preparar();
    const std::shared_ptr<const ReportDocument> registradas = otra.Reporte().SharedPages();
    // One page against several is how the checks below tell the owner's pages from those first
    // shown, so both counts are asserted.
    ASSERT_EQ(registradas->PageCount(), 1);
    const int mostradas = ventana->Pages().PageCount();
    ASSERT_GT(mostradas, 1);

    QStringList pasos;
    // Plays the owner: it outputs its own pages through salida, then either returns them for the
    // window to show or undoes the output and throws. pasos records the order of the calls.
    ventana->RecordOutput = [&](const TfrxPreviewForm::Output& salida, const std::function<void()>& deshacer) {
        pasos << QStringLiteral("registro");
        EXPECT_TRUE(salida(*registradas));
        if (!c.registra) {
            // Calling an empty std::function throws bad_function_call, so the undo is tested
            // before use.
            if (deshacer) deshacer();
            throw Error(QStringLiteral("No se registró el documento."));
        }
        return registradas;
    };
    const QString pdf = carpeta.filePath(QStringLiteral("documento.pdf"));
    RecordingMessageService mensajes;
    QPrinter& impresora = ReportPrinter::DefaultPrinter();
    const QString nombreAntes = impresora.outputFileName();
    const QPrinter::OutputFormat formatoAntes = impresora.outputFormat();
    if (c.salida == Salida::Imprimir) {
        const test::AnswerPrintDialogs contesta([&](QPrintDialog& dialogo) {
            pasos << QStringLiteral("dialogo");
            if (!c.acepta) return int(QDialog::Rejected);
            // Sends the accepted print to a PDF file, so the test needs no real printer and can
            // count the pages afterwards.
            dialogo.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialogo.printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(Boton("btnImprimir"), Qt::LeftButton);
        // Restored before any check, so that the ASSERT further down cannot end the test with the
        // printer still redirected.
        impresora.setOutputFileName(nombreAntes);
        impresora.setOutputFormat(formatoAntes);
        EXPECT_EQ(pasos,
                  c.acepta ? QStringList({QStringLiteral("dialogo"), QStringLiteral("registro")})
                           : QStringList{QStringLiteral("dialogo")});
    } else {
        archivo = c.acepta ? pdf : QString();
        QTest::mouseClick(Boton("btnPdf"), Qt::LeftButton);
        // The fixture's file question adds nothing to pasos, so an accepted export shows only
        // "registro" and a cancelled one leaves the list empty.
        EXPECT_EQ(pasos, c.acepta ? QStringList{QStringLiteral("registro")} : QStringList());
    }

    const bool hecho = c.acepta && c.registra;
    EXPECT_EQ(ventana->Pages().PageCount(), hecho ? 1 : mostradas) << "the window shows what was output";
    EXPECT_EQ(mensajes.messages,
              c.acepta && !c.registra ? QStringList{QStringLiteral("No se registró el documento.")} : QStringList());
    // A print cannot be taken back; an export is.
    const bool queda = c.acepta && (c.registra || c.salida == Salida::Imprimir);
    ASSERT_EQ(QFileInfo::exists(pdf), queda);
    if (queda) {
        EXPECT_EQ(test::PdfInfo(pdf).value(QStringLiteral("Pages")), QStringLiteral("1"))
            << "the owner's pages were output";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordedOutput, testing::ValuesIn(kRegistros), test::CaseParamName<CasoRegistro>);

}  // namespace
