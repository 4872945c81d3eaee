/*
 * Adds up the listed advances in memory, joining them to what the server knows of them. The whole
 * list is fetched first; then three company-wide queries fill lookup tables keyed by advance or
 * employee, so no question is asked per row. The rows are copied and passed over twice, because
 * the year of the chart must be known before amounts can be placed in its months. States are
 * collected in tables of their own and written out at the end in a fixed order.
 */
#include "DNmAntce_Resumen.h"
#include "Application.h"
#include "DNmAntce.h"
#include "DNmAntce_Tramite.h"
#include "Error.h"
#include "SqlTypes.h"
#include <QDateTime>
#include <QHash>

using namespace zentra;

namespace nmantce {

namespace {

// Opens the statement directly on the connection, not through one of the module's datasets, so
// none of them loses its rows or position.
ResultSet Consultar(TdtmNmAntce& d, const QString& pStSql, const QVariantList& pValores)
{
    SDCOMConnection* connection = d.QryNmAntce->RemoteServer();
    if (!connection) throw Error(QStringLiteral("El resumen de los anticipos no tiene conexión con el servidor."));
    return connection->AppServer()->Open(QStringLiteral("DtsPTramite"), ParsedSql(pStSql), pValores);
}

// The index maps a key to a position in the list, which keeps first-appearance order and stays
// valid when the list grows. Keys A, B, A with 10, 20 and 5 give A two advances and 15, then B one
// and 20.
void Sumar(QList<TotalResumen>& pTotales, QHash<QString, qsizetype>& pIndice, const QString& pStClave,
           const QString& pStNombre, double pExValor)
{
    auto it = pIndice.find(pStClave);
    if (it == pIndice.end()) {
        it = pIndice.insert(pStClave, pTotales.size());
        pTotales.append({pStNombre, 0, 0});
    }
    TotalResumen& t = pTotales[*it];
    ++t.anticipos;
    t.valor += pExValor;
}

}  // namespace

ResumenAnticipos LeerResumen(TdtmNmAntce& d)
{
    ResumenAnticipos r;
    SClientDataSet* lista = d.QryNmAntce;
    if (!lista->Active()) return r;
    // A list read on demand sums every advance, not only those read so far.
    lista->FetchAll();
    if (lista->RowCount() == 0) return r;
    const int empresa = Application().Tag();

    // The outer join keeps the state of an advance whose purpose has no name. An advance absent
    // from this table later yields an empty name and a null state.
    QHash<int, std::pair<QString, QChar>> tramites;  // advance -> purpose's name, state
    for (const QVariantList& f :
         Consultar(d,
                   QStringLiteral("SELECT D.RMT_ANTI, X.NOM_DEST, D.EST_TRAM FROM NM_ANTDE D "
                                  "LEFT JOIN NM_DESTI X ON X.COD_DEST = D.COD_DEST WHERE D.COD_EMPR = :E"),
                   {empresa})
             .rows)
        tramites.insert(f.value(0).toInt(), {f.value(1).toString(), Letra(f.value(2))});
    QHash<double, QString> nombres;
    for (const QVariantList& f :
         Consultar(d, QStringLiteral("SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = :E"),
                   {empresa})
             .rows)
        nombres.insert(
            f.value(0).toDouble(),
            QString(f.value(1).toString().trimmed() + QLatin1Char(' ') + f.value(2).toString().trimmed()).trimmed());
    // An advance without lines has no entry here and adds 0 to the total.
    QHash<int, double> lineas;
    for (const QVariantList& f :
         Consultar(d,
                   QStringLiteral("SELECT RMT_ANTI, SUM(VAL_CONC) FROM NM_DANTC WHERE COD_EMPR = :E GROUP BY RMT_ANTI"),
                   {empresa})
             .rows)
        lineas.insert(f.value(0).toInt(), f.value(1).toDouble());

    struct Fila {
        int anticipo;
        double empleado, valor;
        QDate fecha;
    };
    QList<Fila> filas;
    for (int i = 0; i < lista->RowCount(); ++i)
        filas.append({lista->RowValue(i, d.QryNmAntceRMT_ANTI).toInt(),
                      lista->RowValue(i, d.QryNmAntceCOD_EMPL).toDouble(),
                      lista->RowValue(i, d.QryNmAntceVAL_ANTI).toDouble(),
                      lista->RowValue(i, d.QryNmAntceFEC_LIQU).toDateTime().date()});
    // Rows without a valid date do not take part: 2022, 2024 and 2023 give 2024, and if no date is
    // valid the year stays 0.
    for (const Fila& f : filas)
        if (f.fecha.isValid()) r.ano = std::max(r.ano, f.fecha.year());

    QHash<QString, qsizetype> destinos, empleados;
    QHash<QChar, int> estados;
    QHash<QChar, double> valorPorEstado;
    for (const Fila& f : filas) {
        const auto tramite = tramites.value(f.anticipo);
        // Grouped by the purpose's name, so purposes that share a name share a total.
        Sumar(r.porDestino, destinos, tramite.first,
              tramite.first.isEmpty() ? QString::fromUtf16(u"Sin destinación registrada") : tramite.first, f.valor);
        // Written as a whole number so that a large code does not turn into exponent notation.
        const QString id = QString::number(static_cast<qint64>(f.empleado));
        Sumar(r.porEmpleado, empleados, id, id + QStringLiteral(" ") + nombres.value(f.empleado), f.valor);
        ++estados[tramite.second];
        valorPorEstado[tramite.second] += f.valor;
        ++r.anticipos;
        r.totalAnticipos += f.valor;
        r.totalLineas += lineas.value(f.anticipo);
        // Months count from 1 and the array from 0: March adds to porMes[2].
        if (f.fecha.isValid() && f.fecha.year() == r.ano) r.porMes[f.fecha.month() - 1] += f.valor;
    }
    for (QChar estado : {QChar(kSolicitado), QChar(kVerificado), QChar(kAprobado), QChar(kEntregado), QChar(kRechazado),
                         QChar(kAnulado)}) {
        if (estados.contains(estado))
            r.porEstado.append({NombreEstado(estado), estados.value(estado), valorPorEstado.value(estado)});
    }
    // The null state stands for advances without a procedure, and they go last.
    if (estados.contains(QChar()))
        r.porEstado.append({QString::fromUtf16(u"Sin trámite"), estados.value(QChar()), valorPorEstado.value(QChar())});
    return r;
}

}  // namespace nmantce
