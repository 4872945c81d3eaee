/*
 * Builds an advance report over a fresh SQLite database and fills that database with rows for the
 * tests to print. The constructor does the whole wiring and adds company 1, two employees and
 * three concepts; the Agregar methods then insert advances through the administrator's connection,
 * not through the datasets. Because of that, a dataset that is already open has to be reopened by
 * Abrir to read them, while Preparar opens the advances by itself the first time. Advance numbers
 * come from one counter per object, starting at 1.
 */
#include "ReportFixture.h"
#include "Application.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace zentra;

namespace rt {

QString LogoBase64(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 140));
    {
        // The painter lives in its own block so that it is finished with the image before the
        // image is encoded.
        QPainter p(&image);
        p.fillRect(width / 4, height / 4, width / 2, height / 2, QColor(240, 180, 20));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// These take the addresses of the two advance datasets through references into dtm, so dtm and the
// references must stay declared before them. The company's dataset is limited to its current row,
// which Abrir sets to company 1.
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
    admin->RunScript(
        QStringLiteral("INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, 120, 'ANTICIPO CESANTIAS');\n"
                       "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, 121, 'RETENCION FUENTE');\n"
                       "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, 122, 'AJUSTE AL PESO');\n"));
    CdsGnEmpre.setObjectName(QStringLiteral("CdsGnEmpre"));
    CdsGnEmpre.SetRemoteServer(&conexion);
    CdsGnEmpre.SetProviderName(QStringLiteral("DtsPGnEmpre"));
    CdsGnEmpre.SQL().Add(
        QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, BMP_REPO FROM GN_EMPRE ORDER BY COD_EMPR"));
    dtm.SetMainForm(&forma, &conexion, &CdsGnEmpre);
    // The data module's own handler is kept and called after counting; without that call the
    // concept lines would no longer follow the advance.
    auto propio = dtm.QryNmAntce->AfterScroll;
    dtm.QryNmAntce->AfterScroll = [this, propio](SClientDataSet* ds) {
        ++scrolls;
        propio(ds);
    };
    m_reporte = std::make_unique<TfrxReport>(nullptr, QStringLiteral("frxReporte"));
    m_reporte->LoadFromResource(QStringLiteral(":/report/frxReporte.xml"));
    m_reporte->SetDataSet(QStringLiteral("QryGnEmpre"), &frxDBQryGnEmpre);
    m_reporte->SetDataSet(QStringLiteral("QryNmAntce"), &frxDBNmAntce);
    m_reporte->SetDataSet(QStringLiteral("QryNmDAntc"), &frxDBNmDAntc);
    // Names other than these two leave Value as it came. usuario is read when the report asks, so
    // a test may change it until then.
    m_reporte->OnGetValue = [this](const QString& VarName, QVariant& Value) {
        if (VarName == QLatin1String("gStNomProg")) Value = QStringLiteral("ZNmAntce");
        if (VarName == QLatin1String("gStCodUsua")) Value = usuario;
    };
    m_reporte->SetRunDateTime(momento);
}

DatosReporte::~DatosReporte() { m_reporte.reset(); }

void DatosReporte::Empresa(const QString& nombre, const QString& nit, const QVariant& logo)
{
    // Deleting first lets a test replace the company that the constructor has already inserted.
    admin->Execute(QStringLiteral("DELETE FROM GN_EMPRE WHERE COD_EMPR = 1"));
    admin->Execute(
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, BMP_REPO) VALUES (1, :N, :T, :L)"),
        {nombre, nit, logo});
}

void DatosReporte::Empleado(double codigo, const QString& nombre, const QString& apellido)
{
    admin->Execute(
        QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (1, :C, :N, :A)"),
        {codigo, nombre, apellido});
}

int DatosReporte::Agregar(const Anticipo& a)
{
    const int rmt = m_siguiente++;
    admin->Execute(
        QStringLiteral(
            "INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, "
            "NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, "
            "PAG_MENS) VALUES ('PRUEBA', :H, 'A', 1, :R, :F, :Y, :E, :C, 10, 0, :V, :V2, :K, 'A', 'N', 'N', '', :M)"),
        {QDateTime(a.fecha, QTime(8, 0)), rmt, QDateTime(a.fecha, QTime(0, 0)), a.ano, a.empleado, a.contrato, a.valor,
         a.valor, a.consolidado, a.mensual});
    // SEC_CONC is 0 on each line, so the concept is what tells an advance's lines apart.
    for (const Linea& l : a.lineas)
        admin->Execute(
            QStringLiteral(
                "INSERT INTO NM_DANTC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) "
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

void DatosReporte::AgregarDatosFijos()
{
    AgregarConDosLineas();
    Anticipo b;
    b.empleado = 1002;
    b.contrato = QStringLiteral("K-7");
    b.consolidado = 2500000.75;
    b.valor = 125000;
    b.mensual = QStringLiteral("S");
    Agregar(b);
    Anticipo c;
    c.valor = 90000;
    c.ano = 2023;
    c.fecha = QDate(2023, 12, 31);
    // These lines add up to 88,200.50, with a negative amount and one below 1, while the advance
    // itself says 90,000.
    c.lineas = {{120, 90000}, {121, -1800}, {122, 0.5}};
    Agregar(c);
}

void DatosReporte::AgregarVarios(int cuantos, int lineasPorAnticipo)
{
    // One transaction for the lot: SQLite would otherwise commit each insert on its own, 120 times
    // for 30 advances of three lines.
    admin->Begin();
    for (int i = 0; i < cuantos; ++i) {
        Anticipo a;
        a.empleado = i % 2 ? 1002 : 1001;
        a.valor = 100000 + 1000 * i;
        // Line amounts are 1000.5, 2001, 3001.5 and so on; concepts run 120, 121, 122, and a
        // fourth line would take 120 again.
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
    QryNmAntce.Open();
}

const ReportDocument& DatosReporte::Preparar()
{
    if (!QryNmAntce.Active()) Abrir();
    m_reporte->PrepareReport();
    return m_reporte->PreparedPages();
}

}  // namespace rt
