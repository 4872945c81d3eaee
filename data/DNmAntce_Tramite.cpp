// The procedure of an advance: its dataset and fields, how it follows the current advance, its
// part in the advance's own events, the rules of its data and the moves between its states.
#include "DNmAntce_Tramite.h"
#include "DNmAntce.h"
#include "DNmAntceComun.h"
#include "Error.h"
#include "FormatSettings.h"
#include <QRegularExpression>
#include <initializer_list>

using namespace zentra;
using namespace nmantce;

namespace nmantce {

// A code outside the six states, such as the null character that Estado returns without a
// procedure, gives an empty name.
QString NombreEstado(QChar pEstado)
{
    switch (pEstado.unicode()) {
    case kSolicitado: return QStringLiteral("Solicitado");
    case kVerificado: return QStringLiteral("Soportes verificados");
    case kAprobado: return QStringLiteral("Aprobado");
    case kEntregado: return QStringLiteral("Entregado");
    case kRechazado: return QStringLiteral("Rechazado");
    case kAnulado: return QStringLiteral("Anulado");
    default: return QString();
    }
}

// The forward path goes one step at a time: requested, verified, approved, delivered. Rejecting or
// annulling is possible from the first three. Delivered, rejected and annulled have no way out,
// and staying in the same state is no move, so requested to approved gives false, as does approved
// to approved.
bool TransicionPrevista(QChar pDesde, QChar pHasta)
{
    const char16_t d = pDesde.unicode(), h = pHasta.unicode();
    const bool abierto = d == kSolicitado || d == kVerificado || d == kAprobado;
    return (d == kSolicitado && h == kVerificado) || (d == kVerificado && h == kAprobado)
           || (d == kAprobado && h == kEntregado) || (abierto && (h == kRechazado || h == kAnulado));
}

}  // namespace nmantce

namespace {

// One row of the table from which the constructor builds the fields of QryNmAntde. The pointer to
// member lets a single loop create each field and also store it in the member that the rest of the
// class uses.
struct DefCampo {
    SField* TdtmNmTramite::*miembro;
    const char16_t* columna;
    FieldType tipo;
    // Width in characters for text columns; the other types carry 0.
    int ancho;
    const char16_t* etiqueta;
    int banderas;
};

// For the data a clerk can change: the column may be written by an update and may also take part
// in the condition that finds the row.
constexpr int kDato = pfInUpdate | pfInWhere;
// Written by the server only: never sent, so a value it set meanwhile is no conflict.
constexpr int kDelServidor = 0;

// Who a purpose is for, and who the beneficiary of an advance is, as a clerk reads them.
QString ParaQuien(QChar pCodigo)
{
    switch (pCodigo.unicode()) {
    case u'T': return QStringLiteral("el trabajador");
    case u'C': return QStringLiteral("su cónyuge o compañero(a) permanente");
    case u'H': return QStringLiteral("sus hijos");
    case u'D': return QStringLiteral("sus dependientes");
    default: return QString();
    }
}

QString QuienEs(QChar pCodigo)
{
    switch (pCodigo.unicode()) {
    case u'T': return QStringLiteral("el propio trabajador");
    case u'C': return QStringLiteral("su cónyuge o compañero(a) permanente");
    case u'H': return QStringLiteral("un hijo(a) suyo");
    case u'D': return QStringLiteral("un dependiente suyo");
    default: return QString();
    }
}

// Joins the kinship letters of a purpose into a phrase for a message, with commas and a final "o".
// "TCH" gives "el trabajador, su cónyuge o compañero(a) permanente o sus hijos".
QString ListaParentescos(const QString& pCodigos)
{
    QStringList nombres;
    for (QChar c : pCodigos) nombres << ParaQuien(c);
    // One name stands alone and no letters give an empty text; returning here also keeps takeLast
    // from running on an empty list.
    if (nombres.size() <= 1) return nombres.join(QString());
    const QString ultimo = nombres.takeLast();
    return nombres.join(QStringLiteral(", ")) + QStringLiteral(" o ") + ultimo;
}

QString Monto(double pValor) { return FormatFloat(QStringLiteral("#,##0.00"), pValor); }

}  // namespace

