// The record model: datasets, statements, parameters and fields as the forms and reports use them.
#include "DNmAntce.h"
#include <QMap>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

QString U(const char16_t* s) { return QString::fromUtf16(s); }

struct CampoEsperado {
    const char16_t* dataset;
    const char16_t* campo;
    FieldType tipo;
    int ancho;
    const char16_t* etiqueta;
    int banderas;
    FieldKind clase;
    bool monto;
};

constexpr int kUW = pfInUpdate | pfInWhere;
constexpr int kKey = pfInUpdate | pfInWhere | pfInKey;

const CampoEsperado kCampos[] = {
    {u"QryNmAntce", u"ACT_USUA", FieldType::String, 8, u"Usuario", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"ACT_HORA", FieldType::DateTime, 0, u"Fecha", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"ACT_ESTA", FieldType::FixedChar, 1, u"Operación", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"COD_EMPR", FieldType::SmallInt, 0, u"Empresa", kKey, FieldKind::Data, false},
    {u"QryNmAntce", u"RMT_ANTI", FieldType::Integer, 0, u"Consecutivo Interno", kKey, FieldKind::Data, false},
    {u"QryNmAntce", u"FEC_LIQU", FieldType::DateTime, 0, u"Fecha liquidación", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"ANO_LIQU", FieldType::SmallInt, 0, u"Año Liquidación", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"COD_EMPL", FieldType::Float, 0, u"Identificación", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"NRO_CONT", FieldType::String, 12, u"Nro. Contrato", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"COD_PROT", FieldType::SmallInt, 0, u"Código Prototipo", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"COD_REGI", FieldType::Integer, 0, u"Código Registro", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"VAL_ANTI", FieldType::Float, 0, u"Valor Anticipo", kUW, FieldKind::Data, true},
    {u"QryNmAntce", u"TOT_ANTI", FieldType::Float, 0, u"Total Anticipos", kUW, FieldKind::Data, true},
    {u"QryNmAntce", u"CES_CONS", FieldType::Float, 0, u"Cesantias consolidadas", kUW, FieldKind::Data, true},
    {u"QryNmAntce", u"TIP_ANTI", FieldType::FixedChar, 1, u"Tipo de Anticipo", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"PRO_CESA", FieldType::FixedChar, 1, u"Procesado", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"EST_ANTI", FieldType::FixedChar, 1, u"Estado Anticipo", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"OBS_ERVA", FieldType::FixedChar, 100, u"Observaciones", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"dtfNmbEmpresa", FieldType::String, 80, u"Nombre Empresa", 0, FieldKind::Lookup, false},
    {u"QryNmAntce", u"dtfNmbEmple", FieldType::String, 120, u"Nombre Empleado", 0, FieldKind::Calculated, false},
    {u"QryNmAntce", u"DtfNmbProto", FieldType::String, 40, u"Nombre Prototipo", 0, FieldKind::Calculated, false},
    {u"QryNmAntce", u"DtfSaldo", FieldType::Float, 0, u"Saldo", 0, FieldKind::Calculated, true},
    {u"QryNmAntce", u"CAS_CONT", FieldType::Integer, 0, u"Secuencial WorkFlow", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"ADJ_GUID", FieldType::String, 36, u"Identificador GUID", kUW, FieldKind::Data, false},
    {u"QryNmAntce", u"PAG_MENS", FieldType::String, 1, u"Mensual", kUW, FieldKind::Data, false},
    {u"QryNmDAntc", u"ACT_USUA", FieldType::FixedChar, 8, u"Usuario Actualización", kUW, FieldKind::Data, false},
    {u"QryNmDAntc", u"ACT_HORA", FieldType::DateTime, 0, u"Hora Actualización", kUW, FieldKind::Data, false},
    {u"QryNmDAntc", u"ACT_ESTA", FieldType::FixedChar, 1, u"Estado Actualización", kUW, FieldKind::Data, false},
    {u"QryNmDAntc", u"COD_EMPR", FieldType::SmallInt, 0, u"Empresa", kUW, FieldKind::Data, false},
    {u"QryNmDAntc", u"RMT_ANTI", FieldType::Integer, 0, u"Consecutivo", kUW, FieldKind::Data, false},
    {u"QryNmDAntc", u"COD_CONC", FieldType::SmallInt, 0, u"Código Concepto", kUW, FieldKind::Data, false},
    {u"QryNmDAntc", u"SEC_CONC", FieldType::SmallInt, 0, u"Secuencial Concepto", kUW, FieldKind::Data, false},
    {u"QryNmDAntc", u"VAL_CONC", FieldType::Float, 0, u"Valor Concepto", kUW, FieldKind::Data, true},
    {u"QryNmDAntc", u"DtfNmbConce", FieldType::String, 40, u"Nombre Concepto", 0, FieldKind::Calculated, false},
    {u"QrEmple", u"cod_empl", FieldType::Float, 0, u"cod_empl", kUW, FieldKind::Data, false},
    {u"QrEmple", u"nom_empl", FieldType::FixedChar, 25, u"nom_empl", kUW, FieldKind::Data, false},
    {u"QrEmple", u"ape_empl", FieldType::FixedChar, 25, u"ape_empl", kUW, FieldKind::Data, false},
    {u"QrProto", u"cod_prot", FieldType::SmallInt, 0, u"cod_prot", kUW, FieldKind::Data, false},
    {u"QrProto", u"nom_prot", FieldType::FixedChar, 40, u"nom_prot", kUW, FieldKind::Data, false},
    {u"QryNmProto", u"COD_PROT", FieldType::SmallInt, 0, u"COD_PROT", kUW, FieldKind::Data, false},
    {u"QryNmProto", u"NOM_PROT", FieldType::String, 40, u"NOM_PROT", kUW, FieldKind::Data, false},
    {u"QryNmProto", u"COD_CONC", FieldType::SmallInt, 0, u"COD_CONC", kUW, FieldKind::Data, false},
    {u"QryNmProto", u"NOM_CONC", FieldType::String, 40, u"NOM_CONC", kUW, FieldKind::Data, false},
};

