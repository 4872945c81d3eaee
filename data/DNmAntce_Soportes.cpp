// The documents of an advance's procedure: what its purpose requires, what was received and whether
// it is still valid, receiving one (its file kept in the database) and reading its file back.
#include "DNmAntce.h"
#include "DNmAntceComun.h"
#include "DNmAntce_Tramite.h"
#include "Error.h"
#include "FormatSettings.h"
#include <QCryptographicHash>
#include <QFileInfo>

using namespace zentra;
using namespace nmantce;

// The type comes from the leading bytes and not from the file's extension, so a renamed file is
// still judged by what it holds. The result is what RecibirSoporte stores in TIP_ARCH; an empty
// string means that no signature matched.
QString TdtmNmTramite::TipoDeArchivo(const QByteArray& pContenido)
{
    struct Firma {
        const char* bytes;
        // The length is explicit because both TIFF signatures contain a zero byte, where a C
        // string would end: "MM\0*" would be compared as "MM" alone.
        int largo;
        const char* tipo;
    };
    static constexpr Firma firmas[] = {
        {"%PDF-", 5, "PDF"},
        {"\x89PNG\r\n\x1a\n", 8, "PNG"},
        {"\xff\xd8\xff", 3, "JPG"},
        {"II*\0", 4, "TIF"},
        {"MM\0*", 4, "TIF"},
    };
    for (const Firma& f : firmas)
        if (pContenido.startsWith(QByteArrayView(f.bytes, f.largo))) return QString::fromLatin1(f.tipo);
    return QString();
}

// Takes the size apart from the content, so a file can be judged before it is read. A size equal
// to kMaximoBytes is accepted; one byte more is refused.
void TdtmNmTramite::ComprobarTamano(const QString& pStArchivo, qint64 pInBytes)
{
    const QString archivo = QFileInfo(pStArchivo).fileName();
    if (pInBytes <= 0) throw Error(QString::fromUtf16(u"El archivo «%1» está vacío.").arg(archivo));
    if (pInBytes > kMaximoBytes)
        throw Error(QString::fromUtf16(u"El archivo «%1» pesa %2 bytes; se aceptan hasta 10 MB (%3 bytes).")
                        .arg(archivo, FormatFloat(QStringLiteral("#,##0"), double(pInBytes)),
                             FormatFloat(QStringLiteral("#,##0"), double(kMaximoBytes))));
}

// Lists the documents without their content, which ContenidoSoporte fetches one at a time. The
// order by NRO_SOPO matters: EstadoSoportes relies on later documents coming last.
QList<SoporteRecibido> TdtmNmTramite::Soportes()
{
    QList<SoporteRecibido> soportes;
    if (!HayTramite()) return soportes;
    const ResultSet r = Consultar(
        QStringLiteral("SELECT NRO_SOPO, COD_REQU, FEC_DOCU, USU_RECI, FEC_RECI, NOM_ARCH, TIP_ARCH, TAM_ARCH, "
                       "SHA_ARCH FROM NM_ANSOP WHERE ID_ANTI = :I AND COD_EMPR = :E ORDER BY NRO_SOPO"),
        {IdAnticipo(), Empresa()});
    for (const QVariantList& fila : r.rows) {
        SoporteRecibido s;
        s.numero = fila.value(0).toInt();
        s.requisito = fila.value(1).toString().trimmed();
        s.fechaDocumento = fila.value(2).toDateTime().date();
        s.usuario = fila.value(3).toString().trimmed();
        s.recibido = fila.value(4).toDateTime();
        s.archivo = fila.value(5).toString();
        s.tipo = fila.value(6).toString().trimmed();
        s.bytes = fila.value(7).toLongLong();
        s.sha256 = fila.value(8).toString().trimmed();
        soportes << s;
    }
    return soportes;
}