// Builds both datasets and then wraps the event handlers of the advance's dataset. The wrappers
// capture the handlers present at this moment, so pDatos must have assigned its own before this
// runs; a handler assigned afterwards would replace the wrapper and drop the procedure's rules.
TdtmNmTramite::TdtmNmTramite(TdtmNmAntce* pDatos) : QObject(pDatos), FDatos(pDatos)
{
    using T = TdtmNmTramite;
    const FieldType Texto = FieldType::String, Corto = FieldType::SmallInt, Entero = FieldType::Integer,
                    Real = FieldType::Float, Fecha = FieldType::DateTime;

    QryNmAntde = new SClientDataSet(this, QStringLiteral("QryNmAntde"));
    QryNmAntde->SetProviderName(QStringLiteral("DtsPNmAntde"));
    QryNmAntde->SetSMainTable(QStringLiteral("NM_ANTDE"));
    // Finds the procedure by company and advance number. Seguir fills both parameters each time
    // before it opens the dataset.
    QryNmAntde->SQL().Assign(
        {QStringLiteral("SELECT ID_ANTI, COD_EMPR, RMT_ANTI, COD_DEST, REG_CESA, PAG_ANTI, NIT_FOND, NOM_FOND,"),
         QStringLiteral("       NOM_BENE, DOC_BENE, PAR_BENE, REF_BIEN, VAL_SOPO, EST_TRAM, MOT_TRAM, FEC_SOLI,"),
         QStringLiteral("       USU_SOLI, USU_APRO, FEC_APRO"), QStringLiteral("  FROM NM_ANTDE"),
         QStringLiteral(" WHERE COD_EMPR = :CODEMPR"), QStringLiteral("   AND RMT_ANTI = :RMTANTI")});
    QryNmAntde->Params().Add(QStringLiteral("CODEMPR"), Corto);
    QryNmAntde->Params().Add(QStringLiteral("RMTANTI"), Entero);
    const DefCampo campos[] = {
        {&T::QryNmAntdeID_ANTI, u"ID_ANTI", Entero, 0, u"Identidad del anticipo", pfInWhere | pfInKey},
        {&T::QryNmAntdeCOD_EMPR, u"COD_EMPR", Corto, 0, u"Empresa", pfInWhere},
        {&T::QryNmAntdeRMT_ANTI, u"RMT_ANTI", Entero, 0, u"Consecutivo Interno", pfInWhere},
        {&T::QryNmAntdeCOD_DEST, u"COD_DEST", Texto, 20, u"Destino", kDato},
        {&T::QryNmAntdeREG_CESA, u"REG_CESA", Texto, 1, u"Régimen de cesantías", kDato},
        {&T::QryNmAntdePAG_ANTI, u"PAG_ANTI", Texto, 1, u"Quién paga", kDato},
        {&T::QryNmAntdeNIT_FOND, u"NIT_FOND", Texto, 20, u"NIT del fondo", kDato},
        {&T::QryNmAntdeNOM_FOND, u"NOM_FOND", Texto, 80, u"Fondo de cesantías", kDato},
        {&T::QryNmAntdeNOM_BENE, u"NOM_BENE", Texto, 80, u"Beneficiario", kDato},
        {&T::QryNmAntdeDOC_BENE, u"DOC_BENE", Texto, 20, u"Documento del beneficiario", kDato},
        {&T::QryNmAntdePAR_BENE, u"PAR_BENE", Texto, 1, u"Parentesco", kDato},
        {&T::QryNmAntdeREF_BIEN, u"REF_BIEN", Texto, 200, u"Inmueble o programa", kDato},
        {&T::QryNmAntdeVAL_SOPO, u"VAL_SOPO", Real, 0, u"Valor soportado", kDato},
        {&T::QryNmAntdeEST_TRAM, u"EST_TRAM", Texto, 1, u"Estado del trámite", kDato},
        {&T::QryNmAntdeMOT_TRAM, u"MOT_TRAM", Texto, 400, u"Motivo", kDato},
        {&T::QryNmAntdeFEC_SOLI, u"FEC_SOLI", Fecha, 0, u"Fecha de solicitud", kDato},
        {&T::QryNmAntdeUSU_SOLI, u"USU_SOLI", Texto, 63, u"Registrado por", kDelServidor},
        {&T::QryNmAntdeUSU_APRO, u"USU_APRO", Texto, 63, u"Aprobado por", kDelServidor},
        {&T::QryNmAntdeFEC_APRO, u"FEC_APRO", Fecha, 0, u"Fecha de aprobación", kDelServidor},
    };
    // This loop has to run before the lines below it, which use the members it fills.
    for (const DefCampo& c : campos) {
        const QString columna = QString::fromUtf16(c.columna);
        auto* f = new SField(QryNmAntde, columna, c.tipo, c.ancho);
        f->setObjectName(QryNmAntde->objectName() + columna);
        f->SetDisplayLabel(QString::fromUtf16(c.etiqueta));
        f->SetProviderFlags(c.banderas);
        this->*c.miembro = f;
    }
    QryNmAntdeVAL_SOPO->SetDisplayFormat(QStringLiteral("#,##0.00"));
    QryNmAntdeVAL_SOPO->SetEditFormat(QStringLiteral("0.00"));
    // The state and its reason change only through CambiarEstado (the before-post rule holds it).
    for (SField* f : {QryNmAntdeID_ANTI, QryNmAntdeCOD_EMPR, QryNmAntdeRMT_ANTI, QryNmAntdeUSU_SOLI, QryNmAntdeUSU_APRO,
                      QryNmAntdeFEC_APRO})
        f->SetReadOnly(true);

    // These two events hold the rules on the record as a whole: whether it may be edited in its
    // state, and whether state and purpose may change. The field events further down judge one
    // value at a time.
    QryNmAntde->BeforeEdit = [this](SClientDataSet* d) { QryNmAntdeBeforeEdit(d); };
    QryNmAntde->BeforePost = [this](SClientDataSet* d) { QryNmAntdeBeforePost(d); };
    QryNmAntdeCOD_DEST->OnValidate = [this](SField* f) { QryNmAntdeCOD_DESTValidate(f); };
    QryNmAntdeCOD_DEST->OnChange = [this](SField* f) { QryNmAntdeCOD_DESTChange(f); };
    QryNmAntdeREG_CESA->OnChange = [this](SField* f) { QryNmAntdeREG_CESAChange(f); };
    QryNmAntdeFEC_SOLI->OnValidate = [this](SField* f) { QryNmAntdeFEC_SOLIValidate(f); };
    QryNmAntdeVAL_SOPO->OnValidate = [this](SField* f) { QryNmAntdeVAL_SOPOValidate(f); };
    QryNmAntdeNIT_FOND->OnValidate = [this](SField* f) { QryNmAntdeNIT_FONDValidate(f); };
    // Makes a validator for a field of one letter that must be among pValores. Null passes, and so
    // does a blank, because every string contains the empty one; MotivoNoAprobable is what demands
    // these fields, at approval. The texts are captured by value since the handler outlives this
    // constructor.
    const auto unaDe = [](SField* pCampo, const QString& pValores, const QString& pMensaje) {
        pCampo->OnValidate = [pValores, pMensaje](SField* f) {
            if (!f->IsNull() && !pValores.contains(f->AsString().trimmed()))
                throw Error(pMensaje, ErrorCode::Validation);
        };
    };
    unaDe(QryNmAntdeREG_CESA, QStringLiteral("TL"),
          QStringLiteral("El régimen de cesantías es T (tradicional) o L (Ley 50 de 1990)."));
    unaDe(QryNmAntdePAG_ANTI, QStringLiteral("EF"),
          QStringLiteral("Quién paga es E (el empleador) o F (el fondo de cesantías)."));
    unaDe(QryNmAntdePAR_BENE, QStringLiteral("TCHD"),
          QStringLiteral(
              "El parentesco es T (el trabajador), C (cónyuge o compañero permanente), H (hijo) o D (dependiente)."));

    QryNmAnsop = new SClientDataSet(this, QStringLiteral("QryNmAnsop"));
    QryNmAnsop->SetProviderName(QStringLiteral("DtsPNmAnsop"));
    QryNmAnsop->SetSMainTable(QStringLiteral("NM_ANSOP"));
    // The condition 1 = 0 brings the columns without any row. RecibirSoporte inserts through this
    // dataset, while reading goes through Consultar, so no stored content is loaded just to add a
    // document.
    QryNmAnsop->SQL().Assign(
        {QStringLiteral("SELECT ID_ANTI, NRO_SOPO, COD_EMPR, RMT_ANTI, COD_DEST, COD_REQU, FEC_DOCU, USU_RECI,"),
         QStringLiteral("       FEC_RECI, NOM_ARCH, TIP_ARCH, TAM_ARCH, SHA_ARCH, CON_ARCH"),
         QStringLiteral("  FROM NM_ANSOP"), QStringLiteral(" WHERE 1 = 0")});
    const struct {
        const char16_t* columna;
        FieldType tipo;
        int ancho;
        bool clave;
    } soporte[] = {
        {u"ID_ANTI", Entero, 0, true},   {u"NRO_SOPO", Entero, 0, true}, {u"COD_EMPR", Corto, 0, false},
        {u"RMT_ANTI", Entero, 0, false}, {u"COD_DEST", Texto, 20, false}, {u"COD_REQU", Texto, 20, false},
        {u"FEC_DOCU", Fecha, 0, false},  {u"USU_RECI", Texto, 63, false}, {u"FEC_RECI", Fecha, 0, false},
        {u"NOM_ARCH", Texto, 255, false}, {u"TIP_ARCH", Texto, 4, false}, {u"TAM_ARCH", Entero, 0, false},
        {u"SHA_ARCH", Texto, 64, false}, {u"CON_ARCH", Texto, 0, false},
    };
    for (const auto& c : soporte) {
        auto* f = new SField(QryNmAnsop, QString::fromUtf16(c.columna), c.tipo, c.ancho);
        f->setObjectName(QryNmAnsop->objectName() + f->FieldName());
        // Here the key columns are also marked for update, because the insert has to send them:
        // the advance's identity and the number drawn before the post.
        f->SetProviderFlags(c.clave ? pfInUpdate | pfInWhere | pfInKey : pfInUpdate);
    }
    QryNmAnsop->BeforePost = [this](SClientDataSet* d) { QryNmAnsopBeforePost(d); };
    // Another clerk added a document to the same advance at the same moment: its number is drawn again.
    QryNmAnsop->OnPostError = [](SClientDataSet* d, const Error& e) {
        // Only a duplicate key is retried, and only while PostAttempt is below 5; any other error
        // fails at once and reaches the catch in RecibirSoporte.
        return e.Code() == ErrorCode::DuplicateKey && d->PostAttempt() < 5 ? DataAction::Retry : DataAction::Fail;
    };

    // Around the advance's own handlers: the checks of the procedure come first, following after.
    SClientDataSet* anticipos = FDatos->QryNmAntce;
    // Wraps a handler so that the procedure's rule runs first. A rule refuses by throwing, and
    // then the advance's own handler does not run.
    const auto antes = [this](SClientDataSet::Handler pPropio, void (TdtmNmTramite::*pRegla)(SClientDataSet*)) {
        return [this, pPropio, pRegla](SClientDataSet* d) {
            (this->*pRegla)(d);
            // The advance may have had no handler for the event, and calling an empty one would
            // throw.
            if (pPropio) pPropio(d);
        };
    };
    // The reverse order, for following: the advance's own handler finishes before the procedure is
    // loaded for the row arrived at.
    const auto despues = [this](SClientDataSet::Handler pPropio, void (TdtmNmTramite::*pRegla)(SClientDataSet*)) {
        return [this, pPropio, pRegla](SClientDataSet* d) {
            if (pPropio) pPropio(d);
            (this->*pRegla)(d);
        };
    };
    // The handler on the right is read before the assignment, so the new one holds the former one
    // inside. Running these lines twice would apply each rule twice.
    anticipos->BeforePost = antes(anticipos->BeforePost, &T::AntesDeGrabarAnticipo);
    anticipos->BeforeDelete = antes(anticipos->BeforeDelete, &T::AntesDeEliminarAnticipo);
    anticipos->AfterScroll = despues(anticipos->AfterScroll, &T::AlMoverAnticipo);
    // A new advance has its procedure once saved (the server made it).
    connect(anticipos, &SClientDataSet::posted, this, [this] { AlMoverAnticipo(FDatos->QryNmAntce); });
}

