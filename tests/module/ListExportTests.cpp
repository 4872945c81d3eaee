// The advances' list exported through the module's exports ZVeExportarListaCsvW and
// ZVeExportarListaXlsxW, by a host that loads CNmAntce.zmod with QLibrary and builds no window: the
// session the host verified, the company's advances only, in the window's order, the list's
// titles and words, the calculated name of every row, and the file read back as a spreadsheet
// program reads it (the workbook by Python's zipfile). A refusal says why and leaves nothing.
#include "Application.h"
#include "CNmAntce.h"
#include "ComString.h"
#include "Globals.h"
#include "ServerAdmin.h"
#include "SessionRegistry.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "XlsxReadBack.h"
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibrary>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zentra;
using zentra::test::S;

namespace {

// Points into the string's own zero-terminated UTF-16 buffer, so the result is good only while
// that QString lives unchanged. A temporary such as U(S("1;1")) lasts until the end of the full
// call expression, which is long enough for an argument but not for a stored pointer.
const char16_t* U(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

using ExportFn = decltype(&ZVeExportarListaCsvW);

// In column order, which both formats rely on: joined with ";" it is the CSV's first line, and
// index c is workbook column 'A' + c. So index 7, "Valor Anticipo", is H, index 9, "Total
// Anticipos", is J, and index 14, "Saldo", is O.
const QStringList kTitulos{S("Identificación"),  S("Nombre Empleado"),  S("Nro. Contrato"),    S("Fecha liquidación"),
                           S("Año Liquidación"),  S("Código Prototipo"), S("Código Registro"),  S("Valor Anticipo"),
                           S("Cesantias consolidadas"), S("Total Anticipos"), S("Procesado"), S("Tipo de Anticipo"),
                           S("Estado Anticipo"), S("Observaciones"), S("Saldo"), S("Mensual")};

// Gives the lines without their endings. A file that can't be opened gives an empty list and one
// without the UTF-8 mark gives the single line "sin BOM", so either fails the caller's line count,
// which prints what was read.
QStringList LineasCsv(const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF")) return {S("sin BOM")};
    // The three bytes of the mark are skipped before decoding. Only CR LF splits, so a bare LF
    // would stay inside its line and upset the count.
    QStringList lineas = QString::fromUtf8(bytes.mid(3)).split(S("\r\n"));
    // A file that ends in CR LF splits into one last empty piece, dropped here. Only one is
    // dropped, so a stray blank line at the end still shows.
    if (!lineas.isEmpty() && lineas.last().isEmpty()) lineas.removeLast();
    return lineas;
}

class ListExport : public testing::TestWithParam<test::Backend> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(GetParam());
        m_library.setFileName(QString::fromUtf8(CNMANTCE_PATH));
        ASSERT_TRUE(m_library.load()) << m_library.errorString().toStdString();
        m_csv = reinterpret_cast<ExportFn>(m_library.resolve("ZVeExportarListaCsvW"));
        m_xlsx = reinterpret_cast<ExportFn>(m_library.resolve("ZVeExportarListaXlsxW"));
        // A symbol that is not exported resolves to null. A fatal failure in SetUp keeps the test
        // body from running, so no test calls a null pointer.
        ASSERT_NE(m_csv, nullptr);
        ASSERT_NE(m_xlsx, nullptr);
        db = std::make_unique<test::TestDatabase>(GetParam());
        admin = db->InstallDemo();
        // A name as Colombian payrolls hold them.
        db->Admin()->RunScript(
            S("UPDATE BI_EMPLE SET NOM_EMPL = 'MARÍA FERNANDA', APE_EMPL = 'LÓPEZ PEÑA' WHERE COD_EMPL = 52345678"));
    }

    // What the launcher does at its login.
    std::shared_ptr<IAppServer> HostLogin(int company)
    {
        // Must run before Exportar, which takes the company from gStCodiEmpr. The tests keep the
        // returned session until they end, so the host is still connected while the export runs.
        std::shared_ptr<IAppServer> session = SessionRegistry::Process().Connect(db->ConfigFor(admin));
        // The reset goes first, so that the values assigned below are the ones left standing.
        ResetSessionGlobals();
        gStCodiUsua = session->UserCode();
        gStPassUsua = admin.password;
        gStCodiEmpr = QString::number(company);
        gStTipoUsuario = session->UserType();
        Application().SetTag(company);
        return session;
    }

