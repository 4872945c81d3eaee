#pragma once
// The procedure the law asks of a partial withdrawal of severance, for the advances of the data
// module (TdtmNmAntce): the advance's purpose and the documents that prove it, the approval with
// its term of 5 business days, and the advance's history, which the database writes by itself.
//
// The procedure of an advance is a row of NM_ANTDE, created by the server with the advance and
// keyed by ID_ANTI, an identity never handed out twice: a number freed by a deletion and taken
// again starts with no document and no history of the old advance. States (EST_TRAM):
//   S Solicitado -> V Soportes verificados -> A Aprobado -> E Entregado;
//   R Rechazado or N Anulado from S, V or A, each with its reason.
// Every refusal is a zentra::Error whose Spanish message names the advance and what to do.
//
// The data module owns one instance (TdtmNmAntce::Tramite) and hands it its connection. It takes
// part in the advance's own events: a save of an advance whose procedure is approved (or closed)
// may not change its value, employee or contract; an advance with documents or past "S" is not
// deleted but annulled. While it follows (SetSiguiendo), it shows the procedure of every advance
// that becomes current or is saved, saving first what was being typed in the procedure shown.
//
// Dates: "today" is the caller's (Hoy(), the system's date unless a test sets it), so the term and
// the validity of documents can be checked for any day.
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "SField.h"
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

class TdtmNmAntce;

namespace nmantce {

// The states of a procedure and their names as a clerk reads them ("Soportes verificados").
inline constexpr char16_t kSolicitado = u'S', kVerificado = u'V', kAprobado = u'A', kEntregado = u'E',
                          kRechazado = u'R', kAnulado = u'N';
QString NombreEstado(QChar pEstado);
// The first character of a one-letter code as read from the server; a null QChar when it is empty.
inline QChar Letra(const QVariant& pValor)
{
    const QString texto = pValor.toString();
    return texto.isEmpty() ? QChar() : texto.at(0);
}
// Whether the law's procedure lets an advance in pDesde move to pHasta: S->V->A->E, and R or N from
// S, V or A.
bool TransicionPrevista(QChar pDesde, QChar pHasta);

// A purpose of the catalogue (NM_DESTI).
struct DestinoAnticipo {
    QString codigo, nombre, norma;
    QChar grupo;       // V housing, E education
    QChar paga;        // E employer, F fund, A either
    QString parentescos;  // who may be the beneficiary: T, C, H, D
    bool EsEducacion() const { return grupo == u'E'; }
};

// A document a purpose requires (NM_DREQU).
struct RequisitoAnticipo {
    QString codigo, nombre, articulo;
    bool obligatorio = false;
    int vigenciaDias = 0;        // 0: it does not expire
    bool soloFamiliar = false;   // asked only when the beneficiary is not the worker
    // "El certificado de tradición y libertad"
    QString ConArticulo() const { return articulo + QLatin1Char(' ') + nombre; }
};

// A document received (NM_ANSOP), without its file.
struct SoporteRecibido {
    int numero = 0;
    QString requisito;
    QDate fechaDocumento;
    QString usuario;
    QDateTime recibido;
    QString archivo;   // the name the file had
    QString tipo;      // PDF, PNG, JPG, TIF
    qint64 bytes = 0;
    QString sha256;
};

// A requirement of the advance's purpose and where it stands on a given day.
struct EstadoRequisito {
    RequisitoAnticipo requisito;
    bool exigido = false;  // required for this beneficiary
    std::optional<SoporteRecibido> ultimo;  // the latest one received
    int diasExpedido = 0;  // of the latest one, on that day
    bool vigente = false;  // received and within its validity on that day
};

// One change of an event, as a clerk reads it: "Valor Anticipo", "1.000.000,00" -> "1.200.000,00".
struct CambioTramite {
    QString tabla, fila, campo;  // as stored: NM_ANTCE, 120, VAL_ANTI
    QString que;                 // the field's name for the clerk, with its row
    QString antes, despues;
};

struct EventoTramite {
    int numero = 0;
    QDateTime cuando;
    QString quien;
    QString estadoAntes, estadoDespues;  // codes; empty: none (before the first, after a deletion)
    QString motivo;
    QList<CambioTramite> cambios;
};

// A request not yet approved or refused, with its term.
struct PendienteTramite {
    int anticipo = 0;
    QString empleado;
    QString destino;
    QChar estado;
    QDate solicitud;
    QDate vence;          // invalid when it cannot be counted (problema says why)
    int diasHabiles = 0;  // left until vence (negative once overdue)
    bool vencida = false;
    QString problema;
};

// What a company decided where the law leaves room (NM_PATRA); without a row, the conservative reading.
struct ReglasTramite {
    bool aprobadorDistinto = true;     // the approver is not the user who entered the advance
    bool empleadorPagaLey50 = false;   // under Ley 50 the employer may pay out of the year's accrual
};

}  // namespace nmantce