TdtmNmTramite::~TdtmNmTramite() = default;

// Both datasets must get the same connection: Servidor takes it from QryNmAntde alone, also for
// the queries about documents.
void TdtmNmTramite::SetRemoteServer(SDCOMConnection* connection)
{
    QryNmAntde->SetRemoteServer(connection);
    QryNmAnsop->SetRemoteServer(connection);
}

// Throws when no connection was set, so Consultar and the other callers need no check of their own
// for that case.
IAppServer* TdtmNmTramite::Servidor() const
{
    SDCOMConnection* connection = QryNmAntde->RemoteServer();
    if (!connection) throw Error(QStringLiteral("El trámite de los anticipos no tiene conexión con el servidor."));
    return connection->AppServer();
}

// The one way to the server for reads outside the two datasets. The callers give the values in the
// order in which the parameters appear in the SQL, as in :I, :N, :E for a document's content; keep
// that order when changing a query.
ResultSet TdtmNmTramite::Consultar(const QString& pStSql, const QVariantList& pValores)
{
    return Servidor()->Open(QStringLiteral("DtsPTramite"), ParsedSql(pStSql), pValores);
}

// ---------------------------------------------------------------- following the current advance

void TdtmNmTramite::SetSiguiendo(bool pBoSeguir)
{
    // Setting the same value again does nothing, so it causes no reload. Turning it on loads the
    // current advance at once; turning it off leaves the dataset as it is and just stops reacting
    // to moves.
    if (pBoSeguir == FSiguiendo) return;
    FSiguiendo = pBoSeguir;
    if (FSiguiendo) Seguir();
}

