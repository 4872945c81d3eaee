// The documents of the main form: the summary of the listed advances, and the letter to the fund
// and the voucher of the advance in sight; their commands in the File menu, beside the report's,
// and their preview and printing.
#include "UNmAntCe.h"
#include "DNmAntce.h"
#include "DNmAntce_Documentos.h"
#include "DNmAntce_Resumen.h"
#include "DNmAntce_Tramite.h"
#include "DocumentosAnticipo.h"
#include "Error.h"
#include "MessageService.h"
#include "ReportPrinter.h"
#include "ReportWindows.h"
#include "ResumenAnticipos.h"
#include "TPrinterSetupDialog.h"
#include "TfrxPreviewForm.h"
#include <QAction>
#include <QMenu>

using namespace zentra;
using nmantce::TipoDocumento;

namespace {

// What a document walks or reads must be stored as shown: nothing may be half typed.
void ComprobarSinEdicion(const QList<SClientDataSet*>& pEditados, const QString& pStQue)
{
    // Null entries are skipped; one data set still being edited is enough to stop the output, and
    // pStQue completes the message with what needs the stored data.
    for (SClientDataSet* ds : pEditados)
        if (ds && IsEditing(ds->State()))
            throw Error(QStringLiteral("Grabe o cancele los cambios antes de imprimir: %1").arg(pStQue));
}

QString QueLee(TipoDocumento pTipo)
{
    return QString::fromUtf16(u"%1 se imprime con los datos grabados del anticipo.")
        .arg(nmantce::NombreDocumento(pTipo));
}

}  // namespace

// Builds the six document commands with one local helper and hangs them in the File menu ahead of
// PrepararPgina1. The two of the summary go to ResumenClick and the four of the letter and voucher
// to DocumentoClick, which tell preview from printing by the action that was pressed.
void TfrmNmAntCe::CrearDocumentos()
{
    // ResumenVista doubles as the mark that the commands exist: a second call would otherwise add
    // the six again, with their shortcuts repeated.
    if (ResumenVista) return;
    const auto accion = [this](const char16_t* nombre, const char16_t* texto, const char16_t* ayuda,
                               const char* tecla) {
        auto* a = new QAction(QString::fromUtf16(texto), Archivo1);
        a->setObjectName(QString::fromUtf16(nombre));
        if (tecla) a->setShortcut(QKeySequence(QLatin1String(tecla)));
        a->setToolTip(QString::fromUtf16(ayuda));
        return a;
    };
    // Before the page set-up, after the report's own commands; the accelerator assigner gives the
    // marks with the rest of the menu.
    ResumenVista = accion(u"ResumenVista", u"&Resumen de anticipos",
                          u"Vista previa del resumen de los anticipos de la lista (Ctrl+Mayús+P)", "Ctrl+Shift+P");
    ResumenImprimir = accion(u"ResumenImprimir", u"Imprimir resumen &de anticipos",
                             u"Imprime el resumen de los anticipos de la lista", nullptr);
    CartaVista = accion(
        u"CartaVista", u"&Carta al fondo de cesantías",
        u"Vista previa de la carta al fondo de cesantías del anticipo a la vista, para imprimirla o exportarla a PDF "
        u"(Ctrl+Mayús+C)",
        "Ctrl+Shift+C");
    CartaImprimir = accion(u"CartaImprimir", u"Imprimir carta al &fondo",
                           u"Imprime la carta al fondo de cesantías del anticipo a la vista", nullptr);
    ComprobanteVista =
        accion(u"ComprobanteVista", u"C&omprobante de liquidación parcial",
               u"Vista previa del comprobante de liquidación parcial de cesantías del anticipo a la vista, para "
               u"imprimirlo o exportarlo a PDF (Ctrl+Mayús+L)",
               "Ctrl+Shift+L");
    ComprobanteImprimir =
        accion(u"ComprobanteImprimir", u"Imprimir comprobante de &liquidación",
               u"Imprime el comprobante de liquidación parcial de cesantías del anticipo a la vista", nullptr);
    // Both insertions name PrepararPgina1 as the place to go before, so what is inserted later
    // lands nearer to it: summary pair, separator, letter and voucher, separator, then the page
    // set-up.
    Archivo1->insertActions(PrepararPgina1, {ResumenVista, ResumenImprimir});
    Archivo1->insertSeparator(PrepararPgina1);
    Archivo1->insertActions(PrepararPgina1, {CartaVista, CartaImprimir, ComprobanteVista, ComprobanteImprimir});
    Archivo1->insertSeparator(PrepararPgina1);
    for (QAction* a : {ResumenVista, ResumenImprimir})
        connect(a, &QAction::triggered, this, [this, a] { Guard([&] { ResumenClick(a); }); });
    for (QAction* a : {CartaVista, CartaImprimir, ComprobanteVista, ComprobanteImprimir})
        connect(a, &QAction::triggered, this, [this, a] { Guard([&] { DocumentoClick(a); }); });
}

