// The record model of the data module: its datasets, their statements, parameters and fields, the
// handlers bound to them, and what every rule needs of the main form and the server.
#include "DNmAntce.h"
#include "DNmAntce_Tramite.h"
#include "Error.h"
#include "Globals.h"
#include "SessionCompanies.h"
#include <cfenv>
#include <cmath>
#include <initializer_list>

using namespace zentra;

// Builds the datasets with their statements, parameters and typed fields from tables of
// definitions, and then binds the event handlers that carry the rules. The order matters: fields
// exist before handlers are hung on them, and the handlers exist before Tramite is built around
// them. No dataset can reach the server until SetMainForm hands out the connection. From then on
// QryTemporal's connection stands for the whole module: Servidor, PreguntandoAntes and
// PreguntarAntes read it there, and EjecutarTemporal runs whatever statement QryTemporal holds at
// that moment.
TdtmNmAntce* dtmNmAntce = nullptr;

namespace {

// CrearCampos turns each value into a field kind, provider flags and, for the two amount values,
// display formats. A new value has to be handled there, otherwise it falls through to a plain
// stored field.
enum class Clase {
    Dato,            // stored, in update and in where
    Clave,           // stored, also in key
    Monto,           // stored amount: "#,##0.00" shown, "0.00" edited
    // Filled in by the dataset's OnCalcFields handler, with no provider flags, so it takes no part
    // in updates.
    Calculado,
    MontoCalculado,
    Busqueda,        // lookup field
};

// One row of a field table. The member pointer tells CrearCampos which of the module's field
// pointers receives the new field, so a column and its C++ name are tied together in one place.
struct DefCampo {
    SField* TdtmNmAntce::*miembro;
    const char16_t* columna;
    FieldType tipo;
    int ancho;
    const char16_t* etiqueta;  // null: the column's name
    Clase clase = Clase::Dato;
};

// Without a main table the dataset serves only for reading or for running statements, as the name
// look-ups and the scratch datasets do. The audit fields are turned off here, while
// QryNmAntceNewRecord sets the ACT_ columns of an advance itself.
SClientDataSet* NuevoDataSet(QObject* pOwner, const QString& pStNombre, const QString& pStProvider,
                             const QString& pStTabla = QString())
{
    auto* ds = new SClientDataSet(pOwner, pStNombre);
    ds->SetProviderName(pStProvider);
    ds->SetSMainTable(pStTabla);
    ds->SetSAuditFields(false);
    ds->SetCompany(0);
    return ds;
}

// Creates the fields in the order of the list and names each one after its dataset and column. For
// example, COD_EMPR of QryNmAntce as Clave becomes a Data field named QryNmAntceCOD_EMPR with the
// update, where and key flags, while DtfSaldo as MontoCalculado becomes a Calculated field with
// flags 0 and the amount formats.
void CrearCampos(TdtmNmAntce* pDtm, SClientDataSet* pDs, std::initializer_list<DefCampo> pCampos)
{
    for (const DefCampo& c : pCampos) {
        const bool calculado = c.clase == Clase::Calculado || c.clase == Clase::MontoCalculado;
        const FieldKind clase = c.clase == Clase::Busqueda ? FieldKind::Lookup
            : calculado                                    ? FieldKind::Calculated
                                                           : FieldKind::Data;
        const QString columna = QString::fromUtf16(c.columna);
        auto* f = new SField(pDs, columna, c.tipo, c.ancho, clase);
        f->setObjectName(pDs->objectName() + columna);
        f->SetDisplayLabel(c.etiqueta ? QString::fromUtf16(c.etiqueta) : columna);
        // Lookup and calculated fields have no column in the table, so they must stay out of the
        // updates and the where clauses; only stored fields get flags.
        f->SetProviderFlags(clase != FieldKind::Data ? 0
                            : c.clase == Clase::Clave ? pfInUpdate | pfInWhere | pfInKey
                                                      : pfInUpdate | pfInWhere);
        // An amount is shown with its thousands grouped but edited without grouping: 1234567.5 is
        // edited as 1234567.50.
        if (c.clase == Clase::Monto || c.clase == Clase::MontoCalculado) {
            f->SetDisplayFormat(QStringLiteral("#,##0.00"));
            f->SetEditFormat(QStringLiteral("0.00"));
        }
        // The header gives the field pointers no initial value, so this assignment is what makes
        // them usable. A field declared there but left out of every list would stay an
        // indeterminate pointer.
        pDtm->*c.miembro = f;
    }
}

// Assign replaces the whole statement, but parameters are only added and earlier ones are not
// cleared here, so the constructor calls this once for each dataset.
void Sentencia(SClientDataSet* pDs, const QStringList& pLineas,
               std::initializer_list<std::pair<QString, FieldType>> pParametros = {})
{
    pDs->SQL().Assign(pLineas);
    for (const auto& [nombre, tipo] : pParametros) pDs->Params().Add(nombre, tipo);
}

}  // namespace