TEST(AdvanceModel, EveryFieldWithItsTypeWidthLabelFormatAndFlags)
{
    TdtmNmAntce dtm;
    QString anterior;
    int orden = 0;
    for (const CampoEsperado& e : kCampos) {
        const QString dataset = U(e.dataset), campo = U(e.campo);
        SCOPED_TRACE(QString(dataset + QLatin1Char('.') + campo).toStdString());
        auto* ds = dtm.findChild<SClientDataSet*>(dataset);
        ASSERT_NE(ds, nullptr);
        if (dataset != anterior) orden = 0;
        anterior = dataset;
        auto* f = ds->findChild<SField*>(dataset + campo);
        ASSERT_NE(f, nullptr) << "field object named after its dataset and column";
        EXPECT_EQ(ds->Field(orden++), f) << "dataset order";
        EXPECT_EQ(f->FieldName(), campo);
        EXPECT_EQ(f->DataType(), e.tipo);
        EXPECT_EQ(f->Size(), e.ancho);
        EXPECT_EQ(f->DisplayLabel(), U(e.etiqueta));
        EXPECT_EQ(f->ProviderFlags(), e.banderas);
        EXPECT_EQ(f->Kind(), e.clase);
        EXPECT_EQ(f->DisplayFormat(), e.monto ? QStringLiteral("#,##0.00") : QString());
        EXPECT_EQ(f->EditFormat(), e.monto ? QStringLiteral("0.00") : QString());
    }
    EXPECT_EQ(dtm.QryNmAntce->FieldCount(), 25);
    EXPECT_EQ(dtm.QryNmDAntc->FieldCount(), 9);
    EXPECT_EQ(dtm.QryNmAntceVAL_ANTI->objectName(), QStringLiteral("QryNmAntceVAL_ANTI"));
    EXPECT_EQ(dtm.QryNmAntcedtfNmbEmpresa->LookupKeyFields(), QStringLiteral("COD_EMPR"));
    EXPECT_EQ(dtm.QryNmAntcedtfNmbEmpresa->LookupResultField(), QStringLiteral("NOM_EMPR"));
    EXPECT_EQ(dtm.QryNmAntcedtfNmbEmpresa->KeyFields(), QStringLiteral("COD_EMPR"));
    EXPECT_FALSE(dtm.gBoSena);
}

struct DataSetEsperado {
    const char16_t* nombre;
    const char16_t* proveedor;
    const char16_t* tabla;
    QStringList lineas;
    QList<std::pair<QString, FieldType>> parametros;
    bool filtro;
};