// Refuses without a data module or with an edit pending, then gathers the summary through
// LeerResumen and sends the resulting report to the preview or to the printer.
void TfrmNmAntCe::ResumenClick(QObject* Sender)
{
    TdtmNmAntce* d = dtmNmAntce;
    if (!d) throw Error(QStringLiteral("El resumen de anticipos no está disponible."));
    ComprobarSinEdicion(DataSetsEditados(), QStringLiteral("el resumen recorre la lista de anticipos."));
    // The preview keeps its own pages: the report may go once it is shown or printed.
    nmantce::TResumenImpreso resumen(nmantce::LeerResumen(*d), CdsGnEmpre);
    if (Sender == ResumenVista) ReportWindows::ShowReport(resumen.Reporte(), this);
    else ReportWindows::Print(resumen.Reporte(), this);
}

// Serves the letter and the voucher alike: Sender decides both the kind of document and the way
// out. A preview only receives the callback that will register its output later; a direct print
// asks for the printer and then registers at once.
void TfrmNmAntCe::DocumentoClick(QObject* Sender)
{
    TdtmNmAntce* d = dtmNmAntce;
    const bool carta = Sender == CartaVista || Sender == CartaImprimir;
    const TipoDocumento tipo = carta ? TipoDocumento::Carta : TipoDocumento::Comprobante;
    if (!d) throw Error(QString::fromUtf16(u"%1 no está disponible.").arg(nmantce::NombreDocumento(tipo)));
    ComprobarSinEdicion(DataSetsEditados(), QueLee(tipo));
    SClientDataSet* lista = d->QryNmAntce;
    if (!lista->Active() || lista->IsEmpty())
        throw Error(QString::fromUtf16(u"No hay un anticipo a la vista: elija en la lista el anticipo de %1.")
                        .arg(nmantce::NombreDocumento(tipo)));
    // Kept by value because the preview may outlive this call while the clerk moves to another
    // advance; the callback must still register the one shown.
    const int anticipo = d->QryNmAntceRMT_ANTI->AsInteger();
    // The refusals before any dialog; the number is drawn only once the output is asked for.
    nmantce::TDocumentoImpreso impreso(nmantce::LeerDocumento(*d, tipo, anticipo, d->Tramite->Hoy()), CdsGnEmpre);
    TfrxReport& reporte = impreso.Reporte();
    if (Sender == CartaVista || Sender == ComprobanteVista) {
        TfrxPreviewForm* vista = ReportWindows::ShowReport(reporte, this);
        // The callback takes the advance and the kind with it, not impreso, which ends when this
        // method returns; RegistrarDocumento reads the advance and builds the pages afresh.
        vista->RecordOutput = [this, carta, anticipo](const TfrxPreviewForm::Output& pSalida,
                                                      const std::function<void()>& pDeshacer) {
            return RegistrarDocumento(carta, anticipo, pSalida, pDeshacer);
        };
        return;
    }
    // These pages serve the printer dialog, which is given them to settle the range desde-hasta;
    // the pages that reach the printer are prepared again in RegistrarDocumento, after the
    // registration.
    reporte.PrepareReport();
    const QString titulo = reporte.Definition().title;
    int desde = 0, hasta = 0;
    // Leaving the dialog here comes before any registration, so no number is used and the state of
    // the advance does not change.
    if (!TPrinterSetupDialog::AskPrint(reporte.PreparedPages(), this, titulo, 0, &desde, &hasta)) return;
    RegistrarDocumento(carta, anticipo,
                       [&](const ReportDocument& pPaginas) {
                           ReportPrinter::Print(pPaginas, ReportPrinter::DefaultPrinter(), desde, hasta, titulo);
                           // True counts the output as complete and leads to the commit; the empty
                           // callback that follows means there is nothing to take back from paper
                           // if the commit fails.
                           return true;
                       },
                       {});
}

