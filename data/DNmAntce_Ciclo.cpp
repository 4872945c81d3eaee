// The life of an advance: the defaults of a new one, the guards of a processed one, the check before
// saving with its number and its settlement, the deletion of its lines, and the lines that follow
// the current advance.
#include "DNmAntce.h"
#include "DNmAntceComun.h"
#include "DtmGnLibre.h"
#include "Error.h"
#include <QDateTime>
#include <algorithm>

using namespace zentra;
using namespace nmantce;

void TdtmNmAntce::QryNmAntceNewRecord(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    QryTemporal->Close();
    QryTemporal->SQL().Assign({QStringLiteral("SELECT PRO_ANTI"), QStringLiteral("FROM NM_PACES"),
                               QStringLiteral("WHERE COD_EMPR = ") + Numero(Empresa())});
    QryTemporal->Open();
    SField* prototipo = QryTemporal->FindField(QStringLiteral("PRO_ANTI"));
    if (!prototipo || prototipo->IsNull())
        throw Error(QString::fromUtf16(u"No Existe Prototipo de Anticipos en Parámetros de Cesantías."));
    const int codigo = prototipo->AsInteger();

    QryNmAntceCOD_PROT->SetAsInteger(codigo);
    QryNmAntceCOD_EMPR->SetAsInteger(Empresa());
    QryNmAntceACT_HORA->SetAsDateTime(QDateTime::currentDateTime());
    QryNmAntceACT_USUA->SetAsString(CodiUsua());
    QryNmAntceACT_ESTA->SetAsString(QStringLiteral("A"));
    QryNmAntcePRO_CESA->SetAsString(QStringLiteral("N"));
    QryNmAntceEST_ANTI->SetAsString(QStringLiteral("N"));
    QryNmAntceTIP_ANTI->SetAsString(QStringLiteral("A"));
    QryNmAntceTOT_ANTI->SetAsFloat(0);
    QryNmAntceVAL_ANTI->SetAsFloat(0);
    QryNmAntceCES_CONS->SetAsFloat(0);
    QryNmAntceRMT_ANTI->SetAsInteger(0);
    QryNmAntceCOD_REGI->SetAsInteger(0);
    QryNmAntceOBS_ERVA->SetAsString(QStringLiteral(" DESCRIPCION PARA ANTICIPOS/REMANENTES"));
    QryNmAntcePAG_MENS->SetAsString(QStringLiteral("N"));
}

void TdtmNmAntce::QryNmAntceBeforeEdit(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    if (QryNmAntcePRO_CESA->AsString() == QLatin1String("S"))
        throw Error(QString::fromUtf16(u"Anticipo de Cesantías ya procesado. No puede ser anulado."));
}

void TdtmNmAntce::QryNmAntceBeforePost(SClientDataSet* DataSet)
{
    const bool insertando = DataSet->State() == DataSetState::Insert;
    // An advance is an employee's: without one no other check means anything.
    if (QryNmAntceCOD_EMPL->IsNull()) {
        if (FMainForm) FMainForm->EnfocarEmpleado();
        throw Error(SinEmpleado());
    }

    // Two clerks saving for one contract at once are checked one after the other.
    // The hold goes ahead of the save's first question, in its request.
    if (!QryNmAntceNRO_CONT->IsNull())
        Servidor()->LockContractForSaveDeferred(Empresa(), QryNmAntceCOD_EMPL->AsFloat(),
                                                QryNmAntceNRO_CONT->AsString());

    // The balances and the number's look-ups below, asked together.
    const bool definitiva = QryNmAntceTIP_ANTI->AsString() == QLatin1String("D");
    PreguntarAntes({[this, definitiva] {
                        if (definitiva)
                            ValorCesantiasDefinitiva(QryNmAntceCOD_EMPL->AsFloat(), QryNmAntceNRO_CONT->AsString());
                        else
                            TotalAnticiposAno(QryNmAntce, static_cast<qint16>(QryNmAntceANO_LIQU->AsInteger()));
                    },
                    [this] {
                        if (!gBoSena) CesantiasConsolidadasUltimas(QryNmAntce);
                    },
                    // Each of the number's two look-ups on its own: an empty answer would take the
                    // first past the second.
                    [this, insertando] {
                        if (insertando) SiguienteConsecutivo();
                    },
                    [this, insertando] {
                        if (insertando) MayorConsecutivoGuardado();
                    }});

    long double tomado = 0;
    if (QryNmAntceTIP_ANTI->AsString() == QLatin1String("D"))
        tomado = RedondearPar(static_cast<double>(
            ValorCesantiasDefinitiva(QryNmAntceCOD_EMPL->AsFloat(), QryNmAntceNRO_CONT->AsString())));
    else
        tomado =
            static_cast<double>(TotalAnticiposAno(QryNmAntce, static_cast<qint16>(QryNmAntceANO_LIQU->AsInteger())));

    long double tope = QryNmAntceCES_CONS->AsFloat();
    if (!gBoSena) tope += static_cast<double>(CesantiasConsolidadasUltimas(QryNmAntce));

    if (static_cast<long double>(QryNmAntceVAL_ANTI->AsFloat()) + tomado > tope)
        throw Error(QStringLiteral("Valor total anticipo no puede ser mayor que saldo de Cesantias"));

    if (insertando) QryNmAntceRMT_ANTI->SetAsInteger(SiguienteConsecutivo());

    Liquidar([this](const QString& nombre, const QVariant& argumentos, QVariant& resultado, QString& error) {
        return FuncionRemotaDelServidor(nombre, argumentos, resultado, error);
    });
}