void TdtmNmTramite::Seguir()
{
    // Saving comes first because it can fail: the exception then leaves the old procedure open
    // with its edit, before anything is closed or any parameter changes.
    SClientDataSet* anticipos = FDatos->QryNmAntce;
    // A pending edit is saved, never dropped by a move.
    if (QryNmAntde->Active()) QryNmAntde->CheckBrowseMode();
    QryNmAntde->Close();
    // An advance still being inserted has no stored procedure to look for, so the dataset stays
    // closed and HayTramite gives false.
    if (anticipos->Active() && !anticipos->IsEmpty() && anticipos->State() != DataSetState::Insert) {
        QryNmAntde->ParamByName(QStringLiteral("CODEMPR")).SetAsInteger(Empresa());
        QryNmAntde->ParamByName(QStringLiteral("RMTANTI")).SetAsInteger(FDatos->QryNmAntceRMT_ANTI->AsInteger());
        QryNmAntde->Open();
    }
    emit cambiado();
}

// The condition that Estado, Anticipo and IdAnticipo share: without a procedure they return a null
// character or 0 instead of reading fields of a closed or empty dataset.
bool TdtmNmTramite::HayTramite() const { return QryNmAntde->Active() && !QryNmAntde->IsEmpty(); }

QChar TdtmNmTramite::Estado() const
{
    const QString estado = HayTramite() ? QryNmAntdeEST_TRAM->AsString() : QString();
    // An empty text has no first character to take, hence the test before at(0).
    return estado.isEmpty() ? QChar() : estado.at(0);
}

int TdtmNmTramite::Anticipo() const { return HayTramite() ? QryNmAntdeRMT_ANTI->AsInteger() : 0; }
int TdtmNmTramite::IdAnticipo() const { return HayTramite() ? QryNmAntdeID_ANTI->AsInteger() : 0; }

// Reads the mark on the advance and not on the procedure, so it answers for the advance that is
// current in its own dataset.
bool TdtmNmTramite::Procesado() const
{
    SClientDataSet* anticipos = FDatos->QryNmAntce;
    return anticipos->Active() && !anticipos->IsEmpty() && FDatos->QryNmAntcePRO_CESA->AsString() == QLatin1String("S");
}

// Gives the name without an article, as the messages put "El" or "del" before it. The number comes
// from the procedure when one is loaded and otherwise from the current advance, which serves the
// messages that ask to save it first.
QString TdtmNmTramite::Nombre() const
{
    const int numero = HayTramite() ? Anticipo() : FDatos->QryNmAntceRMT_ANTI->AsInteger();
    return QString::fromUtf16(u"anticipo N.º %1").arg(numero);
}

// Called after each scroll and each successful post of the advance's dataset. With following
// turned off it does nothing.
void TdtmNmTramite::AlMoverAnticipo(SClientDataSet*)
{
    if (!FSiguiendo) return;
    // The same advance read again (a refresh of the list) keeps the edit in course.
    if (IsEditing(QryNmAntde->State()) && FDatos->QryNmAntce->State() != DataSetState::Insert
        && QryNmAntdeRMT_ANTI->AsInteger() == FDatos->QryNmAntceRMT_ANTI->AsInteger())
        return;
    Seguir();
}

// Asks the database and not QryNmAntde, which may be closed or on another advance when following
// is off. Three answers are possible: nullopt when there is no procedure, a null character when
// its state is empty, and otherwise the state's letter.
std::optional<QChar> TdtmNmTramite::EstadoGuardado(int pInAnticipo)
{
    const ResultSet r = Consultar(QStringLiteral("SELECT EST_TRAM FROM NM_ANTDE WHERE COD_EMPR = :E AND RMT_ANTI = :R"),
                                  {Empresa(), pInAnticipo});
    if (r.rows.isEmpty()) return std::nullopt;
    const QString estado = r.rows.first().value(0).toString();
    return estado.isEmpty() ? QChar() : estado.at(0);
}

// ---------------------------------------------------------------- the advance's own events

void TdtmNmTramite::AntesDeGrabarAnticipo(SClientDataSet* DataSet)
{
    // Insertions pass: the procedure does not exist until the advance is saved.
    if (DataSet->State() != DataSetState::Edit) return;
    TdtmNmAntce* d = FDatos;
    const int numero = d->QryNmAntceRMT_ANTI->AsInteger();
    const std::optional<QChar> estado = EstadoGuardado(numero);
    // Without a procedure, or while it is still requested or verified, the advance can be edited
    // freely. From approval on, the three fields compared below are held fixed.
    if (!estado || *estado == kSolicitado || *estado == kVerificado) return;
    QStringList cambiados;
    for (SField* f : {d->QryNmAntceVAL_ANTI, d->QryNmAntceCOD_EMPL, d->QryNmAntceNRO_CONT}) {
        const QVariant antes = f->OldValue(), ahora = f->Value();
        // Amounts are compared as numbers, and null differs from 0. The rest is compared as
        // trimmed text, so "123 " equals "123" and null equals blank; padding added by the
        // database does not count as a change.
        const bool igual = f->DataType() == FieldType::Float
            ? antes.isValid() == ahora.isValid() && antes.toDouble() == ahora.toDouble()
            : antes.toString().trimmed() == ahora.toString().trimmed();
        if (!igual) cambiados << f->DisplayLabel();
    }
    // Other fields of the advance can still be saved in any state; just these three were part of
    // what was approved.
    if (cambiados.isEmpty()) return;
    const QString cual = QString::fromUtf16(u"anticipo N.º %1").arg(numero);
    if (*estado == kAprobado || *estado == kEntregado)
        throw Error(QString::fromUtf16(
                        u"El %1 está %2: su valor, empleado y contrato ya no cambian (%3). Anúlelo en la pestaña "
                        u"Trámite para corregirlo.")
                        .arg(cual, NombreEstado(*estado), cambiados.join(QStringLiteral(", "))));
    throw Error(
        QString::fromUtf16(u"El %1 está %2: su trámite terminó y su valor, empleado y contrato ya no cambian (%3). "
                           u"Registre un anticipo nuevo.")
            .arg(cual, NombreEstado(*estado), cambiados.join(QStringLiteral(", "))));
}