    // Calls either export with the connection the host used and hands back its result, 0 for
    // success. The text it gave goes to mensaje, for the caller's assertion to print.
    int Exportar(ExportFn fn, const QString& archivo, QString* mensaje)
    {
        const ServerConfig c = db->ConfigFor(admin);
        // SQLite is named by its file, with an empty server. PostgreSQL takes the database's name
        // and a server as host:port, so host db1 with port 5432 becomes "db1:5432".
        const bool sqlite = GetParam() == test::Backend::Sqlite;
        const QString protocol = sqlite ? S("SQLITE") : S("POSTGRESQL");
        const QString server = sqlite ? QString() : QStringLiteral("%1:%2").arg(c.host).arg(c.port);
        const QString database = sqlite ? db->SqliteFile() : c.database;
        const QString none, version = S("1.0;2026-05-04");
        // Starts with a text in it, so the check after a successful call holds only if the export
        // itself set the pointer to null.
        char16_t* texto = ComStringAlloc(u"lo de antes");
        const int resultado = fn(U(protocol), U(database), U(server), U(c.user), U(admin.password), U(gStCodiEmpr),
                                 U(none), U(version), U(archivo), &texto);
        *mensaje = ComStringToQString(texto);
        EXPECT_EQ(resultado == 0, texto == nullptr) << "a message comes with a refusal, and only then";
        ComStringFree(texto);
        return resultado;
    }

    // m_csv and m_xlsx are addresses inside this library, so it must stay loaded for as long as
    // they are called.
    QLibrary m_library;
    ExportFn m_csv = nullptr;
    ExportFn m_xlsx = nullptr;
    std::unique_ptr<test::TestDatabase> db;
    test::TestUser admin;
};

TEST_P(ListExport, WritesTheCompanysListAsCsvWithTheListsTitlesAndWords)
{
    const std::shared_ptr<IAppServer> host = HostLogin(1);
    // Counted after the login, so that a difference later can come only from the export.
    const int componentes = Application().ComponentCount();
    QTemporaryDir carpeta;
    const QString csv = carpeta.filePath(S("anticipos.csv"));
    QString mensaje;
    ASSERT_EQ(Exportar(m_csv, csv, &mensaje), 0) << mensaje.toStdString();
    EXPECT_TRUE(QGuiApplication::topLevelWindows().isEmpty()) << "no window was made";
    EXPECT_EQ(Application().ComponentCount(), componentes);
    // Hidden files are listed too, so a temporary file left beside the list would fail this.
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{S("anticipos.csv")});

    const QStringList lineas = LineasCsv(csv);
    // The titles, three advances and the total.
    ASSERT_EQ(lineas.size(), 5) << lineas.join(u'\n').toStdString();
    EXPECT_EQ(lineas.at(0), kTitulos.join(u';'));
    // The company's advances in their numbers' order; the other company's are not there.
    EXPECT_TRUE(lineas.at(1).startsWith(
        S("1010123456;CARLOS ANDRES RAMIREZ GOMEZ;2022-014;10/02/2026;2026;10;0;1000000,00;3480000,00;"
          "1000000,00;No;Anticipo;No;ANTICIPO PARA COMPRA DE VIVIENDA;")))
        << lineas.at(1).toStdString();
    // Total Anticipos runs on within the year: 1000000,00 of the row before plus 850000,50 gives
    // 1850000,50. Amounts have a decimal comma and no thousands separator. Only the start of the
    // row is compared, which leaves Saldo and Mensual out.
    EXPECT_TRUE(lineas.at(2).startsWith(
        S("1010123456;CARLOS ANDRES RAMIREZ GOMEZ;2022-014;04/05/2026;2026;10;0;850000,50;3480000,00;"
          "1850000,50;Si;Anticipo;Si;ANTICIPO PARA EDUCACION;")))
        << lineas.at(2).toStdString();
    // The name joins the two columns that SetUp changed, and its accents show that the text was
    // written as UTF-8.
    EXPECT_TRUE(
        lineas.at(3).startsWith(S("52345678;MARÍA FERNANDA LÓPEZ PEÑA;2020-007;18/03/2026;2026;10;0;500000,00;")))
        << lineas.at(3).toStdString();
    // Mensual, the last column, says "Sí" with its accent, while Procesado and Estado Anticipo say
    // "Si" without it.
    EXPECT_TRUE(lineas.at(3).endsWith(S(";Sí"))) << lineas.at(3).toStdString();
    // 1000000,00 + 850000,50 + 500000,00 = 2350000,50, in the eighth cell. The row keeps all 15
    // separators, so it has the same 16 cells as the titles.
    EXPECT_EQ(lineas.at(4), S("Total;;;;;;;2350000,50;;;;;;;;"));
}

