// The history of an advance as a clerk reads it, and the term of the requests: their due dates in
// Colombian business days with the holidays of GN_FESTI, and the list of those still pending.
#include "CalendarioHabil.h"
#include "DNmAntce.h"
#include "DNmAntceComun.h"
#include "DNmAntce_Tramite.h"
#include "Error.h"
#include "FormatSettings.h"
#include "SqlText.h"
#include <algorithm>

using namespace zentra;
using namespace nmantce;

namespace {

// The request's due day never lies this far after it, even over Holy Week and a long weekend.
constexpr int kDiasParaElPlazo = 31;

// An unknown code comes back as it is, so the history shows the raw code instead of a blank.
QString NombreParentescoCorto(const QString& pCodigo)
{
    if (pCodigo == QLatin1String("T")) return QStringLiteral("Trabajador");
    if (pCodigo == QLatin1String("C")) return QStringLiteral("Cónyuge o compañero(a) permanente");
    if (pCodigo == QLatin1String("H")) return QStringLiteral("Hijo(a)");
    if (pCodigo == QLatin1String("D")) return QStringLiteral("Dependiente");
    return pCodigo;
}

// Text that does not parse as a date is returned unchanged, so the reader still sees what was
// stored.
QString Fecha(const QString& pTexto)
{
    const QDateTime d = SqlTextToDateTime(QStringView(pTexto));
    if (!d.isValid()) return pTexto;
    const QString dia = d.date().toString(FormatSettings().ShortDateFormat);
    // Midnight is taken as a date without a time: a value at 00:00:00 shows the day alone, one at
    // 14:30 shows the day followed by 14:30:00.
    return d.time() == QTime(0, 0) ? dia : dia + d.time().toString(QStringLiteral(" HH:mm:ss"));
}

}  // namespace