// Pairs each requirement of the purpose with the latest document received for it. FaltanSoportes
// decides from this list whether the procedure may advance, so a change here also changes what can
// be verified and approved.
QList<EstadoRequisito> TdtmNmTramite::EstadoSoportes(QDate pHoy)
{
    QList<EstadoRequisito> estados;
    const QString destino = QryNmAntdeCOD_DEST->AsString().trimmed();
    if (!HayTramite() || destino.isEmpty()) return estados;
    const QList<SoporteRecibido> recibidos = Soportes();
    // Not the worker, or not known yet: what proves the relationship is asked.
    const bool familiar = QryNmAntdePAR_BENE->AsString() != QLatin1String("T");
    for (const RequisitoAnticipo& q : Requisitos(destino)) {
        EstadoRequisito e;
        e.requisito = q;
        e.exigido = !q.soloFamiliar || familiar;
        // There is no break on purpose: the list runs by ascending number, so the last match wins.
        // With documents 1 and 4 for the same requirement, number 4 is the one judged, even if
        // number 1 has a later date.
        for (const SoporteRecibido& s : recibidos)
            if (s.requisito == q.codigo) e.ultimo = s;
        if (e.ultimo) {
            e.diasExpedido = static_cast<int>(e.ultimo->fechaDocumento.daysTo(pHoy));
            // A term of 0 days means that the document does not expire. With a term of 30, a
            // document issued 30 days ago is still valid and one of 31 days is not.
            e.vigente = q.vigenciaDias == 0 || e.diasExpedido <= q.vigenciaDias;
        }
        estados << e;
    }
    return estados;
}

// Makes every check before the insert starts, so a refusal leaves no document row behind. The date
// checks use the caller's pHoy, while the moment of reception is taken from the clock.
void TdtmNmTramite::RecibirSoporte(const QString& pStRequisito, QDate pFechaDocumento, const QString& pStArchivo,
                                   const QByteArray& pContenido, QDate pHoy)
{
    if (!HayTramite()) throw Error(QStringLiteral("Grabe el anticipo para iniciar su trámite y recibir sus soportes."));
    if (Procesado())
        throw Error(QString::fromUtf16(u"El %1 ya fue procesado por la nómina: su trámite no cambia.").arg(Nombre()));
    const QChar estado = Estado();
    if (estado != kSolicitado && estado != kVerificado)
        throw Error(QString::fromUtf16(u"El %1 está %2: ya no recibe soportes.").arg(Nombre(), NombreEstado(estado)));
    // The purpose being typed counts: its pending edit is saved first, in a save of its own.
    QryNmAntde->CheckBrowseMode();
    const QString destino = QryNmAntdeCOD_DEST->AsString().trimmed();
    if (destino.isEmpty())
        throw Error(QString::fromUtf16(u"Elija el destino del %1 antes de recibir sus soportes.").arg(Nombre()));
    // The requirement is looked up among those of the saved purpose; its term is needed further
    // down, so the whole record is kept and not just the fact that it exists.
    std::optional<RequisitoAnticipo> requisito;
    for (const RequisitoAnticipo& q : Requisitos(destino))
        if (q.codigo == pStRequisito) requisito = q;
    if (!requisito)
        throw Error(QString::fromUtf16(u"El soporte «%1» no es de los que pide el destino del %2.")
                        .arg(pStRequisito, Nombre()));

    const QString archivo = QFileInfo(pStArchivo).fileName();
    ComprobarTamano(archivo, pContenido.size());
    const QString tipo = TipoDeArchivo(pContenido);
    if (tipo.isEmpty())
        throw Error(
            QString::fromUtf16(u"El archivo «%1» no es un PDF ni una imagen (PNG, JPEG o TIFF): adjunte el documento "
                               u"escaneado en uno de esos formatos.")
                .arg(archivo));
    if (!pFechaDocumento.isValid()) throw Error(QStringLiteral("Indique la fecha del documento."));
    const QString fecha = pFechaDocumento.toString(FormatSettings().ShortDateFormat);
    if (pFechaDocumento > pHoy)
        throw Error(QStringLiteral("La fecha del documento (%1) es posterior a hoy.").arg(fecha));
    const qint64 dias = pFechaDocumento.daysTo(pHoy);
    // The same limit that EstadoSoportes applies, so an expired document is refused on entry. With
    // a term of 30, one dated 1 March is accepted on 31 March (30 days) and refused on 1 April (31
    // days).
    if (requisito->vigenciaDias > 0 && dias > requisito->vigenciaDias) {
        QString sujeto = requisito->ConArticulo();
        sujeto[0] = sujeto[0].toUpper();
        throw Error(QString::fromUtf16(u"%1 tiene %2 días de expedido; se aceptan hasta %3.")
                        .arg(sujeto)
                        .arg(dias)
                        .arg(requisito->vigenciaDias));
    }

    // The query of this dataset selects no rows, so reopening it gives an empty dataset that
    // serves just to insert.
    QryNmAnsop->Close();
    QryNmAnsop->Open();
    try {
        QryNmAnsop->Append();
        const auto poner = [this](const char* pCampo, const QVariant& pValor) {
            QryNmAnsop->FieldByName(QString::fromLatin1(pCampo))->SetValue(pValor);
        };
        poner("ID_ANTI", IdAnticipo());
        // A provisional number: QryNmAnsopBeforePost replaces it with the next one of the advance
        // during Post.
        poner("NRO_SOPO", 0);
        poner("COD_EMPR", Empresa());
        poner("RMT_ANTI", Anticipo());
        poner("COD_DEST", destino);
        poner("COD_REQU", requisito->codigo);
        poner("FEC_DOCU", pFechaDocumento.startOfDay());
        poner("USU_RECI", Servidor()->UserCode());
        poner("FEC_RECI", QDateTime::currentDateTime());
        // Cut to the width that the constructor gives the NOM_ARCH field.
        poner("NOM_ARCH", archivo.left(255));
        poner("TIP_ARCH", tipo);
        poner("TAM_ARCH", static_cast<int>(pContenido.size()));
        // The digest is taken from the raw bytes, not from their Base64 text; ContenidoSoporte
        // decodes first and then compares, so both sides must keep to this.
        poner("SHA_ARCH",
              QString::fromLatin1(QCryptographicHash::hash(pContenido, QCryptographicHash::Sha256).toHex()));
        poner("CON_ARCH", QString::fromLatin1(pContenido.toBase64()));
        QryNmAnsop->Post();
    } catch (...) {
        // The unfinished row is dropped and the dataset closed before the error goes on, and
        // cambiado is not emitted because nothing was stored.
        QryNmAnsop->Cancel();
        QryNmAnsop->Close();
        throw;
    }
    QryNmAnsop->Close();
    emit cambiado();
}

