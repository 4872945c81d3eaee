/*
 * Adds a menu action and a toolbar button to the advances' window, both leading to one export
 * method. That method refuses when the list is closed or something is being edited, asks for a
 * path, settles the format from the path and the chosen filter, and has the rows written under a
 * progress window that can stop the work. The dialog function and the progress delay are static
 * members, so a replacement set before the command runs holds for the whole program.
 */
#include "UNmAntCe_ExportarLista.h"
#include "AcceleratorAssigner.h"
#include "DNmAntce.h"
#include "DocumentsFolder.h"
#include "Error.h"
#include "ListaAnticipos.h"
#include "MessageService.h"
#include "UNmAntCe.h"
#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>
#include <QToolButton>

using namespace zentra;

namespace {

const QString kFiltroXlsx = QStringLiteral("Libro de Excel (*.xlsx)");
const QString kFiltroCsv = QStringLiteral("CSV separado por punto y coma (*.csv)");

QString PedirConDialogo(QWidget* parent, const QString& suggested, const QString& filters, QString* chosenFilter)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar la lista de anticipos"), suggested, filters,
                                        chosenFilter);
}

}  // namespace

TExportarLista::FileAsker TExportarLista::PedirArchivo = PedirConDialogo;
int TExportarLista::EsperaProgreso = 500;

TExportarLista::TExportarLista(TfrmNmAntCe* form) : QObject(form), m_form(form)
{
    setObjectName(QStringLiteral("ExportarLista"));
    MnuExportarLista = new QAction(QStringLiteral("&Exportar lista..."), form->Archivo1);
    MnuExportarLista->setObjectName(QStringLiteral("MnuExportarLista"));
    const QList<QAction*> acciones = form->Archivo1->actions();
    // indexOf gives -1 when Imprimir3 is not in the menu, which makes despues 0, the first place;
    // when Imprimir3 is last, despues equals the size and the null passed below appends the action
    // at the end.
    const qsizetype despues = acciones.indexOf(form->Imprimir3) + 1;
    form->Archivo1->insertAction(despues < acciones.size() ? acciones.at(despues) : nullptr, MnuExportarLista);

    QWidget* herramientas = form->spbPreview->parentWidget();
    spbExportarLista = new QToolButton(herramientas);
    spbExportarLista->setObjectName(QStringLiteral("spbExportarLista"));
    spbExportarLista->setText(QStringLiteral("E&xportar"));
    spbExportarLista->setAutoRaise(true);
    spbExportarLista->installEventFilter(this);
    if (auto* fila = qobject_cast<QHBoxLayout*>(herramientas->layout()))
        fila->insertWidget(fila->indexOf(form->spbPreview) + 1, spbExportarLista);

    connect(MnuExportarLista, &QAction::triggered, this, [this] { Guard([this] { Exportar(); }); });
    connect(spbExportarLista, &QToolButton::clicked, this, [this] { Guard([this] { Exportar(); }); });
}

// Refreshes the tooltip just before Qt shows it, then passes the event on so that the button still
// displays it.
bool TExportarLista::eventFilter(QObject* watched, QEvent* event)
{
    // The letter is the one the accelerator assigner left, which may move as captions change.
    if (watched == spbExportarLista && event->type() == QEvent::ToolTip) {
        const QChar letra = MnemonicLetter(spbExportarLista->text());
        spbExportarLista->setToolTip(letra.isNull()
                                         ? QStringLiteral("Exportar la lista a Excel o CSV")
                                         : QStringLiteral("Exportar la lista a Excel o CSV (Alt+%1)").arg(letra));
    }
    return QObject::eventFilter(watched, event);
}

void TExportarLista::Exportar()
{
    TdtmNmAntce* d = dtmNmAntce;
    if (!d || !d->QryNmAntce->Active())
        throw Error(QStringLiteral("La lista de anticipos no está abierta; no hay nada que exportar."));
    for (SClientDataSet* ds : m_form->DataSetsEditados())
        if (ds && IsEditing(ds->State()))
            throw Error(QStringLiteral(
                "Grabe o cancele los cambios antes de exportar: la lista se exporta como está grabada."));

    QString filtro = kFiltroXlsx;
    QString archivo = PedirArchivo(m_form, QDir(DocumentsFolder()).filePath(QStringLiteral("anticipos.xlsx")),
                                   kFiltroXlsx + QStringLiteral(";;") + kFiltroCsv, &filtro);
    if (archivo.isEmpty()) return;
    const QString sufijo = QFileInfo(archivo).suffix().toLower();
    nmantce::FormatoLista formato = filtro == kFiltroCsv ? nmantce::FormatoLista::Csv : nmantce::FormatoLista::Xlsx;
    // The extension typed wins over the filter: «lista.csv» under the Excel filter is written as
    // CSV. Any other ending keeps the filter's format and gains its extension, so «lista.v2» with
    // the Excel filter becomes «lista.v2.xlsx».
    if (sufijo == QLatin1String("csv")) formato = nmantce::FormatoLista::Csv;
    else if (sufijo == QLatin1String("xlsx")) formato = nmantce::FormatoLista::Xlsx;
    else archivo += formato == nmantce::FormatoLista::Csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");

    QProgressDialog progreso(QStringLiteral("Exportando la lista de anticipos…"), QStringLiteral("Cancelar"), 0, 0,
                             m_form);
    progreso.setObjectName(QStringLiteral("ProgresoExportarLista"));
    progreso.setWindowTitle(QStringLiteral("Exportar la lista"));
    progreso.setWindowModality(Qt::WindowModal);
    progreso.setMinimumDuration(EsperaProgreso);
    // Without this setting and the next, reaching the last row would reset and hide the window
    // before the export has returned.
    progreso.setAutoReset(false);
    progreso.setAutoClose(false);
    const auto avance = [&](qsizetype hechas, qsizetype todas) {
        // The window starts with the range 0 to 0, which Qt shows as a busy bar, and takes its
        // real range once the first report brings the total.
        if (progreso.maximum() != todas) progreso.setMaximum(static_cast<int>(todas));
        // In a window-modal progress dialog setValue also processes events, which is how a press
        // on Cancelar is noticed; the answer false then asks the export to stop.
        progreso.setValue(static_cast<int>(hechas));
        return !progreso.wasCanceled();
    };
    // The lines follow the list's moves; their grid need not.
    const SClientDataSet::ControlsDisabledScope lineasQuietas(d->QryNmDAntc);
    const bool escrito = nmantce::ExportarLista(*d->QryNmAntce, formato, archivo, avance);
    // QProgressDialog takes a close as a cancel, so the window closes only once escrito holds the
    // result.
    progreso.close();
    if (!escrito) {
        m_form->MostrarEstado(QStringLiteral("Se canceló la exportación de la lista; no se escribió ningún archivo."));
        return;
    }
    const int filas = d->QryNmAntce->RowCount();
    m_form->MostrarEstado(
        QStringLiteral("Lista exportada a «%1»: %2 anticipo(s).")
            .arg(QDir::toNativeSeparators(archivo), QLocale(QLocale::Spanish, QLocale::Colombia).toString(filas)));
}