class TdtmNmTramite : public QObject {
    Q_OBJECT
public:
    explicit TdtmNmTramite(TdtmNmAntce* pDatos);
    ~TdtmNmTramite() override;

    void SetRemoteServer(zentra::SDCOMConnection* connection);

    // The procedure of the current advance: one row, or none while an advance is inserted or the
    // list is empty. Its fields follow, with the rules of this class.
    zentra::SClientDataSet* QryNmAntde;
    zentra::SField* QryNmAntdeID_ANTI;
    zentra::SField* QryNmAntdeCOD_EMPR;
    zentra::SField* QryNmAntdeRMT_ANTI;
    zentra::SField* QryNmAntdeCOD_DEST;
    zentra::SField* QryNmAntdeREG_CESA;
    zentra::SField* QryNmAntdePAG_ANTI;
    zentra::SField* QryNmAntdeNIT_FOND;
    zentra::SField* QryNmAntdeNOM_FOND;
    zentra::SField* QryNmAntdeNOM_BENE;
    zentra::SField* QryNmAntdeDOC_BENE;
    zentra::SField* QryNmAntdePAR_BENE;
    zentra::SField* QryNmAntdeREF_BIEN;
    zentra::SField* QryNmAntdeVAL_SOPO;
    zentra::SField* QryNmAntdeEST_TRAM;
    zentra::SField* QryNmAntdeMOT_TRAM;
    zentra::SField* QryNmAntdeFEC_SOLI;
    zentra::SField* QryNmAntdeUSU_SOLI;
    zentra::SField* QryNmAntdeUSU_APRO;
    zentra::SField* QryNmAntdeFEC_APRO;
    // The document being received (an insert of NM_ANSOP); RecibirSoporte fills and posts it.
    zentra::SClientDataSet* QryNmAnsop;

    // --- following the current advance
    // While on, every advance that becomes current shows its procedure; off (the default), nothing
    // is read until Seguir.
    void SetSiguiendo(bool pBoSeguir);
    bool Siguiendo() const { return FSiguiendo; }
    // Reopens the procedure of the current advance (none while inserting). Emits cambiado.
    void Seguir();
    bool HayTramite() const;
    QChar Estado() const;
    int Anticipo() const;   // RMT_ANTI of the procedure shown
    int IdAnticipo() const;
    bool Procesado() const;  // PRO_CESA of the current advance is "S"

    // --- the catalogue and the company's rules, read from the server each time
    QList<nmantce::DestinoAnticipo> Destinos();
    std::optional<nmantce::DestinoAnticipo> Destino(const QString& pStCodigo);
    QList<nmantce::RequisitoAnticipo> Requisitos(const QString& pStDestino);
    nmantce::ReglasTramite Reglas();

    // --- the current procedure
    QList<nmantce::SoporteRecibido> Soportes();
    // The requirements of the purpose on the day pHoy: what is received and what is still valid.
    QList<nmantce::EstadoRequisito> EstadoSoportes(QDate pHoy);
    QList<nmantce::EventoTramite> Historia();
    // The day the procedure must be decided by: FEC_SOLI plus 5 business days.
    QDate Vencimiento();