// Events and their field changes are read by two queries and joined here by event number. The
// codes are turned into names on this side, through the lambdas valor (what a field held) and que
// (which field it was).
QList<EventoTramite> TdtmNmTramite::Historia()
{
    QList<EventoTramite> eventos;
    if (!HayTramite()) return eventos;
    const QVariantList clave{IdAnticipo(), Empresa()};
    const ResultSet r =
        Consultar(QStringLiteral("SELECT NRO_EVEN, FEC_EVEN, USU_EVEN, EST_ANTE, EST_NUEV, MOT_EVEN FROM NM_ANEVE "
                                 "WHERE ID_ANTI = :I AND COD_EMPR = :E ORDER BY NRO_EVEN"),
                  clave);
    for (const QVariantList& fila : r.rows) {
        EventoTramite e;
        e.numero = fila.value(0).toInt();
        e.cuando = fila.value(1).toDateTime();
        e.quien = fila.value(2).toString().trimmed();
        e.estadoAntes = fila.value(3).toString().trimmed();
        e.estadoDespues = fila.value(4).toString().trimmed();
        e.motivo = fila.value(5).toString().trimmed();
        eventos << e;
    }
    // Without events there is nothing to decode, and the lookups below are spared.
    if (eventos.isEmpty()) return eventos;

    // Names for the codes a change may carry.
    QHash<QString, QString> destinos, requisitos;
    for (const DestinoAnticipo& d : Destinos()) destinos.insert(d.codigo, d.nombre);
    for (const QVariantList& fila : Consultar(QStringLiteral("SELECT COD_REQU, NOM_REQU FROM NM_DREQU")).rows)
        requisitos.insert(fila.value(0).toString().trimmed(), fila.value(1).toString().trimmed());
    // Labels for the columns of NM_ANSOP, which is not matched to a dataset here; the other tables
    // take their labels from the fields of their datasets.
    const QHash<QString, QString> soporte{
        {QStringLiteral("COD_DEST"), QStringLiteral("Destino")},
        {QStringLiteral("COD_REQU"), QStringLiteral("Documento")},
        {QStringLiteral("FEC_DOCU"), QStringLiteral("Fecha del documento")},
        {QStringLiteral("USU_RECI"), QStringLiteral("Recibido por")},
        {QStringLiteral("FEC_RECI"), QStringLiteral("Recibido el")},
        {QStringLiteral("NOM_ARCH"), QStringLiteral("Archivo")},
        {QStringLiteral("TIP_ARCH"), QStringLiteral("Tipo de archivo")},
        {QStringLiteral("TAM_ARCH"), QStringLiteral("Tamaño (bytes)")},
        {QStringLiteral("SHA_ARCH"), QStringLiteral("SHA-256")},
    };

    // Coded fields are decoded first, by column name, because their dataset field would only give
    // back the code. What remains is formatted by the type of its field, and a code without a
    // known name is shown as stored.
    const auto valor = [&](const QString& pTabla, const QString& pCampo, const QVariant& pTexto) -> QString {
        if (!pTexto.isValid()) return QString();
        const QString texto = pTexto.toString().trimmed();
        // An empty state becomes a null QChar, since at(0) must not be called on an empty string.
        if (pCampo == QLatin1String("EST_TRAM")) return NombreEstado(texto.isEmpty() ? QChar() : texto.at(0));
        if (pCampo == QLatin1String("COD_DEST")) return destinos.value(texto, texto);
        if (pCampo == QLatin1String("COD_REQU")) return requisitos.value(texto, texto);
        if (pCampo == QLatin1String("REG_CESA"))
            return texto == QLatin1String("T") ? QStringLiteral("Tradicional")
                : texto == QLatin1String("L")  ? QStringLiteral("Ley 50 de 1990")
                                               : texto;
        if (pCampo == QLatin1String("PAG_ANTI"))
            return texto == QLatin1String("E") ? QStringLiteral("Empleador")
                : texto == QLatin1String("F")  ? QStringLiteral("Fondo de cesantías")
                                               : texto;
        if (pCampo == QLatin1String("PAR_BENE")) return NombreParentescoCorto(texto);
        // This must come before the dataset is chosen, or a supporting document's column would be
        // looked up in QryNmAntde. Its dates are known by their prefix: FEC_RECI goes through
        // Fecha, NOM_ARCH stays as text.
        if (pTabla == QLatin1String("NM_ANSOP")) return pCampo.startsWith(QLatin1String("FEC_")) ? Fecha(texto) : texto;
        SClientDataSet* ds = pTabla == QLatin1String("NM_ANTCE")   ? FDatos->QryNmAntce
                             : pTabla == QLatin1String("NM_DANTC") ? FDatos->QryNmDAntc
                                                                   : QryNmAntde;
        const SField* f = ds->FindField(pCampo);
        // A column the dataset has no field for is shown as its stored text.
        if (!f) return texto;
        if (f->DataType() == FieldType::DateTime) return Fecha(texto);
        // Numbers follow the field's own display format, so the history reads like the window.
        // Text that does not convert is kept instead of turning into 0.
        if (f->DataType() == FieldType::Float) {
            bool numero = false;
            const double v = texto.toDouble(&numero);
            if (!numero) return texto;
            return f->DisplayFormat().isEmpty() ? FormatGeneral(v) : FormatFloat(f->DisplayFormat(), v);
        }
        return texto;
    };
    // Names the changed field and, where a table has several rows per advance, the row too:
    // NOM_ARCH of row 2 in NM_ANSOP gives "Soporte N.º 2: Archivo".
    const auto que = [&](const QString& pTabla, const QString& pFila, const QString& pCampo) -> QString {
        if (pTabla == QLatin1String("NM_ANSOP"))
            return QString::fromUtf16(u"Soporte N.º %1: %2").arg(pFila, soporte.value(pCampo, pCampo));
        SClientDataSet* ds = pTabla == QLatin1String("NM_ANTCE")   ? FDatos->QryNmAntce
                             : pTabla == QLatin1String("NM_DANTC") ? FDatos->QryNmDAntc
                                                                   : QryNmAntde;
        const SField* f = ds->FindField(pCampo);
        const QString nombre = f ? f->DisplayLabel() : pCampo;
        if (pTabla == QLatin1String("NM_DANTC")) return QStringLiteral("Línea del concepto %1: %2").arg(pFila, nombre);
        return nombre;
    };

    const ResultSet c =
        Consultar(QStringLiteral("SELECT NRO_EVEN, NOM_TABL, REF_FILA, NOM_CAMP, VAL_ANTE, VAL_NUEV FROM NM_ANCAM "
                                 "WHERE ID_ANTI = :I AND COD_EMPR = :E ORDER BY NRO_EVEN, NRO_CAMB"),
                  clave);
    // Maps an event's number to its place in the list: events 3, 4 and 7 sit at 0, 1 and 2, so a
    // change of event 7 goes to eventos[2]. The places hold because the list no longer grows.
    QHash<int, int> posicion;
    for (int i = 0; i < eventos.size(); ++i) posicion.insert(eventos[i].numero, i);
    for (const QVariantList& fila : c.rows) {
        const auto donde = posicion.constFind(fila.value(0).toInt());
        // A change whose event is not in the list has nowhere to be shown and is passed over.
        if (donde == posicion.constEnd()) continue;
        CambioTramite cambio;
        cambio.tabla = fila.value(1).toString().trimmed();
        cambio.fila = fila.value(2).toString().trimmed();
        cambio.campo = fila.value(3).toString().trimmed();
        cambio.que = que(cambio.tabla, cambio.fila, cambio.campo);
        cambio.antes = valor(cambio.tabla, cambio.campo, fila.value(4));
        cambio.despues = valor(cambio.tabla, cambio.campo, fila.value(5));
        eventos[*donde].cambios << cambio;
    }
    return eventos;
}