// The sections depend on one another: the scratch datasets copy lines of QryNmAntce's statement,
// and the handler bindings dereference field pointers that CrearCampos has set.
TdtmNmAntce::TdtmNmAntce(QObject* owner) : QObject(owner)
{
    using T = TdtmNmAntce;
    // COD_EMPL is a Float throughout, in the advance, the employee look-up and its parameter. A
    // double holds whole numbers exactly up to 2^53, so identifications within that range compare
    // without loss.
    const FieldType Texto = FieldType::String, Fijo = FieldType::FixedChar, Corto = FieldType::SmallInt,
                    Entero = FieldType::Integer, Real = FieldType::Float, Fecha = FieldType::DateTime;

    // --- the advances
    QryNmAntce =
        NuevoDataSet(this, QStringLiteral("QryNmAntce"), QStringLiteral("DtsPNmAntce"), QStringLiteral("NM_ANTCE"));
    // The filter text is only kept ready: SetFiltered(false) on the next line leaves it out of
    // force.
    QryNmAntce->SetFilter(QStringLiteral("cod_empr>0"));
    QryNmAntce->SetFiltered(false);
    Sentencia(QryNmAntce,
              {QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, "
                              "NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI,"),
               QStringLiteral("       TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, TOT_ANTI, CES_CONS, CAS_CONT, ADJ_GUID"),
               QStringLiteral(",PAG_MENS  FROM NM_ANTCE")});
    // COD_EMPR and RMT_ANTI together identify an advance: the number is drawn per company, so the
    // same RMT_ANTI may occur in two companies.
    CrearCampos(this, QryNmAntce, {
        {&T::QryNmAntceACT_USUA, u"ACT_USUA", Texto, 8, u"Usuario"},
        {&T::QryNmAntceACT_HORA, u"ACT_HORA", Fecha, 0, u"Fecha"},
        {&T::QryNmAntceACT_ESTA, u"ACT_ESTA", Fijo, 1, u"Operación"},
        {&T::QryNmAntceCOD_EMPR, u"COD_EMPR", Corto, 0, u"Empresa", Clase::Clave},
        {&T::QryNmAntceRMT_ANTI, u"RMT_ANTI", Entero, 0, u"Consecutivo Interno", Clase::Clave},
        {&T::QryNmAntceFEC_LIQU, u"FEC_LIQU", Fecha, 0, u"Fecha liquidación"},
        {&T::QryNmAntceANO_LIQU, u"ANO_LIQU", Corto, 0, u"Año Liquidación"},
        {&T::QryNmAntceCOD_EMPL, u"COD_EMPL", Real, 0, u"Identificación"},
        {&T::QryNmAntceNRO_CONT, u"NRO_CONT", Texto, 12, u"Nro. Contrato"},
        {&T::QryNmAntceCOD_PROT, u"COD_PROT", Corto, 0, u"Código Prototipo"},
        {&T::QryNmAntceCOD_REGI, u"COD_REGI", Entero, 0, u"Código Registro"},
        {&T::QryNmAntceVAL_ANTI, u"VAL_ANTI", Real, 0, u"Valor Anticipo", Clase::Monto},
        {&T::QryNmAntceTOT_ANTI, u"TOT_ANTI", Real, 0, u"Total Anticipos", Clase::Monto},
        {&T::QryNmAntceCES_CONS, u"CES_CONS", Real, 0, u"Cesantias consolidadas", Clase::Monto},
        {&T::QryNmAntceTIP_ANTI, u"TIP_ANTI", Fijo, 1, u"Tipo de Anticipo"},
        {&T::QryNmAntcePRO_CESA, u"PRO_CESA", Fijo, 1, u"Procesado"},
        {&T::QryNmAntceEST_ANTI, u"EST_ANTI", Fijo, 1, u"Estado Anticipo"},
        {&T::QryNmAntceOBS_ERVA, u"OBS_ERVA", Fijo, 100, u"Observaciones"},
        {&T::QryNmAntcedtfNmbEmpresa, u"dtfNmbEmpresa", Texto, 80, u"Nombre Empresa", Clase::Busqueda},
        {&T::QryNmAntcedtfNmbEmple, u"dtfNmbEmple", Texto, 120, u"Nombre Empleado", Clase::Calculado},
        {&T::QryNmAntceDtfNmbProto, u"DtfNmbProto", Texto, 40, u"Nombre Prototipo", Clase::Calculado},
        {&T::QryNmAntceDtfSaldo, u"DtfSaldo", Real, 0, u"Saldo", Clase::MontoCalculado},
        {&T::QryNmAntceCAS_CONT, u"CAS_CONT", Entero, 0, u"Secuencial WorkFlow"},
        {&T::QryNmAntceADJ_GUID, u"ADJ_GUID", Texto, 36, u"Identificador GUID"},
        {&T::QryNmAntcePAG_MENS, u"PAG_MENS", Texto, 1, u"Mensual"},
    });
    // The company dataset belongs to the main form, so the lookup starts with none and SetMainForm
    // supplies it. The record's COD_EMPR is then matched to the COD_EMPR there to show NOM_EMPR.
    QryNmAntcedtfNmbEmpresa->SetLookup(nullptr, QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"),
                                       QStringLiteral("COD_EMPR"));

    // --- the concept lines of the current advance
    QryNmDAntc =
        NuevoDataSet(this, QStringLiteral("QryNmDAntc"), QStringLiteral("DtsPNmDAntc"), QStringLiteral("NM_DANTC"));
    // The parameters are added in the order company, number, which is also the order of the values
    // that QryNmAntceAfterScroll passes when it asks for the lines of the current advance.
    Sentencia(QryNmDAntc,
              {QStringLiteral("SELECT * FROM NM_DANTC "), QStringLiteral("WHERE COD_EMPR = :CODEMPR"),
               QStringLiteral("  AND RMT_ANTI = :RMTANTI")},
              {{QStringLiteral("CODEMPR"), Corto}, {QStringLiteral("RMTANTI"), Entero}});
    CrearCampos(this, QryNmDAntc, {
        {&T::QryNmDAntcACT_USUA, u"ACT_USUA", Fijo, 8, u"Usuario Actualización"},
        {&T::QryNmDAntcACT_HORA, u"ACT_HORA", Fecha, 0, u"Hora Actualización"},
        {&T::QryNmDAntcACT_ESTA, u"ACT_ESTA", Fijo, 1, u"Estado Actualización"},
        {&T::QryNmDAntcCOD_EMPR, u"COD_EMPR", Corto, 0, u"Empresa"},
        {&T::QryNmDAntcRMT_ANTI, u"RMT_ANTI", Entero, 0, u"Consecutivo"},
        {&T::QryNmDAntcCOD_CONC, u"COD_CONC", Corto, 0, u"Código Concepto"},
        {&T::QryNmDAntcSEC_CONC, u"SEC_CONC", Corto, 0, u"Secuencial Concepto"},
        {&T::QryNmDAntcVAL_CONC, u"VAL_CONC", Real, 0, u"Valor Concepto", Clase::Monto},
        {&T::QryNmDAntcDtfNmbConce, u"DtfNmbConce", Texto, 40, u"Nombre Concepto", Clase::Calculado},
    });

    // --- employee name
    QrEmple = NuevoDataSet(this, QStringLiteral("QrEmple"), QStringLiteral("DtsPEmple"));
    // Company and employee are both in the condition, because an identification is looked up
    // within one company.
    Sentencia(QrEmple,
              {QStringLiteral("select cod_empl, nom_empl, ape_empl"), QStringLiteral("from bi_emple"),
               QStringLiteral("where cod_empr = :CODEMPR"), QStringLiteral("  and cod_empl = :CODEMPL")},
              {{QStringLiteral("CODEMPR"), Corto}, {QStringLiteral("CODEMPL"), Real}});
    CrearCampos(this, QrEmple, {{&T::QrEmplecod_empl, u"cod_empl", Real, 0, nullptr},
                                {&T::QrEmplenom_empl, u"nom_empl", Fijo, 25, nullptr},
                                {&T::QrEmpleape_empl, u"ape_empl", Fijo, 25, nullptr}});

    // --- prototype name
    QrProto = NuevoDataSet(this, QStringLiteral("QrProto"), QStringLiteral("DtsPProto"));
    Sentencia(QrProto,
              {QStringLiteral("select cod_prot, nom_prot from nm_tprot "), QStringLiteral("where cod_empr = :CODEMPR"),
               QStringLiteral("  and cod_prot = :CODPROT")},
              {{QStringLiteral("CODEMPR"), Corto}, {QStringLiteral("CODPROT"), Corto}});
    CrearCampos(this, QrProto, {{&T::QrProtocod_prot, u"cod_prot", Corto, 0, nullptr},
                                {&T::QrProtonom_prot, u"nom_prot", Fijo, 40, nullptr}});

    // --- concepts of a prototype
    QryNmProto = NuevoDataSet(this, QStringLiteral("QryNmProto"), QStringLiteral("DtsPNmProto"));
    // The joins are inner, so the answer has one row per concept, with the prototype's name
    // repeated: three concepts give three rows. A prototype without concepts gives no row at all,
    // the case that Liquidar refuses.
    Sentencia(QryNmProto,
              {QStringLiteral("select a.cod_prot,a.nom_prot,b.cod_conc,c.nom_conc"),
               QStringLiteral("from nm_tprot a,nm_proto b,nm_conce c"),
               QStringLiteral("where a.cod_empr = b.cod_empr and"), QStringLiteral("      a.cod_prot = b.cod_prot and"),
               QStringLiteral("      b.cod_empr = c.cod_empr and"), QStringLiteral("      b.cod_conc=c.cod_conc and"),
               QStringLiteral("      a.cod_empr= :cod_empr and"), QStringLiteral("      a.cod_prot= :cod_prot")},
              {{QStringLiteral("cod_empr"), Corto}, {QStringLiteral("cod_prot"), Corto}});
    CrearCampos(this, QryNmProto, {{&T::QryNmProtoCOD_PROT, u"COD_PROT", Corto, 0, nullptr},
                                   {&T::QryNmProtoNOM_PROT, u"NOM_PROT", Texto, 40, nullptr},
                                   {&T::QryNmProtoCOD_CONC, u"COD_CONC", Corto, 0, nullptr},
                                   {&T::QryNmProtoNOM_CONC, u"NOM_CONC", Texto, 40, nullptr}});

    // --- scratch datasets: their stored statement is always replaced before use
    QryTemporal = NuevoDataSet(this, QStringLiteral("QryTemporal"), QStringLiteral("DtsPTemporal"));
    QryNmCesen = NuevoDataSet(this, QStringLiteral("QryNmCesen"), QStringLiteral("DtsPNmCesen"));
    for (SClientDataSet* ds : {QryTemporal, QryNmCesen}) {
        ds->SetFilter(QStringLiteral("cod_empr>0"));
        ds->SetFiltered(false);
        // The result is the advance's select list without PAG_MENS, followed by FROM. It needs
        // QryNmAntce's statement to be assigned already.
        Sentencia(ds, {QryNmAntce->SQL()[0], QryNmAntce->SQL()[1], QStringLiteral("  FROM NM_ANTCE")});
    }

    // --- handlers bound with the module
    QryNmAntce->OnNewRecord = [this](SClientDataSet* d) { QryNmAntceNewRecord(d); };
    QryNmAntce->BeforeEdit = [this](SClientDataSet* d) { QryNmAntceBeforeEdit(d); };
    QryNmAntce->BeforePost = [this](SClientDataSet* d) { QryNmAntceBeforePost(d); };
    // Unlike its neighbours this handler returns a value: its DataAction decides whether a failed
    // save is given up or tried again with a new number.
    QryNmAntce->OnPostError = [this](SClientDataSet* d, const Error& e) { return QryNmAntcePostError(d, e); };
    QryNmAntce->BeforeDelete = [this](SClientDataSet* d) { QryNmAntceBeforeDelete(d); };
    QryNmAntce->OnCalcFields = [this](SClientDataSet* d) { QryNmAntceCalcFields(d); };
    // The validation and the change rule of COD_EMPL work as a pair: the first contract read by
    // the validation is kept for the change rule of the same assignment chain.
    QryNmAntceCOD_EMPL->OnValidate = [this](SField* f) { QryNmAntceCOD_EMPLValidate(f); };
    QryNmAntceCOD_EMPL->OnChange = [this](SField* f) { QryNmAntceCOD_EMPLChange(f); };
    QryNmAntceNRO_CONT->OnValidate = [this](SField* f) { QryNmAntceNRO_CONTValidate(f); };
    QryNmAntceFEC_LIQU->OnChange = [this](SField* f) { QryNmAntceFEC_LIQUChange(f); };
    QryNmAntceANO_LIQU->OnChange = [this](SField* f) { QryNmAntceANO_LIQUChange(f); };
    QryNmAntceCES_CONS->OnChange = [this](SField* f) { QryNmAntceCES_CONSChange(f); };
    QryNmAntceVAL_ANTI->OnValidate = [this](SField* f) { QryNmAntceVAL_ANTIValidate(f); };
    QryNmAntceVAL_ANTI->OnChange = [this](SField* f) { QryNmAntceVAL_ANTIChange(f); };
    QryNmAntceTOT_ANTI->OnValidate = [this](SField* f) { QryNmAntceTOT_ANTIValidate(f); };
    QryNmAntcePAG_MENS->OnValidate = [this](SField* f) { QryNmAntcePAG_MENSValidate(f); };
    QryNmDAntc->OnNewRecord = [this](SClientDataSet* d) { QryNmDAntcNewRecord(d); };
    QryNmDAntc->AfterEdit = [this](SClientDataSet* d) { QryNmDAntcAfterEdit(d); };
    QryNmDAntc->BeforePost = [this](SClientDataSet* d) { QryNmDAntcBeforePost(d); };
    QryNmDAntc->OnCalcFields = [this](SClientDataSet* d) { QryNmDAntcCalcFields(d); };

    // The calculations only look names and balances up: each record's questions, and those of a
    // screen of rows, go to the server together.
    QryNmAntce->SetCalcFieldsAskAhead(true);
    QryNmDAntc->SetCalcFieldsAskAhead(true);

    // Binds AfterScroll, which has to be in place before Tramite is built like the other handlers.
    DataModuleCreate(this);
    // Around the handlers bound above.
    Tramite = new TdtmNmTramite(this);
}

