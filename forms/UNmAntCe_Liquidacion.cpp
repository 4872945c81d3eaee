// "&Liquidar Novedades": the settlement of the stored advance in a transaction of its own. The
// settlement itself is the data module's (TdtmNmAntce::Liquidar), which every save also runs.
#include "UNmAntCe.h"
#include "DNmAntce.h"
#include "Error.h"

using namespace zentra;

void TfrmNmAntCe::FDestinoClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    TdtmNmAntce* d = FDtm;
    if (!d) throw Error(QString::fromUtf16(u"El módulo de anticipos no está cargado."));
    SClientDataSet* anticipo = d->QryNmAntce;
    // Pressed while the advance is being changed: saving settles it, so no lines are ever stored
    // for values that are then cancelled.
    if (IsEditing(anticipo->State())) {
        anticipo->Post();
        return;
    }
    if (anticipo->Active() && !anticipo->IsEmpty() && d->QryNmAntcePRO_CESA->AsString() == QLatin1String("S"))
        throw Error(QString::fromUtf16(u"Anticipo de Cesantías ya procesado. No puede ser liquidado de nuevo."));
    d->GrabarLineaEnCurso();
    SDCOMConnection::Save transaccion(anticipo->RemoteServer());
    // The lines are written for the advance as this window shows it: another user may have changed
    // its value, deleted it or marked it processed since it was read.
    if (anticipo->Active() && !anticipo->IsEmpty()) anticipo->VerifyStoredRecord();
    const TdtmNmAntce::CambiosLiquidacion cambios =
        d->Liquidar([this](const QString& nombre, const QVariant& argumentos, QVariant& resultado, QString& error) {
            return ExecRemoteFunction(nombre, argumentos, resultado, error);
        });
    transaccion.Commit();
    MostrarEstado(QString::fromUtf16(u"Novedades liquidadas: %1 línea(s) nueva(s), %2 cambiada(s), %3 eliminada(s).")
                      .arg(cambios.nuevas)
                      .arg(cambios.cambiadas)
                      .arg(cambios.eliminadas));
}