namespace {

// What GN_FESTI holds, and why a term cannot be counted without the years it lacks.
struct AnosDeFestivos {
    // The defaults form an empty range, first 0 and last -1, so Tiene answers false for any year
    // until LeerAnos fills them. Only the two ends are kept, so the table is expected to hold the
    // years between them.
    int primero = 0, ultimo = -1;
    bool Tiene(int pAno) const { return pAno >= primero && pAno <= ultimo; }
    QString Faltan(int pDesde, int pHasta) const
    {
        const QString tiene = ultimo >= primero ? QStringLiteral("tiene los años %1 a %2").arg(primero).arg(ultimo)
                                                : QStringLiteral("está vacía");
        // A single year is written once: with 2020 to 2025 in the table and 2026 needed, the
        // message asks for "2026" and not "2026 a 2026".
        const QString faltan =
            pDesde == pHasta ? QString::number(pDesde) : QStringLiteral("%1 a %2").arg(pDesde).arg(pHasta);
        return QString::fromUtf16(
                   u"La tabla de festivos %1; para contar el plazo en días hábiles hacen falta los de %2. "
                   u"El administrador la extiende con «zentra-admin holidays».")
            .arg(tiene, faltan);
    }
};

// MIN and MAX over an empty table give nulls, and value(0) gives an empty default if there is no
// row. Either way the dates are invalid and the range stays empty.
AnosDeFestivos LeerAnos(const ResultSet& pRango)
{
    AnosDeFestivos a;
    const QDate primero = pRango.rows.value(0).value(0).toDateTime().date(),
                ultimo = pRango.rows.value(0).value(1).toDateTime().date();
    if (primero.isValid() && ultimo.isValid()) {
        a.primero = primero.year();
        a.ultimo = ultimo.year();
    }
    return a;
}

}  // namespace

QSet<QDate> TdtmNmTramite::Festivos(QDate pDesde, QDate pHasta)
{
    const AnosDeFestivos anos =
        LeerAnos(Consultar(QStringLiteral("SELECT MIN(FEC_FEST), MAX(FEC_FEST) FROM GN_FESTI")));
    // Checked before reading because an absent holiday would silently count as a working day and
    // bring the due date forward. One year lacking refuses the whole range.
    for (int ano = pDesde.year(); ano <= pHasta.year(); ++ano)
        if (!anos.Tiene(ano)) throw Error(anos.Faltan(pDesde.year(), pHasta.year()));
    QSet<QDate> festivos;
    const ResultSet r =
        Consultar(QStringLiteral("SELECT FEC_FEST FROM GN_FESTI WHERE FEC_FEST >= :D AND FEC_FEST <= :H"),
                  {pDesde.startOfDay(), pHasta.startOfDay()});
    for (const QVariantList& fila : r.rows) festivos.insert(fila.value(0).toDateTime().date());
    return festivos;
}

QDate TdtmNmTramite::VenceEn(QDate pSolicitud)
{
    // The request's own year first; the next one only when the term reaches it.
    QSet<QDate> festivos = Festivos(pSolicitud, QDate(pSolicitud.year(), 12, 31));
    // The namespace is spelled out because inside the class the plain name finds this method and
    // not the free function that does the counting.
    const QDate vence = nmantce::VenceEn(pSolicitud, DiasHabilesParaDecidir, festivos);
    // A term that ends within the year cannot be altered by next year's holidays, so the first
    // count stands. If it crosses into January, further holidays can only push it later, so the
    // count is provisional and is repeated below.
    if (vence.year() == pSolicitud.year()) return vence;
    // For a request of 20 December this adds the holidays from 1 to 20 January. Festivos throws
    // here if the table does not reach that year.
    festivos.unite(Festivos(QDate(vence.year(), 1, 1), pSolicitud.addDays(kDiasParaElPlazo)));
    return nmantce::VenceEn(pSolicitud, DiasHabilesParaDecidir, festivos);
}

// An invalid date means there is no term to show, either for want of a procedure or of a request
// date. Missing holiday years still come out as an Error from Festivos.
QDate TdtmNmTramite::Vencimiento()
{
    if (!HayTramite() || QryNmAntdeFEC_SOLI->IsNull()) return QDate();
    return VenceEn(QryNmAntdeFEC_SOLI->AsDateTime().date());
}

