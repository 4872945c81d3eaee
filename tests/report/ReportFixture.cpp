#include "ReportFixture.h"
#include "Application.h"
#include "DtmGnLibre.h"
#include "SField.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace zentra;

namespace rt {

namespace {

SField* Campo(SClientDataSet& ds, const char* nombre, FieldType tipo, int ancho = 0, FieldKind clase = FieldKind::Data)
{
    return new SField(&ds, QLatin1String(nombre), tipo, ancho, clase);
}

void Monto(SField* f)
{
    f->SetDisplayFormat(QStringLiteral("#,##0.00"));
    f->SetEditFormat(QStringLiteral("0.00"));
}

}  // namespace

QString LogoBase64(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 140));
    {
        QPainter p(&image);
        p.fillRect(width / 4, height / 4, width / 2, height / 2, QColor(240, 180, 20));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

DatosReporte::DatosReporte()
    : frxDBQryGnEmpre(nullptr, QStringLiteral("frxDBQryGnEmpre"), &CdsGnEmpre, TfrxDBDataset::Range::CurrentRow),
      frxDBNmAntce(nullptr, QStringLiteral("frxDBNmAntce"), &QryNmAntce),
      frxDBNmDAntc(nullptr, QStringLiteral("frxDBNmDAntc"), &QryNmDAntc)
{
    m_db = test::ConnectFreshServer(test::Backend::Sqlite);
    admin = m_db.db->Admin();
    conexion.SetAppServer(std::shared_ptr<IAppServer>(std::move(m_db.server)));
    Application().SetTag(1);
    Empresa(QStringLiteral("EMPRESA DE PRUEBA S.A."), QStringLiteral("900123456-7"), LogoBase64());
    Empleado(1001, QStringLiteral("ANA MARIA"), QStringLiteral("ROJAS"));
    Empleado(1002, QStringLiteral("LUIS"), QStringLiteral("PEREZ"));
    admin->RunScript(QStringLiteral("INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, 120, 'ANTICIPO CESANTIAS');\n"
                                    "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, 121, 'RETENCION FUENTE');\n"
                                    "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, 122, 'AJUSTE AL PESO');\n"));
    Campos();
    m_reporte = std::make_unique<TfrxReport>(nullptr, QStringLiteral("frxReporte"));
    m_reporte->LoadFromResource(QStringLiteral(":/report/frxReporte.xml"));
    m_reporte->SetDataSet(QStringLiteral("QryGnEmpre"), &frxDBQryGnEmpre);
    m_reporte->SetDataSet(QStringLiteral("QryNmAntce"), &frxDBNmAntce);
    m_reporte->SetDataSet(QStringLiteral("QryNmDAntc"), &frxDBNmDAntc);
    m_reporte->OnGetValue = [this](const QString& VarName, QVariant& Value) {
        if (VarName == QLatin1String("gStNomProg")) Value = QStringLiteral("ZNmAntce");
        if (VarName == QLatin1String("gStCodUsua")) Value = usuario;
    };
    m_reporte->SetRunDateTime(momento);
}

DatosReporte::~DatosReporte()
{
    m_reporte.reset();
    QryNmAntce.AfterScroll = nullptr;
}

void DatosReporte::Campos()
{
    for (SClientDataSet* ds : {&CdsGnEmpre, &QryNmAntce, &QryNmDAntc, &QrEmple, &QrConce}) ds->SetRemoteServer(&conexion);

    CdsGnEmpre.setObjectName(QStringLiteral("CdsGnEmpre"));
    CdsGnEmpre.SetProviderName(QStringLiteral("DtsPGnEmpre"));
    CdsGnEmpre.SQL().Add(QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, BMP_REPO FROM GN_EMPRE ORDER BY COD_EMPR"));

    QryNmAntce.setObjectName(QStringLiteral("QryNmAntce"));
    QryNmAntce.SetProviderName(QStringLiteral("DtsPNmAntce"));
    QryNmAntce.SetSMainTable(QStringLiteral("NM_ANTCE"));
    QryNmAntce.SQL().Add(QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI,"));
    QryNmAntce.SQL().Add(QStringLiteral("       TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, TOT_ANTI, CES_CONS, CAS_CONT, ADJ_GUID"));
    QryNmAntce.SQL().Add(QStringLiteral(",PAG_MENS  FROM NM_ANTCE"));
    QryNmAntce.SQL().Add(QStringLiteral("WHERE COD_EMPR = :CODEMPR ORDER BY RMT_ANTI"));
    Campo(QryNmAntce, "ACT_USUA", FieldType::String, 8);
    Campo(QryNmAntce, "ACT_HORA", FieldType::DateTime);
    Campo(QryNmAntce, "ACT_ESTA", FieldType::FixedChar, 1);
    Campo(QryNmAntce, "COD_EMPR", FieldType::SmallInt)->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    Campo(QryNmAntce, "RMT_ANTI", FieldType::Integer)->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    Campo(QryNmAntce, "FEC_LIQU", FieldType::DateTime);
    Campo(QryNmAntce, "ANO_LIQU", FieldType::SmallInt);
    Campo(QryNmAntce, "COD_EMPL", FieldType::Float);
    Campo(QryNmAntce, "NRO_CONT", FieldType::String, 12);
    Campo(QryNmAntce, "COD_PROT", FieldType::SmallInt);
    Campo(QryNmAntce, "COD_REGI", FieldType::Integer);
    Monto(Campo(QryNmAntce, "VAL_ANTI", FieldType::Float));
    Monto(Campo(QryNmAntce, "TOT_ANTI", FieldType::Float));
    Monto(Campo(QryNmAntce, "CES_CONS", FieldType::Float));
    Campo(QryNmAntce, "TIP_ANTI", FieldType::FixedChar, 1);
    Campo(QryNmAntce, "PRO_CESA", FieldType::FixedChar, 1);
    Campo(QryNmAntce, "EST_ANTI", FieldType::FixedChar, 1);
    Campo(QryNmAntce, "OBS_ERVA", FieldType::FixedChar, 100);
    SField* empresa = Campo(QryNmAntce, "dtfNmbEmpresa", FieldType::String, 80, FieldKind::Lookup);
    empresa->SetLookup(&CdsGnEmpre, QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"), QStringLiteral("COD_EMPR"));
    SField* nombre = Campo(QryNmAntce, "dtfNmbEmple", FieldType::String, 120, FieldKind::Calculated);
    Campo(QryNmAntce, "DtfNmbProto", FieldType::String, 40, FieldKind::Calculated);
    Monto(Campo(QryNmAntce, "DtfSaldo", FieldType::Float, 0, FieldKind::Calculated));
    Campo(QryNmAntce, "CAS_CONT", FieldType::Integer);
    Campo(QryNmAntce, "ADJ_GUID", FieldType::String, 36);
    Campo(QryNmAntce, "PAG_MENS", FieldType::String, 1);

    QrEmple.SetProviderName(QStringLiteral("DtsPEmple"));
    QrEmple.SQL().Add(QStringLiteral("select nom_empl, ape_empl from bi_emple where cod_empr = :CODEMPR and cod_empl = :CODEMPL"));
    QryNmAntce.OnCalcFields = [this, nombre](SClientDataSet*) {
        DtmGnLibre.ReConsultar(&QrEmple, {1, QryNmAntce.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat()}, 1);
        nombre->SetAsString(QrEmple.IsEmpty() ? QString()
                                              : QrEmple.FieldByName(QStringLiteral("nom_empl"))->AsString() + QLatin1Char(' ') +
                                                    QrEmple.FieldByName(QStringLiteral("ape_empl"))->AsString());
    };

    QryNmDAntc.setObjectName(QStringLiteral("QryNmDAntc"));
    QryNmDAntc.SetProviderName(QStringLiteral("DtsPNmDAntc"));
    QryNmDAntc.SetSMainTable(QStringLiteral("NM_DANTC"));
    QryNmDAntc.SQL().Add(QStringLiteral("SELECT * FROM NM_DANTC "));
    QryNmDAntc.SQL().Add(QStringLiteral("WHERE COD_EMPR = :CODEMPR"));
    QryNmDAntc.SQL().Add(QStringLiteral("  AND RMT_ANTI = :RMTANTI"));
    Campo(QryNmDAntc, "ACT_USUA", FieldType::FixedChar, 8);
    Campo(QryNmDAntc, "ACT_HORA", FieldType::DateTime);
    Campo(QryNmDAntc, "ACT_ESTA", FieldType::FixedChar, 1);
    Campo(QryNmDAntc, "COD_EMPR", FieldType::SmallInt);
    Campo(QryNmDAntc, "RMT_ANTI", FieldType::Integer);
    Campo(QryNmDAntc, "COD_CONC", FieldType::SmallInt);
    Campo(QryNmDAntc, "SEC_CONC", FieldType::SmallInt);
    Monto(Campo(QryNmDAntc, "VAL_CONC", FieldType::Float));
    SField* concepto = Campo(QryNmDAntc, "DtfNmbConce", FieldType::String, 40, FieldKind::Calculated);
    QrConce.SetProviderName(QStringLiteral("DtsPTemporal"));
    QrConce.SQL().Add(QStringLiteral("SELECT NOM_CONC FROM NM_CONCE WHERE COD_EMPR = :CODEMPR AND COD_CONC = :CODCONC"));
    QryNmDAntc.OnCalcFields = [this, concepto](SClientDataSet*) {
        DtmGnLibre.ReConsultar(&QrConce, {1, QryNmDAntc.FieldByName(QStringLiteral("COD_CONC"))->AsInteger()}, 1);
        concepto->SetAsString(QrConce.IsEmpty() ? QString() : QrConce.FieldByName(QStringLiteral("NOM_CONC"))->AsString());
    };

    // The lines follow the advance, as the data module's after-scroll handler makes them.
    QryNmAntce.AfterScroll = [this](SClientDataSet*) {
        ++scrolls;
        DtmGnLibre.ReConsultar(&QryNmDAntc, {1, QryNmAntce.FieldByName(QStringLiteral("RMT_ANTI"))->Value()}, 1);
    };
}

void DatosReporte::Empresa(const QString& nombre, const QString& nit, const QVariant& logo)
{
    admin->Execute(QStringLiteral("DELETE FROM GN_EMPRE WHERE COD_EMPR = 1"));
    admin->Execute(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, BMP_REPO) VALUES (1, :N, :T, :L)"),
                   {nombre, nit, logo});
}

void DatosReporte::Empleado(double codigo, const QString& nombre, const QString& apellido)
{
    admin->Execute(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (1, :C, :N, :A)"),
                   {codigo, nombre, apellido});
}

int DatosReporte::Agregar(const Anticipo& a)
{
    const int rmt = m_siguiente++;
    admin->Execute(QStringLiteral("INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, "
                                  "NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, "
                                  "PAG_MENS) VALUES ('PRUEBA', :H, 'A', 1, :R, :F, :Y, :E, :C, 10, 0, :V, :V2, :K, 'A', 'N', 'N', '', :M)"),
                   {QDateTime(a.fecha, QTime(8, 0)), rmt, QDateTime(a.fecha, QTime(0, 0)), a.ano, a.empleado, a.contrato, a.valor, a.valor,
                    a.consolidado, a.mensual});
    for (const Linea& l : a.lineas)
        admin->Execute(QStringLiteral("INSERT INTO NM_DANTC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) "
                                      "VALUES ('PRUEBA', :H, 'A', 1, :R, :C, 0, :V)"),
                       {QDateTime(a.fecha, QTime(8, 0)), rmt, l.concepto, l.valor});
    return rmt;
}

int DatosReporte::AgregarConDosLineas()
{
    Anticipo a;
    a.lineas = {{120, 300000}, {121, 200000}};
    return Agregar(a);
}

void DatosReporte::AgregarVarios(int cuantos, int lineasPorAnticipo)
{
    admin->Begin();
    for (int i = 0; i < cuantos; ++i) {
        Anticipo a;
        a.empleado = i % 2 ? 1002 : 1001;
        a.valor = 100000 + 1000 * i;
        for (int k = 0; k < lineasPorAnticipo; ++k) a.lineas.push_back({120 + k % 3, 1000.5 * (k + 1)});
        Agregar(a);
    }
    admin->Commit();
}

void DatosReporte::Abrir()
{
    CdsGnEmpre.Close();
    CdsGnEmpre.Open();
    CdsGnEmpre.Locate(QStringLiteral("COD_EMPR"), 1);
    QryNmAntce.Close();
    QryNmAntce.ParamByName(QStringLiteral("CODEMPR")).SetValue(1);
    QryNmAntce.Open();
}

const ReportDocument& DatosReporte::Preparar()
{
    if (!QryNmAntce.Active()) Abrir();
    m_reporte->PrepareReport();
    return m_reporte->PreparedPages();
}

}  // namespace rt