// Deletion is allowed for an advance without a procedure, or with one that is still requested and
// has no documents. State and count come from the database in a single query, so they do not
// depend on what is loaded here.
void TdtmNmTramite::AntesDeEliminarAnticipo(SClientDataSet*)
{
    const int numero = FDatos->QryNmAntceRMT_ANTI->AsInteger();
    const ResultSet r =
        Consultar(QStringLiteral("SELECT D.EST_TRAM, (SELECT COUNT(*) FROM NM_ANSOP S WHERE S.ID_ANTI = D.ID_ANTI)"
                                 "  FROM NM_ANTDE D WHERE D.COD_EMPR = :E AND D.RMT_ANTI = :R"),
                  {Empresa(), numero});
    if (r.rows.isEmpty()) return;
    const QString estado = r.rows.first().value(0).toString();
    const QString cual = QString::fromUtf16(u"anticipo N.º %1").arg(numero);
    // The documents are checked before the state, so an advance that is still requested is also
    // kept once it has received one.
    if (r.rows.first().value(1).toLongLong() > 0)
        throw Error(QString::fromUtf16(u"El %1 tiene soportes recibidos: no se elimina, anúlelo en la pestaña Trámite.")
                        .arg(cual));
    if (estado != QLatin1String("S"))
        throw Error(QString::fromUtf16(u"El trámite del %1 está %2: no se elimina, anúlelo en la pestaña Trámite.")
                        .arg(cual, NombreEstado(estado.isEmpty() ? QChar() : estado.at(0))));
    // The procedure being edited goes with its advance.
    if (QryNmAntde->Active()) QryNmAntde->Cancel();
}

// ---------------------------------------------------------------- the rules of the procedure's data

void TdtmNmTramite::QryNmAntdeBeforeEdit(SClientDataSet*)
{
    // CambiarEstado sets this flag around its own edit. Without the exception, the move from
    // approved to delivered would be refused below, since an approved procedure admits no ordinary
    // edit.
    if (FCambiando) return;
    // The payroll's mark is tested before the state, so a processed advance is closed to edits
    // whatever its state says.
    if (Procesado())
        throw Error(QString::fromUtf16(u"El %1 ya fue procesado por la nómina: su trámite no cambia.").arg(Nombre()));
    const QChar estado = Estado();
    if (estado == kAprobado || estado == kEntregado)
        throw Error(QString::fromUtf16(u"El %1 está %2: sus datos de trámite ya no cambian. Anúlelo para corregirlos.")
                        .arg(Nombre(), NombreEstado(estado)));
    if (estado == kRechazado || estado == kAnulado)
        throw Error(QString::fromUtf16(u"El %1 está %2: su trámite terminó. Registre un anticipo nuevo.")
                        .arg(Nombre(), NombreEstado(estado)));
}

void TdtmNmTramite::QryNmAntdeBeforePost(SClientDataSet*)
{
    if (FCambiando) return;
    // Compares with the value as loaded, so a state written into the field by any route other than
    // CambiarEstado stops the save.
    if (QryNmAntdeEST_TRAM->AsString() != QryNmAntdeEST_TRAM->OldValue().toString())
        throw Error(QString::fromUtf16(u"El estado del trámite del %1 cambia solo con sus botones.").arg(Nombre()));
    const QString antes = QryNmAntdeCOD_DEST->OldValue().toString().trimmed();
    // Estado reads the field's current value, which the check above has just shown to equal the
    // stored one. The purpose is fixed from verification because the documents were checked
    // against the requirements of that purpose.
    if (Estado() == kVerificado && QryNmAntdeCOD_DEST->AsString().trimmed() != antes)
        throw Error(
            QString::fromUtf16(u"El %1 tiene sus soportes verificados para su destino: el destino ya no cambia. "
                               u"Anúlelo para tramitar otro destino.")
                .arg(Nombre()));
}

void TdtmNmTramite::QryNmAntdeCOD_DESTValidate(SField* Sender)
{
    // A blank is accepted here so that the procedure can be saved before its purpose is known;
    // receiving documents, verifying and approving do demand it.
    if (Sender->IsNull() || Sender->AsString().trimmed().isEmpty()) return;
    if (!Destino(Sender->AsString().trimmed()))
        throw Error(QString::fromUtf16(u"El destino «%1» no está en el catálogo de destinos de los anticipos.")
                        .arg(Sender->AsString().trimmed()),
                    ErrorCode::Validation);
}

// Runs after the value was accepted and fills in who pays when the catalogue fixes it. The letter
// A leaves the field as it was, and so does a code that is not found.
void TdtmNmTramite::QryNmAntdeCOD_DESTChange(SField* Sender)
{
    if (Sender->IsNull()) return;
    const std::optional<DestinoAnticipo> destino = Destino(Sender->AsString().trimmed());
    // A purpose only one of them may pay leaves no choice.
    if (destino && destino->paga != u'A') QryNmAntdePAG_ANTI->SetAsString(QString(destino->paga));
}

void TdtmNmTramite::QryNmAntdeREG_CESAChange(SField* Sender)
{
    // Who pays follows from the regime: the employer holds the traditional regime's severance, the
    // fund the one of Ley 50.
    if (Sender->AsString() == QLatin1String("T")) QryNmAntdePAG_ANTI->SetAsString(QStringLiteral("E"));
    else if (Sender->AsString() == QLatin1String("L")) QryNmAntdePAG_ANTI->SetAsString(QStringLiteral("F"));
}

void TdtmNmTramite::QryNmAntdeFEC_SOLIValidate(SField* Sender)
{
    // A request cannot be without its date, unlike the fields that may wait until approval.
    // Today's date is accepted.
    if (Sender->IsNull()) throw Error(QStringLiteral("Indique la fecha de la solicitud."), ErrorCode::Validation);
    const QDate fecha = Sender->AsDateTime().date();
    if (fecha > Hoy())
        throw Error(QStringLiteral("La fecha de la solicitud (%1) no puede ser posterior a hoy.")
                        .arg(fecha.toString(FormatSettings().ShortDateFormat)),
                    ErrorCode::Validation);
}