// The global may already point to another instance, so it is cleared only when it still points to
// this one.
TdtmNmAntce::~TdtmNmAntce()
{
    if (dtmNmAntce == this) dtmNmAntce = nullptr;
}

// This is an assignment, so a later call would replace whatever AfterScroll holds by then,
// including a handler put around the first one.
void TdtmNmAntce::DataModuleCreate(QObject* Sender)
{
    Q_UNUSED(Sender);
    QryNmAntce->AfterScroll = [this](SClientDataSet* d) { QryNmAntceAfterScroll(d); };
}

// Called with a null form and connection, it detaches the module again: the datasets lose their
// server, and Servidor refuses with a message from then on.
void TdtmNmAntce::SetMainForm(INmAntceForm* form, SDCOMConnection* connection, SClientDataSet* cdsGnEmpre)
{
    FMainForm = form;
    // A dataset added to the module must also join this list, or it will have no server to open
    // on.
    for (SClientDataSet* ds : {QryNmAntce, QryNmDAntc, QrEmple, QrProto, QryNmProto, QryTemporal, QryNmCesen})
        ds->SetRemoteServer(connection);
    Tramite->SetRemoteServer(connection);
    QryNmAntcedtfNmbEmpresa->SetLookupDataSet(cdsGnEmpre);
}