// Unlike VenceEn, this does not throw when holiday years are missing: the reason goes into that
// request's problema, so one request without a term does not hide the others.
QList<PendienteTramite> TdtmNmTramite::Pendientes(QDate pHoy)
{
    // The plain JOIN requires the advance itself, while the LEFT JOINs keep a request in the list
    // even if its worker or destination is not found.
    const ResultSet r = Consultar(QStringLiteral(
        "SELECT D.RMT_ANTI, D.EST_TRAM, D.FEC_SOLI, E.NOM_EMPL, E.APE_EMPL, T.NOM_DEST, A.COD_EMPL"
        "  FROM NM_ANTDE D"
        "  JOIN NM_ANTCE A ON A.COD_EMPR = D.COD_EMPR AND A.RMT_ANTI = D.RMT_ANTI"
        "  LEFT JOIN BI_EMPLE E ON E.COD_EMPR = A.COD_EMPR AND E.COD_EMPL = A.COD_EMPL"
        "  LEFT JOIN NM_DESTI T ON T.COD_DEST = D.COD_DEST"
        " WHERE D.COD_EMPR = :E AND D.EST_TRAM IN ('S', 'V')"),
        {Empresa()});
    QList<PendienteTramite> pendientes;
    for (const QVariantList& fila : r.rows) {
        PendienteTramite p;
        p.anticipo = fila.value(0).toInt();
        p.estado = Letra(fila.value(1));
        p.solicitud = fila.value(2).toDateTime().date();
        // The outer trim removes the joining space when one half is empty: no first name and
        // "Rojas" gives "Rojas". With both empty, the worker's code stands in below.
        const QString nombre =
            QString(fila.value(3).toString().trimmed() + QLatin1Char(' ') + fila.value(4).toString().trimmed())
                .trimmed();
        p.empleado = nombre.isEmpty() ? FormatGeneral(fila.value(6).toDouble()) : nombre;
        p.destino = fila.value(5).toString().trimmed();
        pendientes << p;
    }
    if (pendientes.isEmpty()) return pendientes;
    // One read of the holidays for every request; each term says when its years are missing.
    QDate desde = pendientes.first().solicitud, hasta = desde;
    for (const PendienteTramite& p : pendientes) {
        desde = std::min(desde, p.solicitud);
        hasta = std::max(hasta, p.solicitud);
    }
    const AnosDeFestivos anos =
        LeerAnos(Consultar(QStringLiteral("SELECT MIN(FEC_FEST), MAX(FEC_FEST) FROM GN_FESTI")));
    QSet<QDate> festivos;
    // The range runs to the later of the last request plus the longest term and today. Today
    // matters for overdue requests, whose days are counted between the due date and a day that may
    // lie well past that term.
    const ResultSet dias =
        Consultar(QStringLiteral("SELECT FEC_FEST FROM GN_FESTI WHERE FEC_FEST >= :D AND FEC_FEST <= :H"),
                  {desde.startOfDay(), std::max(hasta.addDays(kDiasParaElPlazo), pHoy).startOfDay()});
    for (const QVariantList& fila : dias.rows) festivos.insert(fila.value(0).toDateTime().date());
    for (PendienteTramite& p : pendientes) {
        // Skipping the rest leaves vence invalid, which is how the sort below recognises a request
        // without a term.
        if (!anos.Tiene(p.solicitud.year())) {
            p.problema = anos.Faltan(p.solicitud.year(), p.solicitud.year());
            continue;
        }
        const QDate vence = nmantce::VenceEn(p.solicitud, DiasHabilesParaDecidir, festivos);
        // If the table ends in 2025 and a request of late December runs into 2026, its count
        // ignored the January holidays. The result is dropped and 2026 is named as missing.
        if (!anos.Tiene(vence.year())) {
            p.problema = anos.Faltan(vence.year(), vence.year());
            continue;
        }
        p.vence = vence;
        p.diasHabiles = DiasHabilesEntre(pHoy, vence, festivos);
        // The due day itself still counts as in time: a request due on the 10th is overdue from
        // the 11th.
        p.vencida = pHoy > vence;
    }
    // Requests with a due date come first, the earliest on top, and those without one go to the
    // end. The advance number settles ties, also among the undated, so the order is the same on
    // each reading.
    std::sort(pendientes.begin(), pendientes.end(), [](const PendienteTramite& a, const PendienteTramite& b) {
        if (a.vence.isValid() != b.vence.isValid()) return a.vence.isValid();
        if (a.vence != b.vence) return a.vence < b.vence;
        return a.anticipo < b.anticipo;
    });
    return pendientes;
}