void TdtmNmTramite::QryNmAntdeVAL_SOPOValidate(SField* Sender)
{
    // Null and 0 can be saved while the documents are being gathered; approval asks for an amount
    // above 0.
    if (!Sender->IsNull() && Sender->AsFloat() < 0)
        throw Error(QStringLiteral("El valor soportado no puede ser negativo."), ErrorCode::Validation);
}

void TdtmNmTramite::QryNmAntdeNIT_FONDValidate(SField* Sender)
{
    // From 5 to 15 digits, optionally followed by a hyphen and one digit: "12345-6" passes, while
    // "1234" and "12.345-6" do not. The form is checked, not whether the last digit is the right
    // one. Being static, the expression is built once.
    static const QRegularExpression nit(QStringLiteral("^[0-9]{5,15}(-[0-9])?$"));
    const QString texto = Sender->AsString().trimmed();
    if (!texto.isEmpty() && !nit.match(texto).hasMatch())
        throw Error(
            QStringLiteral(
                "El NIT del fondo lleva solo dígitos y, si acaso, el de verificación tras un guion (800227940-6)."),
            ErrorCode::Validation);
}

// ---------------------------------------------------------------- the catalogue and the company's rules

QList<DestinoAnticipo> TdtmNmTramite::Destinos()
{
    QList<DestinoAnticipo> destinos;
    // The catalogue is read from the server at each call and nothing is kept, so a change in it
    // takes effect at once, at the cost of one query per lookup.
    const ResultSet r = Consultar(QStringLiteral(
        "SELECT COD_DEST, NOM_DEST, GRU_DEST, NOR_DEST, PAG_DEST, PAR_DEST FROM NM_DESTI ORDER BY ORD_DEST, COD_DEST"));
    for (const QVariantList& fila : r.rows) {
        DestinoAnticipo d;
        d.codigo = fila.value(0).toString().trimmed();
        d.nombre = fila.value(1).toString().trimmed();
        d.grupo = Letra(fila.value(2));
        d.norma = fila.value(3).toString().trimmed();
        d.paga = Letra(fila.value(4));
        // One letter for each kinship that the purpose admits; MotivoNoAprobable searches it as a
        // set and ListaParentescos spells it out.
        d.parentescos = fila.value(5).toString().trimmed();
        destinos << d;
    }
    return destinos;
}

// The comparison is exact, including case, and the catalogue's codes come trimmed, so callers trim
// theirs before asking.
std::optional<DestinoAnticipo> TdtmNmTramite::Destino(const QString& pStCodigo)
{
    for (const DestinoAnticipo& d : Destinos())
        if (d.codigo == pStCodigo) return d;
    return std::nullopt;
}

// Gives the requirements in the catalogue's order, which is also the order in which missing
// documents are named. An unknown purpose gives an empty list and no error.
QList<RequisitoAnticipo> TdtmNmTramite::Requisitos(const QString& pStDestino)
{
    QList<RequisitoAnticipo> requisitos;
    const ResultSet r =
        Consultar(QStringLiteral("SELECT COD_REQU, NOM_REQU, ART_REQU, OBL_REQU, VIG_DIAS, PAR_REQU FROM NM_DREQU "
                                 "WHERE COD_DEST = :D ORDER BY ORD_REQU, COD_REQU"),
                  {pStDestino});
    for (const QVariantList& fila : r.rows) {
        RequisitoAnticipo q;
        q.codigo = fila.value(0).toString().trimmed();
        q.nombre = fila.value(1).toString().trimmed();
        q.articulo = fila.value(2).toString().trimmed();
        q.obligatorio = fila.value(3).toString() == QLatin1String("S");
        // A null term becomes 0, the value that EstadoSoportes and RecibirSoporte read as no
        // expiry.
        q.vigenciaDias = fila.value(4).isValid() ? fila.value(4).toInt() : 0;
        q.soloFamiliar = fila.value(5).toString() == QLatin1String("F");
        requisitos << q;
    }
    return requisitos;
}

// A company without a row keeps the defaults that ReglasTramite declares.
ReglasTramite TdtmNmTramite::Reglas()
{
    ReglasTramite reglas;
    const ResultSet r =
        Consultar(QStringLiteral("SELECT APR_DIST, ANT_CAUS FROM NM_PATRA WHERE COD_EMPR = :E"), {Empresa()});
    if (!r.rows.isEmpty()) {
        // The two rules lean opposite ways when their column is null or holds something
        // unexpected: a different approver is required unless it says N, and the employer does not
        // pay under Ley 50 unless it says S.
        reglas.aprobadorDistinto = r.rows.first().value(0).toString() != QLatin1String("N");
        reglas.empleadorPagaLey50 = r.rows.first().value(1).toString() == QLatin1String("S");
    }
    return reglas;
}

// ---------------------------------------------------------------- moves between states

QString TdtmNmTramite::NoPrevista(QChar pDestino) const
{
    // Words the refusal of a move that TransicionPrevista has already rejected; it does not decide
    // anything itself. The finished states go first, because for them no earlier step would help.
    const QChar desde = Estado();
    if (desde == kRechazado || desde == kAnulado || desde == kEntregado)
        return QString::fromUtf16(u"El %1 está %2: su trámite terminó y no pasa a %3.")
            .arg(Nombre(), NombreEstado(desde), NombreEstado(pDestino));
    if (pDestino == kVerificado || pDestino == kAprobado || pDestino == kEntregado) {
        // The state that the refused move needs to start from. Going from requested to approved,
        // the message says that approval comes only from "Soportes verificados".
        const QChar previo = pDestino == kVerificado ? QChar(kSolicitado)
            : pDestino == kAprobado                  ? QChar(kVerificado)
                                                     : QChar(kAprobado);
        return QString::fromUtf16(u"El %1 está %2: pasa a %3 solo desde %4.")
            .arg(Nombre(), NombreEstado(desde), NombreEstado(pDestino), NombreEstado(previo));
    }
    return QString::fromUtf16(u"El %1 está %2: no pasa a %3.")
        .arg(Nombre(), NombreEstado(desde), NombreEstado(pDestino));
}

