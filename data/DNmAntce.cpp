#include "DNmAntce.h"
#include "Application.h"
#include "DtmGnLibre.h"
#include "Error.h"
#include "FormatSettings.h"
#include "Globals.h"
#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cfenv>
#include <cmath>

using namespace zentra;

TdtmNmAntce* dtmNmAntce = nullptr;

namespace {

constexpr int kAmountFlags = pfInUpdate | pfInWhere;
constexpr int kKeyFlags = pfInUpdate | pfInWhere | pfInKey;

int Empresa() { return Application().Tag(); }
QString Numero(qint64 pInValor) { return QString::number(pInValor); }

bool Editando(const SClientDataSet* pDs)
{
    return pDs->State() == DataSetState::Insert || pDs->State() == DataSetState::Edit;
}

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

SField* NuevoCampo(SClientDataSet* pDs, const QString& pStCampo, FieldType pType, int pInSize,
                   const QString& pStLabel, int pInFlags = kAmountFlags, FieldKind pKind = FieldKind::Data)
{
    auto* f = new SField(pDs, pStCampo, pType, pInSize, pKind);
    f->setObjectName(pDs->objectName() + pStCampo);
    f->SetDisplayLabel(pStLabel);
    f->SetProviderFlags(pKind == FieldKind::Data ? pInFlags : 0);
    return f;
}

SField* Monto(SField* pField)
{
    pField->SetDisplayFormat(QStringLiteral("#,##0.00"));
    pField->SetEditFormat(QStringLiteral("0.00"));
    return pField;
}

void Lineas(SClientDataSet* pDs, std::initializer_list<QString> pLineas)
{
    pDs->SQL().Clear();
    for (const QString& l : pLineas) pDs->SQL().Add(l);
}

// Closes a scratch dataset on every way out of a lookup.
struct CerrarAlSalir {
    SClientDataSet* ds;
    ~CerrarAlSalir()
    {
        try {
            ds->Close();
        } catch (...) {
        }
    }
};

}  // namespace