TEST_P(ListExport, WritesTheCompanysListAsAWorkbookWithTypedCellsAndATotal)
{
    const std::shared_ptr<IAppServer> host = HostLogin(2);
    QTemporaryDir carpeta;
    const QString xlsx = carpeta.filePath(S("sena.xlsx"));
    QString mensaje;
    ASSERT_EQ(Exportar(m_xlsx, xlsx, &mensaje), 0) << mensaje.toStdString();
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{S("sena.xlsx")});

    const test::XlsxReadBack libro(xlsx);
    // The titles, two advances and the total.
    EXPECT_EQ(libro.Rows(), (QList<int>{1, 2, 3, 4}));
    for (int c = 0; c < kTitulos.size(); ++c) {
        // One letter is enough for 16 titles, A to P. Past 26 this sum would no longer name a
        // column.
        const test::XlsxCell titulo = libro.Cell(QString(QChar(u'A' + c)) + S("1"));
        EXPECT_EQ(titulo.value, kTitulos.at(c));
        EXPECT_TRUE(titulo.bold);
    }
    EXPECT_EQ(libro.Pane().value(S("ySplit")).toString(), S("1")) << "the titles stay in place";
    // A number cell and not text, though it holds an identification.
    EXPECT_EQ(libro.Cell(S("A2")).type, S("n"));
    EXPECT_EQ(libro.Cell(S("A2")).value, S("1020304050"));
    EXPECT_EQ(libro.Cell(S("B3")).value, S("LUIS ALBERTO PEREZ CASTRO"));
    EXPECT_EQ(libro.Cell(S("D2")).format, S("dd/mm/yyyy"));
    EXPECT_EQ(libro.Cell(S("H2")).format, S("#,##0.00"));
    EXPECT_EQ(libro.Cell(S("H3")).value.toDouble(), 750000);
    EXPECT_EQ(libro.Cell(S("A4")).value, S("Total"));
    // The range stops at the last advance, so the total does not include itself.
    EXPECT_EQ(libro.Cell(S("H4")).formula, S("SUM(H2:H3)"));
    // The value stored with the formula, for readers that don't calculate. With 750000 in H3, it
    // needs 1200000 in H2.
    EXPECT_EQ(libro.Cell(S("H4")).value.toDouble(), 1950000);
    EXPECT_FALSE(libro.Cell(S("J4")).present) << "Total Anticipos already sums the year's advances";
    EXPECT_FALSE(libro.Cell(S("O4")).present) << "nor is the balance summed";
    // Column 2 is B, the employee's name, and the longest name checked here has 25 characters.
    EXPECT_GE(libro.Width(2), double(S("LUIS ALBERTO PEREZ CASTRO").size())) << "the names fit";
}

INSTANTIATE_TEST_SUITE_P(Engines, ListExport, test::AllBackends(), test::BackendParamName);

// One way to be refused, tried on one export.
struct Rechazo {
    const char* nombre;
    const char* exportacion;  // the export's symbol
    const char* archivo;  // "%" stands for the test's folder
    int empresa;
    // Only the export gets the wrong password; the host's own login uses the right one.
    bool claveErrada;
    bool anterior;  // a file is there already, read-only: it stays as it was
    const char* mensaje;  // "%" the folder, "#" the user's code
};
// GoogleTest finds this by the argument's type and names the case in its output, instead of
// dumping the struct's bytes.
void PrintTo(const Rechazo& c, std::ostream* os) { *os << c.nombre; }

class ListExportRefusal : public testing::TestWithParam<Rechazo> {};