// Draws the number as the highest one stored plus one: 4 after 3, and 1 for the first document,
// since MAX gives null without rows and toInt turns that into 0. Two clerks can draw the same
// number; the OnPostError handler set in the constructor deals with that collision.
void TdtmNmTramite::QryNmAnsopBeforePost(SClientDataSet* DataSet)
{
    const ResultSet r = Consultar(QStringLiteral("SELECT MAX(NRO_SOPO) FROM NM_ANSOP WHERE ID_ANTI = :I"),
                                  {DataSet->FieldByName(QStringLiteral("ID_ANTI"))->AsInteger()});
    const int mayor = r.rows.isEmpty() ? 0 : r.rows.first().value(0).toInt();
    DataSet->FieldByName(QStringLiteral("NRO_SOPO"))->SetAsInteger(mayor + 1);
}

// Returns the original bytes once their digest matches the stored one. The type is written to
// pStTipo, which may be null, after that check, so a failed read leaves the caller's variable
// untouched.
QByteArray TdtmNmTramite::ContenidoSoporte(int pInNumero, QString* pStTipo)
{
    if (!HayTramite()) throw Error(QStringLiteral("No hay un trámite de anticipo a la vista."));
    const ResultSet r = Consultar(QStringLiteral("SELECT CON_ARCH, SHA_ARCH, TIP_ARCH FROM NM_ANSOP "
                                                 "WHERE ID_ANTI = :I AND NRO_SOPO = :N AND COD_EMPR = :E"),
                                  {IdAnticipo(), pInNumero, Empresa()});
    if (r.rows.isEmpty())
        throw Error(QString::fromUtf16(u"El %1 no tiene el soporte N.º %2.").arg(Nombre()).arg(pInNumero));
    // With this option a foreign character makes the decoding fail; by default Qt would skip it
    // and go on.
    const auto decodificado = QByteArray::fromBase64Encoding(r.rows.first().value(0).toString().toLatin1(),
                                                             QByteArray::AbortOnBase64DecodingErrors);
    const QString huella = r.rows.first().value(1).toString().trimmed();
    // The failed decoding is tested first because the result may be dereferenced only when it
    // holds bytes. The comparison is case sensitive and relies on the lowercase hexadecimal that
    // toHex writes on both sides.
    if (!decodificado
        || QString::fromLatin1(QCryptographicHash::hash(*decodificado, QCryptographicHash::Sha256).toHex()) != huella)
        throw Error(
            QString::fromUtf16(u"El archivo del soporte N.º %1 del %2 no coincide con su huella SHA-256: está dañado "
                               u"y no se abre. Avise al administrador de la base de datos.")
                .arg(pInNumero)
                .arg(Nombre()));
    if (pStTipo) *pStTipo = r.rows.first().value(2).toString().trimmed();
    return *decodificado;
}