QString TdtmNmAntce::CodiUsua() const
{
    return FMainForm ? FMainForm->CodiUsua() : gStCodiUsua;
}

// QryTemporal can answer for every dataset because SetMainForm gives all of them the same
// connection. A missing one becomes a readable error here instead of a null dereference in the
// callers.
IAppServer* TdtmNmAntce::Servidor() const
{
    SDCOMConnection* connection = QryTemporal->RemoteServer();
    if (!connection) throw Error(QStringLiteral("El módulo de anticipos no tiene conexión con el servidor."));
    return connection->AppServer();
}

// Rules check this before they keep an answer for the rest of an assignment chain. Without a
// connection nothing is being asked ahead, so it is false.
bool TdtmNmAntce::PreguntandoAntes() const
{
    const SDCOMConnection* connection = QryTemporal->RemoteServer();
    return connection && connection->AskingAhead();
}

// Without a connection the jobs are skipped, not run. The caller must therefore ask its questions
// again in the normal way afterwards, as QryNmAntceBeforePost does, and may not count on any
// effect of the jobs.
void TdtmNmAntce::PreguntarAntes(const std::vector<std::function<void()>>& pTrabajos)
{
    if (SDCOMConnection* connection = QryTemporal->RemoteServer()) connection->AskAhead(pTrabajos);
}