// Returns an empty text when nothing is missing. pStCampo must not be null, as it is written
// without a test; MotivoNoPermitido guarantees that by lending a variable of its own.
QString TdtmNmTramite::FaltanSoportes(QDate pHoy, QString* pStCampo)
{
    if (QryNmAntdeCOD_DEST->AsString().trimmed().isEmpty()) {
        *pStCampo = QStringLiteral("COD_DEST");
        return QString::fromUtf16(u"Elija el destino del %1 antes de verificar sus soportes.").arg(Nombre());
    }
    QStringList faltan;
    for (const EstadoRequisito& e : EstadoSoportes(pHoy)) {
        // Three cases do not block: a document not asked for this beneficiary, an optional one,
        // and one received and still valid.
        if (!e.exigido || !e.requisito.obligatorio || e.vigente) continue;
        // An expired document is told apart from one never received. With 45 days and a term of
        // 30, the name is followed by "(vencido: 45 días de expedido, se aceptan hasta 30)".
        faltan << (e.ultimo ? e.requisito.nombre
                           + QStringLiteral(" (vencido: %1 días de expedido, se aceptan hasta %2)")
                                 .arg(e.diasExpedido)
                                 .arg(e.requisito.vigenciaDias)
                            : e.requisito.nombre);
    }
    if (faltan.isEmpty()) return QString();
    *pStCampo = QStringLiteral("SOPORTES");
    return QString::fromUtf16(u"Faltan soportes obligatorios para el anticipo N.º %1: %2.")
        .arg(Anticipo())
        .arg(faltan.join(QStringLiteral(", ")));
}

// Returns the first obstacle to approval, or an empty text. The order matters: missing data is
// ruled out first, so that the later checks can compare kinship, amounts, regime and payer without
// meeting blanks.
QString TdtmNmTramite::MotivoNoAprobable(QDate pHoy, QString* pStCampo)
{
    // The documents are checked again although the procedure was verified, because one may have
    // expired between the two moves.
    const QString faltan = FaltanSoportes(pHoy, pStCampo);
    if (!faltan.isEmpty()) return faltan;
    // The refusal, and the field the clerk corrects.
    const auto en = [pStCampo](SField* pCampo, const QString& pMensaje) {
        *pStCampo = pCampo ? pCampo->FieldName() : QString();
        return pMensaje;
    };
    const std::optional<DestinoAnticipo> destino = Destino(QryNmAntdeCOD_DEST->AsString().trimmed());
    if (!destino) return en(QryNmAntdeCOD_DEST, QString::fromUtf16(u"Elija el destino del %1.").arg(Nombre()));
    const auto vacio = [](SField* f) { return f->AsString().trimmed().isEmpty(); };
    if (QryNmAntdeVAL_SOPO->IsNull() || QryNmAntdeVAL_SOPO->AsFloat() <= 0)
        return en(QryNmAntdeVAL_SOPO,
                  QString::fromUtf16(u"Registre el valor que soportan los documentos del %1.").arg(Nombre()));
    for (SField* f : {QryNmAntdeNOM_BENE, QryNmAntdeDOC_BENE, QryNmAntdePAR_BENE})
        if (vacio(f))
            return en(
                f,
                QString::fromUtf16(u"Registre el beneficiario del %1: nombre, documento y parentesco.").arg(Nombre()));
    // One field serves two kinds of purpose: the institution, programme and period for education,
    // and the property's registration for the rest. Just the message differs; the content is not
    // examined.
    if (vacio(QryNmAntdeREF_BIEN))
        return en(QryNmAntdeREF_BIEN,
                  destino->EsEducacion()
                      ? QString::fromUtf16(u"Registre el NIT de la institución, el programa y el periodo del %1.")
                            .arg(Nombre())
                      : QString::fromUtf16(u"Registre la matrícula inmobiliaria del inmueble del %1.").arg(Nombre()));
    if (vacio(QryNmAntdeREG_CESA))
        return en(QryNmAntdeREG_CESA, QString::fromUtf16(u"Registre el régimen de cesantías del %1.").arg(Nombre()));
    if (vacio(QryNmAntdePAG_ANTI))
        return en(QryNmAntdePAG_ANTI, QString::fromUtf16(u"Registre quién paga el %1.").arg(Nombre()));
    // Taking the first character relies on the loop above, which has already refused a blank
    // kinship.
    const QChar parentesco = QryNmAntdePAR_BENE->AsString().at(0);
    if (!destino->parentescos.contains(parentesco))
        return en(QryNmAntdePAR_BENE,
                  QString::fromUtf16(u"El destino «%1» es para %2; el beneficiario del %3 es %4.")
                      .arg(destino->nombre, ListaParentescos(destino->parentescos), Nombre(), QuienEs(parentesco)));
    const double valor = FDatos->QryNmAntceVAL_ANTI->AsFloat(), soportado = QryNmAntdeVAL_SOPO->AsFloat();
    // Equal amounts pass: 5,000,000 requested against 5,000,000 supported is accepted, and
    // 5,000,001 is refused. The amount requested comes from the advance itself, not from the
    // procedure.
    if (valor > soportado)
        return en(QryNmAntdeVAL_SOPO,
                  QStringLiteral(
                      "El valor del anticipo (%1) supera el valor soportado (%2); solo puede anticiparse lo requerido.")
                      .arg(Monto(valor), Monto(soportado)));
    // The payer is not blank at this point and its validator admits E or F, so a false value here
    // means the fund.
    const bool empleador = QryNmAntdePAG_ANTI->AsString() == QLatin1String("E");
    if (destino->EsEducacion() && empleador)
        return en(QryNmAntdePAG_ANTI,
                  QString::fromUtf16(
                      u"Los anticipos para educación los paga el fondo de cesantías: genere la carta al fondo."));
    // This check and the next are the two sides of a purpose with a fixed payer; one marked A
    // passes both and is left to the regime.
    if (destino->paga == u'F' && empleador)
        return en(QryNmAntdePAG_ANTI,
                  QString::fromUtf16(
                      u"El destino «%1» lo paga el fondo de cesantías: elija «Fondo de cesantías» en quién paga el %2.")
                      .arg(destino->nombre, Nombre()));
    if (destino->paga == u'E' && !empleador)
        return en(QryNmAntdePAG_ANTI,
                  QString::fromUtf16(u"El destino «%1» lo paga el empleador: elija «Empleador» en quién paga el %2.")
                      .arg(destino->nombre, Nombre()));
    const QString regimen = QryNmAntdeREG_CESA->AsString();
    if (regimen == QLatin1String("T") && !empleador)
        return en(QryNmAntdePAG_ANTI,
                  QString::fromUtf16(
                      u"El %1 es del régimen tradicional: sus cesantías las tiene el empleador, que lo aprueba y lo "
                      u"paga; elija «Empleador» en quién paga.")
                      .arg(Nombre()));
    // The company's rules are queried just when the regime is L and the employer pays, since the
    // conditions before the call are evaluated first.
    if (regimen == QLatin1String("L") && empleador && !Reglas().empleadorPagaLey50)
        return en(QryNmAntdePAG_ANTI,
                  QString::fromUtf16(
                      u"El %1 es del régimen de la Ley 50: lo paga el fondo de cesantías con la carta de la empresa, "
                      u"que no anticipa ella misma las cesantías del año en curso.")
                      .arg(Nombre()));
    // The fund's details are required when the fund pays; with the employer as payer they may stay
    // blank.
    for (SField* f : {QryNmAntdeNIT_FOND, QryNmAntdeNOM_FOND})
        if (!empleador && vacio(f))
            return en(f,
                      QString::fromUtf16(u"Registre el NIT y el nombre del fondo de cesantías que paga el %1.")
                          .arg(Nombre()));
    const QString registro = QryNmAntdeUSU_SOLI->AsString().trimmed();
    // Compares the user who registered the request with the one connected, ignoring case and outer
    // spaces, so "CAJA1" and "caja1 " are the same user.
    if (Reglas().aprobadorDistinto && registro.compare(Servidor()->UserCode().trimmed(), Qt::CaseInsensitive) == 0)
        return en(nullptr,
                  QString::fromUtf16(u"El %1 lo registró %2: debe aprobarlo otro usuario.").arg(Nombre(), registro));
    return QString();
}