TEST_P(ListExportRefusal, SaysWhyAndLeavesNothing)
{
    const Rechazo& c = GetParam();
    const char* simbolo = c.exportacion;
    QLibrary biblioteca(QString::fromUtf8(CNMANTCE_PATH));
    ASSERT_TRUE(biblioteca.load()) << biblioteca.errorString().toStdString();
    const auto exportar = reinterpret_cast<ExportFn>(biblioteca.resolve(simbolo));
    ASSERT_NE(exportar, nullptr);
    test::TestDatabase db(test::Backend::Sqlite);
    const test::TestUser admin = db.InstallDemo();
    // The host is logged in properly in every case, so a wrong password has to be refused even
    // with a good session open in the process.
    const std::shared_ptr<IAppServer> host = SessionRegistry::Process().Connect(db.ConfigFor(admin));
    ResetSessionGlobals();
    gStCodiUsua = host->UserCode();
    gStPassUsua = admin.password;
    gStCodiEmpr = QString::number(c.empresa);
    Application().SetTag(c.empresa);
    QTemporaryDir carpeta;
    // With the folder /tmp/x, "%/anticipos" becomes "/tmp/x/anticipos". The same filling serves
    // path and message, so they agree, and an empty name stays empty.
    const auto conCarpeta = [&](const char* texto) {
        return S(texto).replace(u'%', carpeta.path()).replace(u'#', admin.code);
    };
    const QString archivo = conCarpeta(c.archivo);
    if (c.anterior) {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("la lista de ayer");
        f.close();
        // Comes after the writing, since a read-only file could not be opened to be filled.
        ASSERT_TRUE(QFile::setPermissions(archivo, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // Taken once yesterday's file is in place, so that file is expected afterwards. Folders are
    // listed too, which would reveal a "no" folder created on the way to the missing path.
    const QStringList antes = QDir(carpeta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const QString protocol = S("SQLITE"), none, password = c.claveErrada ? admin.password + S("x") : admin.password;
    char16_t* texto = nullptr;
    EXPECT_EQ(exportar(U(protocol), U(db.SqliteFile()), U(none), U(admin.code), U(password), U(gStCodiEmpr), U(none),
                       U(S("1;1")), U(archivo), &texto),
              1);
    // The whole message is compared, so a change of wording in the module needs the same change in
    // kRechazos.
    EXPECT_EQ(ComStringToQString(texto), conCarpeta(c.mensaje));
    ComStringFree(texto);
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), antes)
        << "nothing is left";
    // The listing compares names only, so the old contents are read again to show that they were
    // not replaced.
    if (c.anterior) {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("la lista de ayer"));
    }
}

constexpr const char* kCsv = "ZVeExportarListaCsvW";
constexpr const char* kXlsx = "ZVeExportarListaXlsxW";
// Each cause appears twice, once per export, with the same message: the refusal must not depend on
// the format. A new cause needs both rows.
const Rechazo kRechazos[] = {
    {"Carpeta que no existe Csv", kCsv, "%/no/existe/anticipos", 1, false, false,
     "No se puede escribir el archivo «%/no/existe/anticipos»: la carpeta «%/no/existe» no existe."},
    {"Carpeta que no existe Xlsx", kXlsx, "%/no/existe/anticipos", 1, false, false,
     "No se puede escribir el archivo «%/no/existe/anticipos»: la carpeta «%/no/existe» no existe."},
    {"Empresa ajena Csv", kCsv, "%/anticipos", 77, false, false, "El usuario # no puede abrir la empresa 77."},
    {"Empresa ajena Xlsx", kXlsx, "%/anticipos", 77, false, false, "El usuario # no puede abrir la empresa 77."},
    {"Clave errada Csv", kCsv, "%/anticipos", 1, true, false, "Usuario o contraseña incorrectos."},
    {"Clave errada Xlsx", kXlsx, "%/anticipos", 1, true, false, "Usuario o contraseña incorrectos."},
    {"Archivo de solo lectura Csv", kCsv, "%/anticipos", 1, false, true,
     "No se puede escribir el archivo «%/anticipos»: es de solo lectura y no se reemplaza."},
    {"Archivo de solo lectura Xlsx", kXlsx, "%/anticipos", 1, false, true,
     "No se puede escribir el archivo «%/anticipos»: es de solo lectura y no se reemplaza."},
    {"Sin nombre Csv", kCsv, "", 1, false, false, "No se indicó el nombre del archivo."},
    {"Sin nombre Xlsx", kXlsx, "", 1, false, false, "No se indicó el nombre del archivo."},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListExportRefusal, testing::ValuesIn(kRechazos), test::CaseParamName<Rechazo>);

}  // namespace