    // Why the current procedure may not move to pDestino today (the message the move would give);
    // empty when it may. For R and N the reason is asked only by CambiarEstado. pStCampo receives
    // the field of QryNmAntde to correct, "SOPORTES" for the documents, or nothing.
    QString MotivoNoPermitido(QChar pDestino, QDate pHoy, QString* pStCampo = nullptr);
    // Moves the procedure (with its pending edits, in one save) and reads it back. pMotivo: the
    // reason, required for R and N. Refusals: MotivoNoPermitido's.
    void CambiarEstado(QChar pDestino, const QString& pMotivo, QDate pHoy);

    // Receives a document for a requirement of the purpose: the file's bytes (PDF or image by its
    // first bytes, at most 10 MB), the document's own date, the file's name for the record.
    // Refused: the procedure past "V" or processed, a requirement of another purpose, an empty,
    // too large or unknown file, a date after pHoy, a document older than its validity on pHoy.
    // Pending edits of the procedure are saved first.
    void RecibirSoporte(const QString& pStRequisito, QDate pFechaDocumento, const QString& pStArchivo,
                        const QByteArray& pContenido, QDate pHoy);
    // The file of a document received, checked against its SHA-256; tipo receives its type.
    QByteArray ContenidoSoporte(int pInNumero, QString* pStTipo = nullptr);

    // --- the term
    // The holidays between two days, from GN_FESTI. Error when the table does not hold the years:
    // the administrator extends it (zentra-admin holidays).
    QSet<QDate> Festivos(QDate pDesde, QDate pHasta);
    QDate VenceEn(QDate pSolicitud);
    // Every request of the company in S or V, with its term on the day pHoy, the earliest due first.
    QList<nmantce::PendienteTramite> Pendientes(QDate pHoy);

    // "Today" of the rules; the system's date unless a test sets it.
    QDate Hoy() const { return FHoy ? FHoy() : QDate::currentDate(); }
    void SetHoy(std::function<QDate()> pHoy) { FHoy = std::move(pHoy); }

    // The file types a document may be, by their first bytes: "PDF", "PNG", "JPG", "TIF"; empty for
    // anything else.
    static QString TipoDeArchivo(const QByteArray& pContenido);
    static constexpr qint64 kMaximoBytes = 10 * 1024 * 1024;
    // Refuses (zentra::Error) a file of that size before it is read: empty, or above 10 MB.
    static void ComprobarTamano(const QString& pStArchivo, qint64 pInBytes);

signals:
    // The procedure shown changed: another advance, a save, a move, a document.
    void cambiado();

private:
    // Hooks into the advance's own events, installed by the constructor around its handlers.
    void AntesDeGrabarAnticipo(zentra::SClientDataSet* DataSet);
    void AntesDeEliminarAnticipo(zentra::SClientDataSet* DataSet);
    void AlMoverAnticipo(zentra::SClientDataSet* DataSet);
    void QryNmAntdeBeforeEdit(zentra::SClientDataSet* DataSet);
    void QryNmAntdeBeforePost(zentra::SClientDataSet* DataSet);
    void QryNmAntdeCOD_DESTValidate(zentra::SField* Sender);
    void QryNmAntdeCOD_DESTChange(zentra::SField* Sender);
    void QryNmAntdeREG_CESAChange(zentra::SField* Sender);
    void QryNmAntdeFEC_SOLIValidate(zentra::SField* Sender);
    void QryNmAntdeVAL_SOPOValidate(zentra::SField* Sender);
    void QryNmAntdeNIT_FONDValidate(zentra::SField* Sender);
    void QryNmAnsopBeforePost(zentra::SClientDataSet* DataSet);

    zentra::ResultSet Consultar(const QString& pStSql, const QVariantList& pValores = {});
    zentra::IAppServer* Servidor() const;
    // The state of the stored procedure of an advance of the current company; nullopt: it has none.
    std::optional<QChar> EstadoGuardado(int pInAnticipo);
    QString Nombre() const;  // "anticipo N.º 18"
    // The text of a refusal for a move not foreseen from the current state.
    QString NoPrevista(QChar pDestino) const;
    QString FaltanSoportes(QDate pHoy, QString* pStCampo);
    QString MotivoNoAprobable(QDate pHoy, QString* pStCampo);

    TdtmNmAntce* FDatos;
    bool FSiguiendo = false;
    bool FCambiando = false;  // CambiarEstado is saving the move
    std::function<QDate()> FHoy;
};