TEST(AdvanceModel, DataSetsWithProviderTableStatementAndParameters)
{
    const QStringList temporal{
        QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI,"),
        QStringLiteral("       TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, TOT_ANTI, CES_CONS, CAS_CONT, ADJ_GUID"),
        QStringLiteral("  FROM NM_ANTCE")};
    const DataSetEsperado esperados[] = {
        {u"QryNmAntce", u"DtsPNmAntce", u"NM_ANTCE",
         {temporal[0], temporal[1], QStringLiteral(",PAG_MENS  FROM NM_ANTCE")}, {}, true},
        {u"QryNmDAntc", u"DtsPNmDAntc", u"NM_DANTC",
         {QStringLiteral("SELECT * FROM NM_DANTC "), QStringLiteral("WHERE COD_EMPR = :CODEMPR"), QStringLiteral("  AND RMT_ANTI = :RMTANTI")},
         {{QStringLiteral("CODEMPR"), FieldType::SmallInt}, {QStringLiteral("RMTANTI"), FieldType::Integer}}, false},
        {u"QrEmple", u"DtsPEmple", u"",
         {QStringLiteral("select cod_empl, nom_empl, ape_empl"), QStringLiteral("from bi_emple"),
          QStringLiteral("where cod_empr = :CODEMPR"), QStringLiteral("  and cod_empl = :CODEMPL")},
         {{QStringLiteral("CODEMPR"), FieldType::SmallInt}, {QStringLiteral("CODEMPL"), FieldType::Float}}, false},
        {u"QrProto", u"DtsPProto", u"",
         {QStringLiteral("select cod_prot, nom_prot from nm_tprot "), QStringLiteral("where cod_empr = :CODEMPR"),
          QStringLiteral("  and cod_prot = :CODPROT")},
         {{QStringLiteral("CODEMPR"), FieldType::SmallInt}, {QStringLiteral("CODPROT"), FieldType::SmallInt}}, false},
        {u"QryNmProto", u"DtsPNmProto", u"",
         {QStringLiteral("select a.cod_prot,a.nom_prot,b.cod_conc,c.nom_conc"), QStringLiteral("from nm_tprot a,nm_proto b,nm_conce c"),
          QStringLiteral("where a.cod_empr = b.cod_empr and"), QStringLiteral("      a.cod_prot = b.cod_prot and"),
          QStringLiteral("      b.cod_empr = c.cod_empr and"), QStringLiteral("      b.cod_conc=c.cod_conc and"),
          QStringLiteral("      a.cod_empr= :cod_empr and"), QStringLiteral("      a.cod_prot= :cod_prot")},
         {{QStringLiteral("cod_empr"), FieldType::SmallInt}, {QStringLiteral("cod_prot"), FieldType::SmallInt}}, false},
        {u"QryTemporal", u"DtsPTemporal", u"", temporal, {}, true},
        {u"QryNmCesen", u"DtsPNmCesen", u"", temporal, {}, true},
    };
    TdtmNmAntce dtm;
    for (const DataSetEsperado& e : esperados) {
        SCOPED_TRACE(QString::fromUtf16(e.nombre).toStdString());
        auto* ds = dtm.findChild<SClientDataSet*>(QString::fromUtf16(e.nombre));
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(ds->ProviderName(), QString::fromUtf16(e.proveedor));
        EXPECT_EQ(ds->SMainTable(), QString::fromUtf16(e.tabla));
        EXPECT_EQ(ds->SQL().Lines(), e.lineas);
        EXPECT_EQ(ds->CommandText(), e.lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        ASSERT_EQ(ds->Params().Count(), e.parametros.size());
        for (int i = 0; i < ds->Params().Count(); ++i) {
            EXPECT_EQ(ds->Params()[i].Name(), e.parametros[i].first);
            EXPECT_EQ(ds->Params()[i].DataType(), e.parametros[i].second);
        }
        EXPECT_EQ(ds->Filter(), e.filtro ? QStringLiteral("cod_empr>0") : QString());
        EXPECT_FALSE(ds->Filtered());
        EXPECT_FALSE(ds->SAuditFields());
        EXPECT_EQ(ds->Company(), 0);
        EXPECT_EQ(ds->RemoteServer(), nullptr) << "no connection until the main form exists";
    }
}

// Exactly the events and field rules of the design are bound, and no others.
TEST(AdvanceModel, EventsAndFieldRulesAreBoundExactlyAsDesigned)
{
    TdtmNmAntce dtm;
    using H = SClientDataSet::Handler SClientDataSet::*;
    const struct {
        const char* nombre;
        H evento;
        bool enAnticipos, enLineas;
    } eventos[] = {
        {"BeforeOpen", &SClientDataSet::BeforeOpen, false, false},   {"AfterOpen", &SClientDataSet::AfterOpen, false, false},
        {"BeforeClose", &SClientDataSet::BeforeClose, false, false}, {"AfterClose", &SClientDataSet::AfterClose, false, false},
        {"BeforeInsert", &SClientDataSet::BeforeInsert, false, false}, {"OnNewRecord", &SClientDataSet::OnNewRecord, true, true},
        {"AfterInsert", &SClientDataSet::AfterInsert, false, false}, {"BeforeEdit", &SClientDataSet::BeforeEdit, true, false},
        {"AfterEdit", &SClientDataSet::AfterEdit, false, true},      {"BeforePost", &SClientDataSet::BeforePost, true, true},
        {"AfterPost", &SClientDataSet::AfterPost, false, false},     {"BeforeCancel", &SClientDataSet::BeforeCancel, false, false},
        {"AfterCancel", &SClientDataSet::AfterCancel, false, false}, {"BeforeDelete", &SClientDataSet::BeforeDelete, true, false},
        {"AfterDelete", &SClientDataSet::AfterDelete, false, false}, {"BeforeScroll", &SClientDataSet::BeforeScroll, false, false},
        {"AfterScroll", &SClientDataSet::AfterScroll, true, false},  {"OnCalcFields", &SClientDataSet::OnCalcFields, true, true},
    };
    for (const auto& e : eventos) {
        SCOPED_TRACE(e.nombre);
        EXPECT_EQ(static_cast<bool>(dtm.QryNmAntce->*e.evento), e.enAnticipos);
        EXPECT_EQ(static_cast<bool>(dtm.QryNmDAntc->*e.evento), e.enLineas);
        for (SClientDataSet* otro : {dtm.QrEmple, dtm.QrProto, dtm.QryNmProto, dtm.QryTemporal, dtm.QryNmCesen})
            EXPECT_FALSE(static_cast<bool>(otro->*e.evento)) << otro->objectName().toStdString();
    }
    EXPECT_TRUE(static_cast<bool>(dtm.QryNmAntce->OnPostError));

    const QMap<QString, QPair<bool, bool>> reglas{
        {QStringLiteral("COD_EMPL"), {true, true}},  {QStringLiteral("NRO_CONT"), {true, false}},
        {QStringLiteral("FEC_LIQU"), {false, true}}, {QStringLiteral("ANO_LIQU"), {false, true}},
        {QStringLiteral("CES_CONS"), {false, true}}, {QStringLiteral("VAL_ANTI"), {true, true}},
        {QStringLiteral("TOT_ANTI"), {true, false}}, {QStringLiteral("PAG_MENS"), {true, false}},
    };
    for (SClientDataSet* ds : {dtm.QryNmAntce, dtm.QryNmDAntc}) {
        for (SField* f : ds->Fields()) {
            SCOPED_TRACE(QString(ds->objectName() + QLatin1Char('.') + f->FieldName()).toStdString());
            const QPair<bool, bool> esperado = ds == dtm.QryNmAntce ? reglas.value(f->FieldName()) : QPair<bool, bool>();
            EXPECT_EQ(static_cast<bool>(f->OnValidate), esperado.first);
            EXPECT_EQ(static_cast<bool>(f->OnChange), esperado.second);
        }
    }
}

TEST(AdvanceModel, OnlyTheSenasTaxNumberReadAsANumberIsSena)
{
    const struct { const char* nit; bool sena; } casos[] = {
        {"899999034", true}, {" 899999034 ", true}, {"899999034.0", true}, {"899999034-1", false},
        {"NIT899999034", false}, {"899999035", false}, {"", false}, {"900000001", false},
    };
    for (const auto& c : casos) EXPECT_EQ(TdtmNmAntce::NitEsSena(QString::fromLatin1(c.nit)), c.sena) << c.nit;
}

struct Redondeo {
    long double valor;
    double esperado;
};

TEST(AdvanceModel, DefinitiveRoundedHalfToEven)
{
    const Redondeo casos[] = {{1234.5L, 1234}, {1235.5L, 1236}, {850400.50L, 850400}, {850400.51L, 850401},
                              {0.5L, 0}, {-2.5L, -2}, {600000, 600000}};
    for (const Redondeo& c : casos) EXPECT_EQ(TdtmNmAntce::RedondearPar(c.valor), c.esperado) << static_cast<double>(c.valor);
}

}  // namespace