// Registers one output of the document and returns the pages that went out, or null when pSalida
// answers false. The order matters: read inside the transaction, register, prepare the pages from
// the registered data, deliver, commit. Errors are thrown on after the list is back in place;
// pDeshacer runs only when the delivery succeeded and the commit did not.
std::shared_ptr<const ReportDocument>
TfrmNmAntCe::RegistrarDocumento(bool pBoCarta, int pInAnticipo,
                                const std::function<bool(const ReportDocument&)>& pSalida,
                                const std::function<void()>& pDeshacer)
{
    TdtmNmAntce* d = dtmNmAntce;
    const TipoDocumento tipo = pBoCarta ? TipoDocumento::Carta : TipoDocumento::Comprobante;
    if (!d) throw Error(QString::fromUtf16(u"%1 no está disponible.").arg(nmantce::NombreDocumento(tipo)));
    // The preview may have stayed open while the clerk went on typing.
    ComprobarSinEdicion(DataSetsEditados(), QueLee(tipo));
    SClientDataSet* lista = d->QryNmAntce;
    const int actual = lista->Active() ? lista->RecNo() : 0;
    // The document reads its advance where the list holds it; the clerk finds the list where it was.
    const auto volver = [&] {
        // A failure to move back is swallowed here, since volver also runs while another error is
        // on its way to the caller and must not take its place.
        try {
            if (actual > 0 && lista->Active() && lista->RecNo() != actual) lista->SetRecNo(actual);
        } catch (const Error&) {}
    };
    nmantce::DocumentoAnticipo documento;
    std::shared_ptr<const ReportDocument> paginas;
    try {
        // One transaction: the number and the state stand only once the output is complete.
        SDCOMConnection::Save grabacion(DCOMCnction);
        documento = nmantce::LeerDocumento(*d, tipo, pInAnticipo, d->Tramite->Hoy());
        nmantce::RegistrarImpresion(*d, documento);
        nmantce::TDocumentoImpreso impreso(documento, CdsGnEmpre);
        impreso.Reporte().PrepareReport();
        // A false answer leaves the block without reaching Commit, so the number and the new state
        // are not kept.
        if (!pSalida(impreso.Reporte().PreparedPages())) {
            volver();
            MostrarEstado(QString::fromUtf16(u"No se imprimió %1 del anticipo N.º %2.")
                              .arg(nmantce::NombreDocumento(tipo))
                              .arg(pInAnticipo));
            return nullptr;
        }
        try {
            grabacion.Commit();
        } catch (...) {
            // The output already exists at this point, but its registration did not stand; a
            // caller that can withdraw it does so before the error goes on.
            if (pDeshacer) pDeshacer();
            throw;
        }
        paginas = impreso.Reporte().SharedPages();
    } catch (...) {
        volver();
        throw;
    }
    volver();
    const QString nombre = pBoCarta ? QStringLiteral("Carta") : QStringLiteral("Comprobante");
    const QString impreso = pBoCarta ? QStringLiteral("impresa") : QStringLiteral("impreso");
    // A copy is reported without a state; a first print also names the state kEntregado, as in
    // «Carta N.º 7 del anticipo N.º 15 impresa; su trámite está …».
    MostrarEstado(documento.copia ? QString::fromUtf16(u"%1 N.º %2 del anticipo N.º %3 %4 como copia.")
                                        .arg(nombre)
                                        .arg(documento.numero)
                                        .arg(pInAnticipo)
                                        .arg(impreso)
                                  : QString::fromUtf16(u"%1 N.º %2 del anticipo N.º %3 %4; su trámite está «%5».")
                                        .arg(nombre)
                                        .arg(documento.numero)
                                        .arg(pInAnticipo)
                                        .arg(impreso, nmantce::NombreEstado(nmantce::kEntregado)));
    // The Trámite tab and its history show the new state.
    if (d->Tramite->Siguiendo()) d->Tramite->Seguir();
    return paginas;
}