TdtmNmAntce::TdtmNmAntce(QObject* owner) : QObject(owner)
{
    const auto S = [](const char16_t* s) { return QString::fromUtf16(s); };

    // --- the advances
    QryNmAntce = NuevoDataSet(this, QStringLiteral("QryNmAntce"), QStringLiteral("DtsPNmAntce"), QStringLiteral("NM_ANTCE"));
    QryNmAntce->SetFilter(QStringLiteral("cod_empr>0"));
    QryNmAntce->SetFiltered(false);
    QryNmAntce->SQL().Add(QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI,"));
    QryNmAntce->SQL().Add(QStringLiteral("       TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, TOT_ANTI, CES_CONS, CAS_CONT, ADJ_GUID"));
    QryNmAntce->SQL().Add(QStringLiteral(",PAG_MENS  FROM NM_ANTCE"));

    QryNmAntceACT_USUA = NuevoCampo(QryNmAntce, QStringLiteral("ACT_USUA"), FieldType::String, 8, S(u"Usuario"));
    QryNmAntceACT_HORA = NuevoCampo(QryNmAntce, QStringLiteral("ACT_HORA"), FieldType::DateTime, 0, S(u"Fecha"));
    QryNmAntceACT_ESTA = NuevoCampo(QryNmAntce, QStringLiteral("ACT_ESTA"), FieldType::FixedChar, 1, S(u"Operación"));
    QryNmAntceCOD_EMPR = NuevoCampo(QryNmAntce, QStringLiteral("COD_EMPR"), FieldType::SmallInt, 0, S(u"Empresa"), kKeyFlags);
    QryNmAntceRMT_ANTI = NuevoCampo(QryNmAntce, QStringLiteral("RMT_ANTI"), FieldType::Integer, 0, S(u"Consecutivo Interno"), kKeyFlags);
    QryNmAntceFEC_LIQU = NuevoCampo(QryNmAntce, QStringLiteral("FEC_LIQU"), FieldType::DateTime, 0, S(u"Fecha liquidación"));
    QryNmAntceANO_LIQU = NuevoCampo(QryNmAntce, QStringLiteral("ANO_LIQU"), FieldType::SmallInt, 0, S(u"Año Liquidación"));
    QryNmAntceCOD_EMPL = NuevoCampo(QryNmAntce, QStringLiteral("COD_EMPL"), FieldType::Float, 0, S(u"Identificación"));
    QryNmAntceNRO_CONT = NuevoCampo(QryNmAntce, QStringLiteral("NRO_CONT"), FieldType::String, 12, S(u"Nro. Contrato"));
    QryNmAntceCOD_PROT = NuevoCampo(QryNmAntce, QStringLiteral("COD_PROT"), FieldType::SmallInt, 0, S(u"Código Prototipo"));
    QryNmAntceCOD_REGI = NuevoCampo(QryNmAntce, QStringLiteral("COD_REGI"), FieldType::Integer, 0, S(u"Código Registro"));
    QryNmAntceVAL_ANTI = Monto(NuevoCampo(QryNmAntce, QStringLiteral("VAL_ANTI"), FieldType::Float, 0, S(u"Valor Anticipo")));
    QryNmAntceTOT_ANTI = Monto(NuevoCampo(QryNmAntce, QStringLiteral("TOT_ANTI"), FieldType::Float, 0, S(u"Total Anticipos")));
    QryNmAntceCES_CONS = Monto(NuevoCampo(QryNmAntce, QStringLiteral("CES_CONS"), FieldType::Float, 0, S(u"Cesantias consolidadas")));
    QryNmAntceTIP_ANTI = NuevoCampo(QryNmAntce, QStringLiteral("TIP_ANTI"), FieldType::FixedChar, 1, S(u"Tipo de Anticipo"));
    QryNmAntcePRO_CESA = NuevoCampo(QryNmAntce, QStringLiteral("PRO_CESA"), FieldType::FixedChar, 1, S(u"Procesado"));
    QryNmAntceEST_ANTI = NuevoCampo(QryNmAntce, QStringLiteral("EST_ANTI"), FieldType::FixedChar, 1, S(u"Estado Anticipo"));
    QryNmAntceOBS_ERVA = NuevoCampo(QryNmAntce, QStringLiteral("OBS_ERVA"), FieldType::FixedChar, 100, S(u"Observaciones"));
    QryNmAntcedtfNmbEmpresa = NuevoCampo(QryNmAntce, QStringLiteral("dtfNmbEmpresa"), FieldType::String, 80,
                                         S(u"Nombre Empresa"), 0, FieldKind::Lookup);
    QryNmAntcedtfNmbEmpresa->SetLookup(nullptr, QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"), QStringLiteral("COD_EMPR"));
    QryNmAntcedtfNmbEmple = NuevoCampo(QryNmAntce, QStringLiteral("dtfNmbEmple"), FieldType::String, 120,
                                       S(u"Nombre Empleado"), 0, FieldKind::Calculated);
    QryNmAntceDtfNmbProto = NuevoCampo(QryNmAntce, QStringLiteral("DtfNmbProto"), FieldType::String, 40,
                                       S(u"Nombre Prototipo"), 0, FieldKind::Calculated);
    QryNmAntceDtfSaldo = Monto(NuevoCampo(QryNmAntce, QStringLiteral("DtfSaldo"), FieldType::Float, 0, S(u"Saldo"), 0,
                                          FieldKind::Calculated));
    QryNmAntceCAS_CONT = NuevoCampo(QryNmAntce, QStringLiteral("CAS_CONT"), FieldType::Integer, 0, S(u"Secuencial WorkFlow"));
    QryNmAntceADJ_GUID = NuevoCampo(QryNmAntce, QStringLiteral("ADJ_GUID"), FieldType::String, 36, S(u"Identificador GUID"));
    QryNmAntcePAG_MENS = NuevoCampo(QryNmAntce, QStringLiteral("PAG_MENS"), FieldType::String, 1, S(u"Mensual"));

    // --- the concept lines of the current advance
    QryNmDAntc = NuevoDataSet(this, QStringLiteral("QryNmDAntc"), QStringLiteral("DtsPNmDAntc"), QStringLiteral("NM_DANTC"));
    QryNmDAntc->SQL().Add(QStringLiteral("SELECT * FROM NM_DANTC "));
    QryNmDAntc->SQL().Add(QStringLiteral("WHERE COD_EMPR = :CODEMPR"));
    QryNmDAntc->SQL().Add(QStringLiteral("  AND RMT_ANTI = :RMTANTI"));
    QryNmDAntc->Params().Add(QStringLiteral("CODEMPR"), FieldType::SmallInt);
    QryNmDAntc->Params().Add(QStringLiteral("RMTANTI"), FieldType::Integer);
    QryNmDAntcACT_USUA = NuevoCampo(QryNmDAntc, QStringLiteral("ACT_USUA"), FieldType::FixedChar, 8, S(u"Usuario Actualización"));
    QryNmDAntcACT_HORA = NuevoCampo(QryNmDAntc, QStringLiteral("ACT_HORA"), FieldType::DateTime, 0, S(u"Hora Actualización"));
    QryNmDAntcACT_ESTA = NuevoCampo(QryNmDAntc, QStringLiteral("ACT_ESTA"), FieldType::FixedChar, 1, S(u"Estado Actualización"));
    QryNmDAntcCOD_EMPR = NuevoCampo(QryNmDAntc, QStringLiteral("COD_EMPR"), FieldType::SmallInt, 0, S(u"Empresa"));
    QryNmDAntcRMT_ANTI = NuevoCampo(QryNmDAntc, QStringLiteral("RMT_ANTI"), FieldType::Integer, 0, S(u"Consecutivo"));
    QryNmDAntcCOD_CONC = NuevoCampo(QryNmDAntc, QStringLiteral("COD_CONC"), FieldType::SmallInt, 0, S(u"Código Concepto"));
    QryNmDAntcSEC_CONC = NuevoCampo(QryNmDAntc, QStringLiteral("SEC_CONC"), FieldType::SmallInt, 0, S(u"Secuencial Concepto"));
    QryNmDAntcVAL_CONC = Monto(NuevoCampo(QryNmDAntc, QStringLiteral("VAL_CONC"), FieldType::Float, 0, S(u"Valor Concepto")));
    QryNmDAntcDtfNmbConce = NuevoCampo(QryNmDAntc, QStringLiteral("DtfNmbConce"), FieldType::String, 40,
                                       S(u"Nombre Concepto"), 0, FieldKind::Calculated);

    // --- employee name
    QrEmple = NuevoDataSet(this, QStringLiteral("QrEmple"), QStringLiteral("DtsPEmple"));
    QrEmple->SQL().Add(QStringLiteral("select cod_empl, nom_empl, ape_empl"));
    QrEmple->SQL().Add(QStringLiteral("from bi_emple"));
    QrEmple->SQL().Add(QStringLiteral("where cod_empr = :CODEMPR"));
    QrEmple->SQL().Add(QStringLiteral("  and cod_empl = :CODEMPL"));
    QrEmple->Params().Add(QStringLiteral("CODEMPR"), FieldType::SmallInt);
    QrEmple->Params().Add(QStringLiteral("CODEMPL"), FieldType::Float);
    QrEmplecod_empl = NuevoCampo(QrEmple, QStringLiteral("cod_empl"), FieldType::Float, 0, QStringLiteral("cod_empl"));
    QrEmplenom_empl = NuevoCampo(QrEmple, QStringLiteral("nom_empl"), FieldType::FixedChar, 25, QStringLiteral("nom_empl"));
    QrEmpleape_empl = NuevoCampo(QrEmple, QStringLiteral("ape_empl"), FieldType::FixedChar, 25, QStringLiteral("ape_empl"));

    // --- prototype name
    QrProto = NuevoDataSet(this, QStringLiteral("QrProto"), QStringLiteral("DtsPProto"));
    QrProto->SQL().Add(QStringLiteral("select cod_prot, nom_prot from nm_tprot "));
    QrProto->SQL().Add(QStringLiteral("where cod_empr = :CODEMPR"));
    QrProto->SQL().Add(QStringLiteral("  and cod_prot = :CODPROT"));
    QrProto->Params().Add(QStringLiteral("CODEMPR"), FieldType::SmallInt);
    QrProto->Params().Add(QStringLiteral("CODPROT"), FieldType::SmallInt);
    QrProtocod_prot = NuevoCampo(QrProto, QStringLiteral("cod_prot"), FieldType::SmallInt, 0, QStringLiteral("cod_prot"));
    QrProtonom_prot = NuevoCampo(QrProto, QStringLiteral("nom_prot"), FieldType::FixedChar, 40, QStringLiteral("nom_prot"));

    // --- concepts of a prototype
    QryNmProto = NuevoDataSet(this, QStringLiteral("QryNmProto"), QStringLiteral("DtsPNmProto"));
    QryNmProto->SQL().Add(QStringLiteral("select a.cod_prot,a.nom_prot,b.cod_conc,c.nom_conc"));
    QryNmProto->SQL().Add(QStringLiteral("from nm_tprot a,nm_proto b,nm_conce c"));
    QryNmProto->SQL().Add(QStringLiteral("where a.cod_empr = b.cod_empr and"));
    QryNmProto->SQL().Add(QStringLiteral("      a.cod_prot = b.cod_prot and"));
    QryNmProto->SQL().Add(QStringLiteral("      b.cod_empr = c.cod_empr and"));
    QryNmProto->SQL().Add(QStringLiteral("      b.cod_conc=c.cod_conc and"));
    QryNmProto->SQL().Add(QStringLiteral("      a.cod_empr= :cod_empr and"));
    QryNmProto->SQL().Add(QStringLiteral("      a.cod_prot= :cod_prot"));
    QryNmProto->Params().Add(QStringLiteral("cod_empr"), FieldType::SmallInt);
    QryNmProto->Params().Add(QStringLiteral("cod_prot"), FieldType::SmallInt);
    QryNmProtoCOD_PROT = NuevoCampo(QryNmProto, QStringLiteral("COD_PROT"), FieldType::SmallInt, 0, QStringLiteral("COD_PROT"));
    QryNmProtoNOM_PROT = NuevoCampo(QryNmProto, QStringLiteral("NOM_PROT"), FieldType::String, 40, QStringLiteral("NOM_PROT"));
    QryNmProtoCOD_CONC = NuevoCampo(QryNmProto, QStringLiteral("COD_CONC"), FieldType::SmallInt, 0, QStringLiteral("COD_CONC"));
    QryNmProtoNOM_CONC = NuevoCampo(QryNmProto, QStringLiteral("NOM_CONC"), FieldType::String, 40, QStringLiteral("NOM_CONC"));

    // --- scratch datasets: their stored statement is always replaced before use
    QryTemporal = NuevoDataSet(this, QStringLiteral("QryTemporal"), QStringLiteral("DtsPTemporal"));
    QryNmCesen = NuevoDataSet(this, QStringLiteral("QryNmCesen"), QStringLiteral("DtsPNmCesen"));
    for (SClientDataSet* ds : {QryTemporal, QryNmCesen}) {
        ds->SetFilter(QStringLiteral("cod_empr>0"));
        ds->SetFiltered(false);
        ds->SQL().Add(QryNmAntce->SQL()[0]);
        ds->SQL().Add(QryNmAntce->SQL()[1]);
        ds->SQL().Add(QStringLiteral("  FROM NM_ANTCE"));
    }

    // --- handlers bound with the module
    QryNmAntce->OnNewRecord = [this](SClientDataSet* d) { QryNmAntceNewRecord(d); };
    QryNmAntce->BeforeEdit = [this](SClientDataSet* d) { QryNmAntceBeforeEdit(d); };
    QryNmAntce->BeforePost = [this](SClientDataSet* d) { QryNmAntceBeforePost(d); };
    QryNmAntce->OnPostError = [this](SClientDataSet* d, const Error& e) { return QryNmAntcePostError(d, e); };
    QryNmAntce->BeforeDelete = [this](SClientDataSet* d) { QryNmAntceBeforeDelete(d); };
    QryNmAntce->OnCalcFields = [this](SClientDataSet* d) { QryNmAntceCalcFields(d); };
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

    DataModuleCreate(this);
}

TdtmNmAntce::~TdtmNmAntce()
{
    if (dtmNmAntce == this) dtmNmAntce = nullptr;
}

void TdtmNmAntce::DataModuleCreate(QObject* Sender)
{
    Q_UNUSED(Sender);
    QryNmAntce->AfterScroll = [this](SClientDataSet* d) { QryNmAntceAfterScroll(d); };
}

void TdtmNmAntce::SetMainForm(INmAntceForm* form, SDCOMConnection* connection, SClientDataSet* cdsGnEmpre)
{
    FMainForm = form;
    for (SClientDataSet* ds : {QryNmAntce, QryNmDAntc, QrEmple, QrProto, QryNmProto, QryTemporal, QryNmCesen})
        ds->SetRemoteServer(connection);
    QryNmAntcedtfNmbEmpresa->SetLookupDataSet(cdsGnEmpre);
}

QString TdtmNmAntce::CodiUsua() const
{
    return FMainForm ? FMainForm->CodiUsua() : gStCodiUsua;
}

IAppServer* TdtmNmAntce::Servidor() const
{
    SDCOMConnection* connection = QryTemporal->RemoteServer();
    if (!connection) throw Error(QStringLiteral("El módulo de anticipos no tiene conexión con el servidor."));
    return connection->AppServer();
}

qint64 TdtmNmAntce::EjecutarTemporal(const QString& pStMensaje)
{
    QVariant sentencia = QVariantList{QryTemporal->CommandText()};
    QVariant filas;
    QString error;
    const QVariant resultado = Servidor()->EjecutarSQL(sentencia, filas, error);
    const int tipo = resultado.typeId();
    const bool entero = tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::UInt
                        || tipo == QMetaType::ULongLong || tipo == QMetaType::Short;
    if (entero && resultado.toLongLong() == 1) throw Error(pStMensaje + QLatin1Char('\r') + error);
    return filas.toLongLong();
}

double TdtmNmAntce::RedondearPar(long double pExValor)
{
    const int anterior = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double redondo = std::nearbyintl(pExValor);
    std::fesetround(anterior);
    return static_cast<double>(redondo);
}

bool TdtmNmAntce::NitEsSena(const QString& pStNit)
{
    bool esNumero = false;
    const double valor = pStNit.trimmed().toDouble(&esNumero);
    return esNumero && valor == 899999034.0;
}

// ------------------------------------------------------------------ severance lookups

long double TdtmNmAntce::ValorCesantiasDefinitiva(long double pExCOD_EMPL, const QString& pStNRO_CONT)
{
    long double resultado = 0;
    QryTemporal->Close();
    Lineas(QryTemporal, {QStringLiteral("SELECT CES_CONS FROM NM_CESEN "), QStringLiteral("WHERE COD_EMPR = :CODEMPR"),
                         QStringLiteral("  AND COD_EMPL = :CODEMPL"), QStringLiteral("  AND NRO_CONT = :NROCONT"),
                         QStringLiteral("  AND TIP_CESA = 'P'")});
    QryTemporal->ParamByName(QStringLiteral("CODEMPR")).SetAsInteger(Empresa());
    QryTemporal->ParamByName(QStringLiteral("CODEMPL")).SetAsFloat(static_cast<double>(pExCOD_EMPL));
    QryTemporal->ParamByName(QStringLiteral("NROCONT")).SetAsString(pStNRO_CONT);
    QryTemporal->Open();
    SField* valor = QryTemporal->FieldByName(QStringLiteral("CES_CONS"));
    if (!valor->IsNull()) resultado = valor->AsFloat();
    return resultado;
}

long double TdtmNmAntce::Cesantias_ConsolidadasAno(SClientDataSet* Query, qint16 ano_liqui)
{
    SField* empleado = Query->FieldByName(QStringLiteral("COD_EMPL"));
    SField* contrato = Query->FieldByName(QStringLiteral("NRO_CONT"));
    if (empleado->IsNull() || contrato->IsNull()) return 0;
    const double pExEmpleado = empleado->AsFloat();
    const QString pStContrato = contrato->AsString();
    CerrarAlSalir cerrar{QryNmCesen};
    QryNmCesen->Close();
    Lineas(QryNmCesen, {QStringLiteral("SELECT CES_CONS FROM NM_CESEN "), QStringLiteral("WHERE COD_EMPR= :COD_EMPR AND "),
                        QStringLiteral("      COD_EMPL= :COD_EMPL AND "), QStringLiteral("      NRO_CONT= :NRO_CONT AND "),
                        QStringLiteral("      ANO_LIQU= :ANO_LIQU     ")});
    QryNmCesen->ParamByName(QStringLiteral("COD_EMPR")).SetAsInteger(Empresa());
    QryNmCesen->ParamByName(QStringLiteral("COD_EMPL")).SetAsFloat(pExEmpleado);
    QryNmCesen->ParamByName(QStringLiteral("NRO_CONT")).SetAsString(pStContrato);
    QryNmCesen->ParamByName(QStringLiteral("ANO_LIQU")).SetAsInteger(ano_liqui - 1);
    QryNmCesen->Open();
    if (QryNmCesen->IsEmpty()) return 0;
    // A settlement row without a value has consolidated nothing.
    return QryNmCesen->FieldByName(QStringLiteral("CES_CONS"))->AsFloat();
}

long double TdtmNmAntce::CesantiasConsolidadasUltimas(SClientDataSet* Query)
{
    SField* empleado = Query->FieldByName(QStringLiteral("COD_EMPL"));
    SField* contrato = Query->FieldByName(QStringLiteral("NRO_CONT"));
    if (empleado->IsNull() || contrato->IsNull()) return 0;
    const double pExEmpleado = empleado->AsFloat();
    const QString pStContrato = contrato->AsString();
    CerrarAlSalir cerrar{QryNmCesen};
    QryNmCesen->Close();
    Lineas(QryNmCesen,
           {QStringLiteral("SELECT CES_CONS,CES_CAUS FROM NM_CESEN "), QStringLiteral("WHERE COD_EMPR= :COD_EMPR AND "),
            QStringLiteral("      COD_EMPL= :COD_EMPL AND "), QStringLiteral("      NRO_CONT= :NRO_CONT AND "),
            QStringLiteral("      FEC_LIQU = (SELECT MAX(C.FEC_LIQU) FROM NM_CESEN C WHERE  C.COD_EMPR=NM_CESEN.COD_EMPR AND  "
                           "C.COD_EMPL = NM_CESEN.COD_EMPL AND  C.NRO_CONT =NM_CESEN.NRO_CONT ) ")});
    QryNmCesen->ParamByName(QStringLiteral("COD_EMPR")).SetAsInteger(Empresa());
    QryNmCesen->ParamByName(QStringLiteral("COD_EMPL")).SetAsFloat(pExEmpleado);
    QryNmCesen->ParamByName(QStringLiteral("NRO_CONT")).SetAsString(pStContrato);
    QryNmCesen->Open();
    if (QryNmCesen->IsEmpty()) return 0;
    // Nothing accrued yet reads as nothing to add.
    return QryNmCesen->FieldByName(QStringLiteral("CES_CAUS"))->AsFloat();
}

long double TdtmNmAntce::TotalAnticiposAno(SClientDataSet* Query, qint16 ano_liqui)
{
    SField* empleado = Query->FieldByName(QStringLiteral("COD_EMPL"));
    SField* contrato = Query->FieldByName(QStringLiteral("NRO_CONT"));
    if (empleado->IsNull() || contrato->IsNull()) return 0;
    const double pExEmpleado = empleado->AsFloat();
    const QString pStContrato = contrato->AsString();
    // A stored advance being edited is replaced by its new value, so it must not count against itself.
    // A new advance excludes nothing: its number may still be one that a refused save drew.
    const bool sinEste = Query->State() == DataSetState::Edit;
    const QVariant propio = sinEste ? Query->FieldByName(QStringLiteral("RMT_ANTI"))->OldValue() : QVariant();
    CerrarAlSalir cerrar{QryNmCesen};
    QryNmCesen->Close();
    Lineas(QryNmCesen, {QStringLiteral("select sum(val_anti) from nm_antce "), QStringLiteral("where cod_empr= :cod_empr and "),
                        QStringLiteral("      cod_empl= :cod_empl and "), QStringLiteral("      nro_cont= :nro_cont and "),
                        QStringLiteral("      ano_liqu= :ano_liqu     ")});
    if (sinEste) QryNmCesen->SQL().Add(QStringLiteral("  and rmt_anti<> :rmt_anti"));
    QryNmCesen->ParamByName(QStringLiteral("cod_empr")).SetAsInteger(Empresa());
    QryNmCesen->ParamByName(QStringLiteral("cod_empl")).SetAsFloat(pExEmpleado);
    QryNmCesen->ParamByName(QStringLiteral("nro_cont")).SetAsString(pStContrato);
    QryNmCesen->ParamByName(QStringLiteral("ano_liqu")).SetAsInteger(ano_liqui);
    if (sinEste) QryNmCesen->ParamByName(QStringLiteral("rmt_anti")).SetAsInteger(propio.toInt());
    QryNmCesen->Open();
    if (QryNmCesen->IsEmpty() || QryNmCesen->FieldCount() == 0) return 0;
    SField* suma = QryNmCesen->Field(0);
    return suma->IsNull() ? 0 : static_cast<long double>(suma->AsFloat());
}

long double TdtmNmAntce::SaldoSinEsteAnticipo()
{
    long double saldo = static_cast<long double>(QryNmAntceCES_CONS->AsFloat())
                        - TotalAnticiposAno(QryNmAntce, static_cast<qint16>(QryNmAntceANO_LIQU->AsInteger()));
    if (!gBoSena) saldo += CesantiasConsolidadasUltimas(QryNmAntce);
    return saldo;
}

// ------------------------------------------------------------------ calculated fields

void TdtmNmAntce::QryNmAntceCalcFields(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    DtmGnLibre.ReConsultar(QrEmple, {Empresa(), QryNmAntceCOD_EMPL->AsFloat()}, 1);
    const QString nombre = QrEmplenom_empl->AsString() + QLatin1Char(' ') + QrEmpleape_empl->AsString();
    QryNmAntcedtfNmbEmple->SetAsString(nombre);

    DtmGnLibre.ReConsultar(QrProto, {Empresa(), QryNmAntceCOD_PROT->AsInteger()}, 1);
    QryNmAntceDtfNmbProto->SetAsString(QrProtonom_prot->AsString());

    long double saldo = static_cast<long double>(QryNmAntceCES_CONS->AsFloat()) - QryNmAntceTOT_ANTI->AsFloat();
    if (!gBoSena) saldo += CesantiasConsolidadasUltimas(QryNmAntce);
    QryNmAntceDtfSaldo->SetAsFloat(static_cast<double>(saldo));
}

// ------------------------------------------------------------------ lifecycle

void TdtmNmAntce::QryNmAntceNewRecord(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    QryTemporal->Close();
    Lineas(QryTemporal, {QStringLiteral("SELECT PRO_ANTI"), QStringLiteral("FROM NM_PACES"),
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

    // Two clerks saving for one contract at once are checked one after the other. SQLite's
    // BEGIN IMMEDIATE already serialises the saves; PostgreSQL needs the row lock.
    if (Servidor()->Engine() == QLatin1String("POSTGRESQL") && !QryNmAntceCOD_EMPL->IsNull()
        && !QryNmAntceNRO_CONT->IsNull()) {
        const double empleado = QryNmAntceCOD_EMPL->AsFloat();
        const QString contrato = QryNmAntceNRO_CONT->AsString();
        QryTemporal->Close();
        Lineas(QryTemporal, {QStringLiteral("SELECT NRO_CONT"), QStringLiteral("  FROM NM_CONTR"),
                             QStringLiteral(" WHERE COD_EMPR = ") + Numero(Empresa()),
                             QStringLiteral("   AND COD_EMPL = :COD_EMPL"), QStringLiteral("   AND NRO_CONT = :NRO_CONT"),
                             QStringLiteral("   FOR UPDATE")});
        QryTemporal->ParamByName(QStringLiteral("COD_EMPL")).SetAsFloat(empleado);
        QryTemporal->ParamByName(QStringLiteral("NRO_CONT")).SetAsString(contrato);
        QryTemporal->Open();
    }

    long double tomado = 0;
    if (QryNmAntceTIP_ANTI->AsString() == QLatin1String("D"))
        tomado = RedondearPar(static_cast<double>(
            ValorCesantiasDefinitiva(QryNmAntceCOD_EMPL->AsFloat(), QryNmAntceNRO_CONT->AsString())));
    else
        tomado = static_cast<double>(TotalAnticiposAno(QryNmAntce, static_cast<qint16>(QryNmAntceANO_LIQU->AsInteger())));

    long double tope = QryNmAntceCES_CONS->AsFloat();
    if (!gBoSena) tope += static_cast<double>(CesantiasConsolidadasUltimas(QryNmAntce));

    if (static_cast<long double>(QryNmAntceVAL_ANTI->AsFloat()) + tomado > tope)
        throw Error(QStringLiteral("Valor total anticipo no puede ser mayor que saldo de Cesantias"));

    if (insertando) QryNmAntceRMT_ANTI->SetAsInteger(SiguienteConsecutivo());

    if (FMainForm) FMainForm->FDestinoClick(nullptr);
}

void TdtmNmAntce::QryNmAntceBeforeDelete(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    if (QryNmAntcePRO_CESA->AsString() == QLatin1String("S"))
        throw Error(QStringLiteral("Anticipo de Cesantia ya procesado no puede ser anulado..."));
    QryTemporal->Close();
    Lineas(QryTemporal, {QStringLiteral("DELETE FROM NM_DANTC"), QStringLiteral("WHERE COD_EMPR = ") + Numero(Empresa()),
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

// ------------------------------------------------------------------ numbering

int TdtmNmAntce::MayorConsecutivoGuardado()
{
    QryTemporal->Close();
    Lineas(QryTemporal, {QStringLiteral("select max(rmt_anti) as MAXIMO from NM_ANTCE"),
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
        Lineas(QryTemporal, {QStringLiteral("SELECT RMT_MAXI"), QStringLiteral("FROM GN_CORMT"),
                             QStringLiteral("WHERE COD_EMPR = ") + empresa, QStringLiteral("  AND NOM_TABL = 'NM_ANTCE'")});
        QryTemporal->Open();
        SField* maximo = QryTemporal->FindField(QStringLiteral("RMT_MAXI"));
        if (!maximo || maximo->IsNull()) {
            // Without a counter the number follows the highest stored one. On PostgreSQL the
            // company's numbering is held until this save ends, so a client saving at the same
            // time waits and then reads past our number instead of colliding with it.
            if (Servidor()->Engine() == QLatin1String("POSTGRESQL")) {
                QryTemporal->Close();
                Lineas(QryTemporal, {QStringLiteral("SELECT pg_advisory_xact_lock(") + Numero(kBloqueoNumeracion)
                                     + QStringLiteral(", ") + empresa + QLatin1Char(')')});
                QryTemporal->Open();
            }
            return MayorConsecutivoGuardado() + 1;
        }
        const qint64 leido = maximo->AsInteger();
        // A counter behind the stored advances would hand out a number taken already, and every
        // retry (whose rollback undoes the raise) would draw the same one: skip past them.
        const qint64 n = std::max<qint64>(leido, MayorConsecutivoGuardado() + 1);
        QryTemporal->Close();
        Lineas(QryTemporal, {QStringLiteral("UPDATE GN_CORMT"), QStringLiteral("SET RMT_MAXI = ") + Numero(n + 1),
                             QStringLiteral("WHERE COD_EMPR = ") + empresa, QStringLiteral("  AND NOM_TABL = 'NM_ANTCE'"),
                             QStringLiteral("  AND RMT_MAXI = ") + Numero(leido)});
        if (EjecutarTemporal(QStringLiteral("Error al actualizar GN_CORMT. ")) == 1) return static_cast<int>(n);
    }
    throw Error(QStringLiteral("Error al actualizar GN_CORMT. \rEl contador de NM_ANTCE cambia sin cesar; intente de nuevo."));
}

// ------------------------------------------------------------------ field rules

void TdtmNmAntce::QryNmAntceCOD_EMPLValidate(SField* Sender)
{
    if (Sender->IsNull()) return;
    const double empleado = Sender->AsFloat();
    QryTemporal->Close();
    Lineas(QryTemporal, {QStringLiteral("select nom_empl,ape_empl"), QStringLiteral("from bi_emple"), QStringLiteral("where"),
                         QStringLiteral("      cod_empr= :cod_empr and        "), QStringLiteral("      cod_empl= :cod_empl")});
    QryTemporal->ParamByName(QStringLiteral("cod_empr")).SetAsInteger(Empresa());
    QryTemporal->ParamByName(QStringLiteral("cod_empl")).SetAsFloat(empleado);
    QryTemporal->Open();
    if (QryTemporal->IsEmpty())
        throw Error(QString::fromUtf16(u"Código no valido para empleado [") + FormatGeneral(empleado) + QStringLiteral("]."));
    // Refused here, not in the change rule, so an employee without a contract leaves the advance
    // exactly as it was (also its employee).
    QryTemporal->Close();
    Lineas(QryTemporal, {QStringLiteral("SELECT NRO_CONT"), QStringLiteral("  FROM NM_CONTR"),
                         QStringLiteral(" WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL "), QStringLiteral(" ORDER BY IND_ACTI ")});
    QryTemporal->ParamByName(QStringLiteral("cod_empr")).SetAsInteger(Empresa());
    QryTemporal->ParamByName(QStringLiteral("cod_empl")).SetAsFloat(empleado);
    QryTemporal->Open();
    if (QryTemporal->IsEmpty())
        throw Error(QStringLiteral("El empleado ") + FormatGeneral(empleado) + QStringLiteral(" no tiene contratos."));
}

void TdtmNmAntce::QryNmAntceCOD_EMPLChange(SField* Sender)
{
    if (Sender->IsNull() || !Editando(QryNmAntce)) return;
    const double empleado = Sender->AsFloat();
    QryTemporal->Close();
    Lineas(QryTemporal, {QStringLiteral("SELECT NRO_CONT"), QStringLiteral("  FROM NM_CONTR"),
                         QStringLiteral(" WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL "), QStringLiteral(" ORDER BY IND_ACTI ")});
    QryTemporal->ParamByName(QStringLiteral("cod_empr")).SetAsInteger(Empresa());
    QryTemporal->ParamByName(QStringLiteral("cod_empl")).SetAsFloat(empleado);
    QryTemporal->Open();
    if (QryTemporal->IsEmpty())
        throw Error(QStringLiteral("El empleado ") + FormatGeneral(empleado) + QStringLiteral(" no tiene contratos."));
    const QString contrato = QryTemporal->FieldByName(QStringLiteral("nro_cont"))->AsString();

    QryNmAntceNRO_CONT->SetAsString(contrato);
    QryNmAntceCES_CONS->Clear();
    QryNmAntceANO_LIQU->Clear();
    QryNmAntceFEC_LIQU->Clear();
    QryNmAntceFEC_LIQU->SetAsDateTime(QDate::currentDate().startOfDay());
}

void TdtmNmAntce::QryNmAntceNRO_CONTValidate(SField* Sender)
{
    Q_UNUSED(Sender);
    QryNmAntceFEC_LIQU->SetAsDateTime(QDate::currentDate().startOfDay());
}

void TdtmNmAntce::QryNmAntceFEC_LIQUChange(SField* Sender)
{
    if (Sender->IsNull()) return;
    QryNmAntceANO_LIQU->SetAsInteger(Sender->AsDateTime().date().year());
}

void TdtmNmAntce::QryNmAntceANO_LIQUChange(SField* Sender)
{
    if (Sender->IsNull()) return;
    const long double consolidado = Cesantias_ConsolidadasAno(QryNmAntce, static_cast<qint16>(Sender->AsInteger()));
    QryNmAntceCES_CONS->SetAsFloat(static_cast<double>(consolidado));
}

void TdtmNmAntce::QryNmAntceCES_CONSChange(SField* Sender)
{
    if (Sender->IsNull()) return;
    if (QryNmAntceTIP_ANTI->AsString() == QLatin1String("D")) {
        const double definitiva =
            RedondearPar(ValorCesantiasDefinitiva(QryNmAntceCOD_EMPL->AsFloat(), QryNmAntceNRO_CONT->AsString()));
        QryNmAntceTOT_ANTI->SetAsFloat(definitiva);
        QryNmAntceVAL_ANTI->SetAsFloat(definitiva);
        if (FMainForm) FMainForm->ActivarValores(false);
    } else if (Sender->AsFloat() > 0) {
        const long double total = TotalAnticiposAno(QryNmAntce, static_cast<qint16>(QryNmAntceANO_LIQU->AsInteger()));
        QryNmAntceTOT_ANTI->SetAsFloat(static_cast<double>(total));
        QryNmAntceVAL_ANTI->SetAsFloat(0);
        if (FMainForm) FMainForm->ActivarValores(true);
    }
}

void TdtmNmAntce::QryNmAntceVAL_ANTIValidate(SField* Sender)
{
    if (Sender->IsNull()) return;
    const double valor = Sender->AsFloat();
    if (valor < 0) throw Error(QStringLiteral("Valor no valido para anticipo"));
    if (QryNmAntceTIP_ANTI->AsString() == QLatin1String("D")) return;
    // Measured against what the other advances leave, not against DtfSaldo, which still counts
    // the value being replaced.
    if (static_cast<long double>(valor) > SaldoSinEsteAnticipo())
        throw Error(QStringLiteral("Valor para anticipo no puede ser mayor que saldo de Cesantias."));
}

void TdtmNmAntce::QryNmAntceVAL_ANTIChange(SField* Sender)
{
    if (Sender->IsNull() || Sender->AsFloat() < 0) return;
    const long double total = TotalAnticiposAno(QryNmAntce, static_cast<qint16>(QryNmAntceANO_LIQU->AsInteger()));
    QryNmAntceTOT_ANTI->SetAsFloat(static_cast<double>(total));
    const long double conEste = static_cast<long double>(QryNmAntceTOT_ANTI->AsFloat()) + QryNmAntceVAL_ANTI->AsFloat();
    QryNmAntceTOT_ANTI->SetAsFloat(static_cast<double>(conEste));
}

void TdtmNmAntce::QryNmAntceTOT_ANTIValidate(SField* Sender)
{
    Q_UNUSED(Sender);
}

void TdtmNmAntce::QryNmAntcePAG_MENSValidate(SField* Sender)
{
    const QVariant valor = Sender->Value();
    const QString texto = Sender->IsNull() ? QString() : valor.toString();
    if (texto != QLatin1String("N") && texto != QLatin1String("S"))
        throw Error(QString::fromUtf16(u"Valor NO válido para Mensual  !!!"));
}

// ------------------------------------------------------------------ concept lines

void TdtmNmAntce::QryNmDAntcNewRecord(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    QryNmDAntcACT_USUA->SetAsString(CodiUsua());
    QryNmDAntcACT_HORA->SetAsDateTime(QDateTime::currentDateTime());
    QryNmDAntcACT_ESTA->SetAsString(QStringLiteral("A"));
    QryNmDAntcCOD_EMPR->SetAsInteger(Empresa());
    QryNmDAntcRMT_ANTI->SetAsInteger(0);
    QryNmDAntcSEC_CONC->SetAsInteger(0);
}

void TdtmNmAntce::QryNmDAntcAfterEdit(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    QryNmDAntcACT_USUA->SetAsString(CodiUsua());
    QryNmDAntcACT_HORA->SetAsDateTime(QDateTime::currentDateTime());
    QryNmDAntcACT_ESTA->SetAsString(QStringLiteral("M"));
}

void TdtmNmAntce::QryNmDAntcBeforePost(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    QryNmDAntcRMT_ANTI->SetValue(QryNmAntceRMT_ANTI->Value());
}

void TdtmNmAntce::QryNmDAntcCalcFields(SClientDataSet* DataSet)
{
    Q_UNUSED(DataSet);
    if (QryNmDAntcCOD_CONC->IsNull()) return;
    QryTemporal->Close();
    Lineas(QryTemporal, {QStringLiteral("SELECT NOM_CONC FROM NM_CONCE"), QStringLiteral("WHERE COD_EMPR = ") + Numero(Empresa()),
                         QStringLiteral("  AND COD_CONC = ") + Numero(QryNmDAntcCOD_CONC->AsInteger())});
    QryTemporal->Open();
    SField* nombre = QryTemporal->FindField(QStringLiteral("NOM_CONC"));
    const QString texto = nombre && !nombre->IsNull() ? nombre->AsString() : QString();
    QryNmDAntcDtfNmbConce->SetAsString(texto);
}