// Tells why a move is not possible, or returns an empty text when it is, without changing any
// data. CambiarEstado asks it again before acting, so an answer obtained earlier is not relied
// upon.
QString TdtmNmTramite::MotivoNoPermitido(QChar pDestino, QDate pHoy, QString* pStCampo)
{
    QString campo;
    // The caller may leave out the field name; the local variable then takes its place, so the
    // methods called below can write to it freely. It is cleared first so that no name from an
    // earlier call remains.
    QString* destinoCampo = pStCampo ? pStCampo : &campo;
    destinoCampo->clear();
    if (!HayTramite()) return QStringLiteral("Grabe el anticipo para iniciar su trámite.");
    if (Procesado())
        return QString::fromUtf16(u"El %1 ya fue procesado por la nómina: su trámite no cambia.").arg(Nombre());
    if (!TransicionPrevista(Estado(), pDestino)) return NoPrevista(pDestino);
    // An amount still being typed in the advance would enter the comparison made for approval and
    // could later be cancelled, so the advance has to be saved or restored first.
    if (IsEditing(FDatos->QryNmAntce->State()))
        return QString::fromUtf16(u"Grabe o cancele los cambios del %1 antes de mover su trámite.").arg(Nombre());
    if (pDestino == kVerificado) return FaltanSoportes(pHoy, destinoCampo);
    if (pDestino == kAprobado) return MotivoNoAprobable(pHoy, destinoCampo);
    // Delivering, rejecting and annulling need no further data from the procedure. The reason that
    // the last two require is checked in CambiarEstado, which receives it.
    return QString();
}

// Carries out a move: checks it, writes the state and its reason in one save, and reads the row
// back. Each refusal is thrown before the edit starts.
void TdtmNmTramite::CambiarEstado(QChar pDestino, const QString& pMotivo, QDate pHoy)
{
    const QString no = MotivoNoPermitido(pDestino, pHoy);
    if (!no.isEmpty()) throw Error(no);
    const bool conMotivo = pDestino == kRechazado || pDestino == kAnulado;
    const QString motivo = pMotivo.trimmed();
    if (conMotivo && motivo.isEmpty())
        throw Error(QString::fromUtf16(u"Indique el motivo para %1 el %2.")
                        .arg(pDestino == kRechazado ? QStringLiteral("rechazar") : QStringLiteral("anular"), Nombre()));
    // Lowers the flag on leaving the block, also through an exception. If it stayed raised, the
    // before-edit and before-post rules would be skipped for every later edit by the clerk.
    struct Cambiando {
        bool& bandera;
        explicit Cambiando(bool& b) : bandera(b) { bandera = true; }
        ~Cambiando() { bandera = false; }
    };
    {
        const Cambiando guarda(FCambiando);
        // The flag must already be raised here, because entering the edit fires the rule that
        // refuses changes to an approved procedure.
        QryNmAntde->Edit();
        const QVariant estadoAntes = QryNmAntdeEST_TRAM->Value(), motivoAntes = QryNmAntdeMOT_TRAM->Value();
        try {
            QryNmAntdeEST_TRAM->SetAsString(QString(pDestino));
            // A move forward leaves the reason null, so the field holds text just for a rejection
            // or an annulment.
            QryNmAntdeMOT_TRAM->SetValue(conMotivo ? QVariant(motivo) : QVariant());
            QryNmAntde->Post();
        } catch (...) {
            // What the clerk typed stays; the move did not happen.
            if (IsEditing(QryNmAntde->State())) {
                // Restoring both values matters because the edit is still open: with the new state
                // left in the field, the clerk's next ordinary save would be refused by the
                // before-post rule.
                QryNmAntdeEST_TRAM->SetValue(estadoAntes);
                QryNmAntdeMOT_TRAM->SetValue(motivoAntes);
            }
            throw;
        }
    }
    // What the server wrote (who approved, when) is read back.
    QryNmAntde->Refresh();
    emit cambiado();
}