void TdtmNmAntce::QryNmAntceBeforeDelete(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    if (QryNmAntcePRO_CESA->AsString() == QLatin1String("S"))
        throw Error(QStringLiteral("Anticipo de Cesantia ya procesado no puede ser anulado..."));
    QryTemporal->Close();
    QryTemporal->SQL().Assign({QStringLiteral("DELETE FROM NM_DANTC"),
                               QStringLiteral("WHERE COD_EMPR = ") + Numero(Empresa()),
                               QStringLiteral("  AND RMT_ANTI = ") + Numero(QryNmAntceRMT_ANTI->AsInteger())});
    // Whatever ends the deletion, the grid then shows the lines as stored.
    if (SDCOMConnection* connection = QryNmDAntc->RemoteServer()) connection->TouchInTransaction(QryNmDAntc);
    EjecutarTemporal(QStringLiteral("Error al eliminar de NM_DANTC. "));
    QryNmDAntc->Close();
}

void TdtmNmAntce::QryNmAntceAfterScroll(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    DtmGnLibre.ReConsultar(QryNmDAntc, {Empresa(), QryNmAntceRMT_ANTI->Value()}, 1);
}

DataAction TdtmNmAntce::QryNmAntcePostError(SClientDataSet* DataSet, const Error& E)
{
    // Another client took the number meanwhile (or a program that numbers without the counter's
    // rule): the failed save was rolled back whole, so it is redone and draws a number again.
    if (E.Code() != ErrorCode::DuplicateKey || DataSet->State() != DataSetState::Insert) return DataAction::Fail;
    if (DataSet->PostAttempt() < kIntentosNumero) return DataAction::Retry;
    throw Error(QStringLiteral("No se encontró un número libre para el anticipo después de %1 intentos; otros usuarios "
                               "están grabando anticipos de la empresa. Intente grabar de nuevo.")
                    .arg(kIntentosNumero),
                ErrorCode::DuplicateKey);
}

int TdtmNmAntce::MayorConsecutivoGuardado()
{
    QryTemporal->Close();
    QryTemporal->SQL().Assign({QStringLiteral("select max(rmt_anti) as MAXIMO from NM_ANTCE"),
                               QStringLiteral("where cod_empr = ") + Numero(Empresa())});
    QryTemporal->Open();
    SField* mayor = QryTemporal->FindField(QStringLiteral("MAXIMO"));
    return mayor && !mayor->IsNull() ? mayor->AsInteger() : 0;
}

int TdtmNmAntce::SiguienteConsecutivo()
{
    const QString empresa = Numero(Empresa());
    // Another client may raise the counter between our read and our update; the update only
    // takes when the counter still holds what we read. Each retry follows a change by someone else.
    for (int intento = 0; intento < 1000; ++intento) {
        QryTemporal->Close();
        QryTemporal->SQL().Assign({QStringLiteral("SELECT RMT_MAXI"), QStringLiteral("FROM GN_CORMT"),
                                   QStringLiteral("WHERE COD_EMPR = ") + empresa,
                                   QStringLiteral("  AND NOM_TABL = 'NM_ANTCE'")});
        QryTemporal->Open();
        SField* maximo = QryTemporal->FindField(QStringLiteral("RMT_MAXI"));
        if (!maximo || maximo->IsNull()) {
            // Without a counter the number follows the highest stored one. The company's
            // numbering is held until this save ends, so a client saving at the same time waits
            // and then reads past our number instead of colliding with it.
            Servidor()->SerializeNumbering(Empresa());
            return MayorConsecutivoGuardado() + 1;
        }
        const qint64 leido = maximo->AsInteger();
        // A counter behind the stored advances would hand out a number taken already, and every
        // retry (whose rollback undoes the raise) would draw the same one: skip past them.
        const qint64 n = std::max<qint64>(leido, MayorConsecutivoGuardado() + 1);
        QryTemporal->Close();
        QryTemporal->SQL().Assign({QStringLiteral("UPDATE GN_CORMT"), QStringLiteral("SET RMT_MAXI = ") + Numero(n + 1),
                                   QStringLiteral("WHERE COD_EMPR = ") + empresa,
                                   QStringLiteral("  AND NOM_TABL = 'NM_ANTCE'"),
                                   QStringLiteral("  AND RMT_MAXI = ") + Numero(leido)});
        if (EjecutarTemporal(QStringLiteral("Error al actualizar GN_CORMT. ")) == 1) return static_cast<int>(n);
    }
    throw Error(
        QStringLiteral("Error al actualizar GN_CORMT. \rEl contador de NM_ANTCE cambia sin cesar; intente de nuevo."));
}