// The row count matters as much as the failure check. SiguienteConsecutivo raises the counter only
// where it still holds the value read: with a counter of 41 and a highest stored number of 45 it
// takes 46 and writes 47 where the counter is 41. One changed row confirms the number; none means
// another client was faster, and it reads again.
qint64 TdtmNmAntce::EjecutarTemporal(const QString& pStMensaje)
{
    QVariant sentencia = QVariantList{QryTemporal->CommandText()};
    QVariant filas;
    QString error;
    IAppServer* servidor = Servidor();
    const QVariant resultado = servidor->EjecutarSQL(sentencia, filas, error);
    // QVariant would also convert a true or the text "1" to the number 1, so the type is checked
    // first and only a real integer can signal failure.
    const int tipo = resultado.typeId();
    const bool entero = tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::UInt
                        || tipo == QMetaType::ULongLong || tipo == QMetaType::Short;
    // The server's own words go to the message's details, not into the message.
    if (entero && resultado.toLongLong() == 1)
        throw Error(pStMensaje + QLatin1Char('\r') + error, ErrorCode::General, servidor->LastErrorDetails());
    // An empty QVariant converts to 0, so a count the server did not fill in reads as no rows
    // changed.
    return filas.toLongLong();
}

// Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, while 2.51 gives 3.
// QryNmAntceBeforePost rounds the definitive severance this way before comparing it with the
// balance.
double TdtmNmAntce::RedondearPar(long double pExValor)
{
    // The rounding mode belongs to the whole thread, so the previous one is kept and put back;
    // otherwise later arithmetic would run under a mode it did not choose.
    const int anterior = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // nearbyintl follows the mode just set, whereas std::round would take halves away from zero
    // whatever the mode.
    const long double redondo = std::nearbyintl(pExValor);
    std::fesetround(anterior);
    return static_cast<double>(redondo);
}

// Without a main form both values come from the globals, the user code by way of CodiUsua.
void TdtmNmAntce::frxReporteGetValue(const QString& VarName, QVariant& Value)
{
    if (VarName == QLatin1String("gStNomProg")) Value = FMainForm ? FMainForm->getNomProg() : gStNombProg;
    else if (VarName == QLatin1String("gStCodUsua")) Value = CodiUsua();
}

// Kept in one place so that the save and the field rules refuse with the same words.
QString TdtmNmAntce::SinEmpleado()
{
    return QString::fromUtf16(u"Digite la identificación del empleado.");
}

// Judges only the number it is given. It neither reads nor sets gBoSena, the flag that decides
// whether QryNmAntceBeforePost adds the accrued severance to the ceiling.
bool TdtmNmAntce::NitEsSena(const QString& pStNit)
{
    return SessionCompanies::IsSenaNit(pStNit);
}
