/*
 * Gathers what the payment document of an advance prints and, as a separate step, records that it
 * was printed. LeerDocumento places the advances' dataset on the row, checks state and payer
 * against what the server holds and fills a DocumentoAnticipo without writing to the database.
 * RegistrarImpresion then works from that same struct: its state, copy mark and ID_ANTI decide
 * what is written, so it has to come second and get the struct as it was read. Reads go through
 * Consultar and writes through Ejecutar, both over the connection QryNmAntce uses, and a refusal
 * leaves as an Error.
 */
#include "DNmAntce_Documentos.h"
#include "Application.h"
#include "DNmAntce.h"
#include "DNmAntce_Tramite.h"
#include "Error.h"
#include "SqlTypes.h"

using namespace zentra;

namespace nmantce {

namespace {

// Taking the server from the dataset's own connection makes the statements here run in the
// transaction the caller opened on that connection.
IAppServer* ServidorDe(TdtmNmAntce& d)
{
    SDCOMConnection* connection = d.QryNmAntce->RemoteServer();
    if (!connection) throw Error(QStringLiteral("Los documentos de los anticipos no tienen conexión con el servidor."));
    return connection->AppServer();
}

// The values go by position, in the order the parameters appear in the text: {empresa,
// pInAnticipo} fills :E and then :R.
ResultSet Consultar(TdtmNmAntce& d, const QString& pStSql, const QVariantList& pValores)
{
    return ServidorDe(d)->Open(QStringLiteral("DtsPTramite"), ParsedSql(pStSql), pValores);
}

// The statement takes no values: only integers of our own are written into it.
qint64 Ejecutar(TdtmNmAntce& d, const QString& pStSql, const QString& pStMensaje)
{
    IAppServer* servidor = ServidorDe(d);
    QVariant sql = QVariantList{pStSql};
    QVariant filas;
    QString error;
    // A result other than 0 means failure; the server's text follows the caller's message after a
    // carriage return. On success filas holds the rows touched, which RegistrarImpresion uses to
    // detect a conflict.
    if (servidor->EjecutarSQL(sql, filas, error).toInt() != 0)
        throw Error(pStMensaje + QLatin1Char('\r') + error, ErrorCode::Server, servidor->LastErrorDetails());
    return filas.toLongLong();
}

// The same column name serves the counter in NM_CORCA and the number kept in NM_ANTDE. A column
// cannot be passed as a parameter, so it is written into the SQL from these two literals.
QString Columna(TipoDocumento pTipo)
{
    return pTipo == TipoDocumento::Carta ? QStringLiteral("NRO_CART") : QStringLiteral("NRO_COMP");
}

}  // namespace

// The name carries its article in lower case because the messages place it in mid-sentence, as in
// "No se imprime la carta...".
QString NombreDocumento(TipoDocumento pTipo)
{
    return pTipo == TipoDocumento::Carta ? QString::fromUtf16(u"la carta al fondo de cesantías")
                                         : QString::fromUtf16(u"el comprobante de liquidación parcial de cesantías");
}

DocumentoAnticipo LeerDocumento(TdtmNmAntce& d, TipoDocumento pTipo, int pInAnticipo, QDate pHoy)
{
    const int empresa = Application().Tag();
    const QString documento = NombreDocumento(pTipo);
    const QString anticipo = QString::fromUtf16(u"anticipo N.º %1").arg(pInAnticipo);
    // Besides checking, Locate leaves the dataset on the advance, and the worker and amounts
    // further down are read from that current row. Active() is tested first so that a closed
    // dataset is not searched.
    if (!d.QryNmAntce->Active() || !d.QryNmAntce->Locate(QStringLiteral("RMT_ANTI"), pInAnticipo))
        throw Error(QString::fromUtf16(u"No se imprime %1: el %2 no está en la lista de anticipos de la empresa %3.")
                        .arg(documento, anticipo)
                        .arg(empresa),
                    ErrorCode::NotFound);

    // The columns are read by position below, from 0 (ID_ANTI) to 12 (GRU_DEST), so a column added
    // in the middle shifts the indexes after it. The LEFT JOIN keeps a procedure whose destination
    // is not found.
    const ResultSet r = Consultar(
        d,
        QStringLiteral(
            "SELECT D.ID_ANTI, D.EST_TRAM, D.PAG_ANTI, D.NOM_FOND, D.NIT_FOND, D.NOM_BENE, D.DOC_BENE, D.REF_BIEN, "
            "D.NRO_CART, D.NRO_COMP, X.NOM_DEST, X.NOR_DEST, X.GRU_DEST "
            "FROM NM_ANTDE D LEFT JOIN NM_DESTI X ON X.COD_DEST = D.COD_DEST "
            "WHERE D.COD_EMPR = :E AND D.RMT_ANTI = :R"),
        {empresa, pInAnticipo});
    if (r.rows.isEmpty())
        throw Error(QString::fromUtf16(u"No se imprime %1: el %2 no tiene trámite en la empresa %3.")
                        .arg(documento, anticipo)
                        .arg(empresa),
                    ErrorCode::NotFound);
    const QVariantList& f = r.rows.first();

    DocumentoAnticipo doc;
    doc.tipo = pTipo;
    doc.anticipo = pInAnticipo;
    doc.idAnticipo = f.value(0).toInt();
    doc.estado = Letra(f.value(1));
    // Position 8 is NRO_CART and 9 is NRO_COMP. The counter starts at 0 and is raised before it is
    // read, so the first number drawn is 1 and 0 is free to mean "none yet".
    const QVariant numero = f.value(pTipo == TipoDocumento::Carta ? 8 : 9);
    doc.numero = numero.isValid() && !numero.isNull() ? numero.toInt() : 0;
    doc.copia = doc.numero != 0;

    if (doc.estado != kAprobado && doc.estado != kEntregado) {
        const QString estado = NombreEstado(doc.estado);
        // A rejected or annulled procedure is told to start again with a new advance; the other
        // states short of approval are told to finish the procedure first.
        if (doc.estado == kRechazado || doc.estado == kAnulado)
            throw Error(QString::fromUtf16(u"No se imprime %1 del %2: su trámite está «%3» y ese anticipo no se paga. "
                                           u"Registre un anticipo nuevo si el trabajador lo vuelve a solicitar.")
                            .arg(documento, anticipo, estado),
                        ErrorCode::Validation);
        throw Error(QString::fromUtf16(u"No se imprime %1 del %2 antes de su aprobación: su trámite está «%3». "
                                       u"Verifique sus soportes y apruébelo en la pestaña Trámite; luego imprímalo.")
                        .arg(documento, anticipo, estado),
                    ErrorCode::Validation);
    }
    const QChar paga = Letra(f.value(2));
    // The payer decides the document: a letter asked for an advance with PAG_ANTI "E" is refused
    // and the message points to the voucher.
    const QChar esperado = pTipo == TipoDocumento::Carta ? QChar(u'F') : QChar(u'E');
    if (paga != esperado) {
        const QString otro = pTipo == TipoDocumento::Carta ? NombreDocumento(TipoDocumento::Comprobante)
                                                           : NombreDocumento(TipoDocumento::Carta);
        if (paga.isNull())
            throw Error(
                QString::fromUtf16(
                    u"No se imprime %1 del %2: no se ha registrado quién lo paga. Regístrelo en la pestaña Trámite.")
                    .arg(documento, anticipo),
                ErrorCode::Validation);
        throw Error(
            QString::fromUtf16(u"No se imprime %1 del %2: lo paga %3. Imprima %4.")
                .arg(documento, anticipo,
                     paga == u'E' ? QStringLiteral("el empleador") : QString::fromUtf16(u"el fondo de cesantías"),
                     otro),
            ErrorCode::Validation);
    }

    doc.fondo = f.value(3).toString();
    doc.nitFondo = f.value(4).toString();
    doc.beneficiario = f.value(5).toString();
    doc.documentoBeneficiario = f.value(6).toString();
    doc.referencia = f.value(7).toString();
    doc.destino = f.value(10).toString();
    doc.norma = f.value(11).toString();
    doc.educacion = f.value(12).toString() == QLatin1String("E");
    doc.fecha = pHoy;

    // The worker and the amounts as the window shows them.
    doc.empleado = d.QryNmAntceCOD_EMPL->AsFloat();
    doc.nombreEmpleado = d.QryNmAntcedtfNmbEmple->AsString().trimmed();
    doc.contrato = d.QryNmAntceNRO_CONT->AsString();
    doc.valor = d.QryNmAntceVAL_ANTI->AsFloat();
    doc.saldoDespues = d.QryNmAntceDtfSaldo->AsFloat();
    // The window's balance already has the advance taken off, so adding it back gives the earlier
    // one: 300 left after an advance of 200 was 500 before.
    doc.saldoAntes = doc.saldoDespues + doc.valor;

    const ResultSet e = Consultar(
        d, QStringLiteral("SELECT NOM_EMPR, NIT_EMPR, CIU_EMPR FROM GN_EMPRE WHERE COD_EMPR = :E"), {empresa});
    // A company without a row leaves its name, NIT and city empty; the document is not refused for
    // it.
    if (!e.rows.isEmpty()) {
        doc.empresa = e.rows.first().value(0).toString().trimmed();
        doc.nitEmpresa = e.rows.first().value(1).toString().trimmed();
        doc.ciudad = e.rows.first().value(2).toString().trimmed();
    }

    // Who approved it, as the history says (the latest approval, should it have been approved twice).
    const ResultSet a =
        Consultar(d,
                  QStringLiteral("SELECT E.USU_EVEN, U.NOM_USUA FROM NM_ANEVE E "
                                 "LEFT JOIN NM_USUEM U ON U.EMP_USUA = E.COD_EMPR AND U.COD_USUA = E.USU_EVEN "
                                 "WHERE E.ID_ANTI = :I AND E.EST_NUEV = 'A' ORDER BY E.NRO_EVEN DESC"),
                  {doc.idAnticipo});
    if (!a.rows.isEmpty()) {
        const QString nombre = a.rows.first().value(1).toString().trimmed();
        doc.aprobador = nombre.isEmpty() ? a.rows.first().value(0).toString() : nombre;
    }
    return doc;
}

// The counter is created if missing, raised, read back and only then written to the procedure. An
// error at any step is thrown, and the caller's rollback undoes the steps before it.
void RegistrarImpresion(TdtmNmAntce& d, DocumentoAnticipo& doc)
{
    if (doc.copia) return;
    const int empresa = Application().Tag();
    const QString columna = Columna(doc.tipo);
    const QString e = QString::number(empresa);
    const QString error = QStringLiteral("Error al numerar %1 en NM_CORCA. ").arg(NombreDocumento(doc.tipo));
    // Raised where it stands: a print at the same time waits on the row and then counts past ours.
    Ejecutar(
        d,
        QStringLiteral(
            "INSERT INTO NM_CORCA (COD_EMPR, NRO_CART, NRO_COMP) VALUES (%1, 0, 0) ON CONFLICT (COD_EMPR) DO NOTHING")
            .arg(e),
        error);
    // For a letter of company 7 this becomes SET NRO_CART = NRO_CART + 1 WHERE COD_EMPR = 7. The
    // raise must precede the read below, since the update is what holds the row against other
    // prints.
    Ejecutar(d, QStringLiteral("UPDATE NM_CORCA SET %1 = %1 + 1 WHERE COD_EMPR = %2").arg(columna, e), error);
    const ResultSet n =
        Consultar(d, QStringLiteral("SELECT %1 FROM NM_CORCA WHERE COD_EMPR = :E").arg(columna), {empresa});
    if (n.rows.isEmpty())
        throw Error(error + QLatin1Char('\r') + QStringLiteral("El contador de la empresa no se pudo leer."),
                    ErrorCode::Server);
    const int numero = n.rows.first().value(0).toInt();

    const QString estadoNuevo = doc.estado == kAprobado ? QStringLiteral("E") : QString(doc.estado);
    // The WHERE repeats what LeerDocumento saw. Letter 42 for ID_ANTI 15 in state A sets NRO_CART
    // = 42 and EST_TRAM = 'E' only while the row is still in A with NRO_CART null; otherwise no
    // row is touched and the check below refuses.
    const qint64 filas = Ejecutar(
        d,
        QStringLiteral(
            "UPDATE NM_ANTDE SET %1 = %2, EST_TRAM = '%3' WHERE ID_ANTI = %4 AND EST_TRAM = '%5' AND %1 IS NULL")
            .arg(columna)
            .arg(numero)
            .arg(estadoNuevo)
            .arg(doc.idAnticipo)
            .arg(QString(doc.estado)),
        QStringLiteral("Error al registrar %1 en el trámite. ").arg(NombreDocumento(doc.tipo)));
    if (filas != 1)
        throw Error(QString::fromUtf16(u"Otro usuario cambió el trámite del anticipo N.º %1 mientras se imprimía %2; "
                                       u"no se registró la impresión. Vuelva a intentarlo.")
                        .arg(doc.anticipo)
                        .arg(NombreDocumento(doc.tipo)),
                    ErrorCode::Conflict);
    // Set last, so a refused print leaves the struct without a number. The state in the struct
    // stays as it was read, even when the row has moved to E.
    doc.numero = numero;
}

}  // namespace nmantce
