// The launcher's --list-csv and --list-xlsx run as a month-end job runs them: a program without a
// display, the password in ZENTRA_PASSWORD, on either engine. Exit 0 only with the file complete;
// every failure says why on stderr, exits non-zero and leaves nothing under the name given (a
// file already there stays as it was).
#include "LauncherProcess.h"
#include "ServerAdmin.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "TinyDisk.h"
#include "XlsxReadBack.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using zentra::test::Backend;

// Reads the text as UTF-8, which the accents and the « » of the messages need. QStringLiteral
// takes only literals, so it could not convert the texts held in the case table.
QString S(const char* text) { return QString::fromUtf8(text); }

enum class Formato { Csv, Xlsx };

// One export: the format picks the option and the file name, falla what is broken beforehand, and
// the last two fields what the run has to answer.
struct Caso {
    const char* nombre;
    Formato formato;
    // What goes wrong, and what the run must say on stderr ("%" the file given).
    enum class Falla {
        Ninguna,
        SinClave,
        ClaveErrada,
        EmpresaAjena,
        CarpetaQueNoExiste,
        SoloLectura,
        DiscoLleno
    } falla;
    // 0 for a written file, 2 when the password is missing from the environment, 1 for the other
    // failures.
    int codigo;
    const char* errores;
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

// Each test gets its own database on the backend of its parameter, so the change made to the
// employee's name reaches no other test.
class ListLauncher : public testing::TestWithParam<std::tuple<Backend, Caso>> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(std::get<0>(GetParam()));
        db = std::make_unique<zentra::test::TestDatabase>(std::get<0>(GetParam()));
        admin = db->InstallDemo();
        // The accented letters and the Ñ take two bytes each in UTF-8, so a wrong conversion
        // between the database and the file shows in the name read back.
        db->Admin()->RunScript(
            S("UPDATE BI_EMPLE SET NOM_EMPL = 'MARÍA FERNANDA', APE_EMPL = 'LÓPEZ PEÑA' WHERE COD_EMPL = 52345678"));
    }

    // The session's options on this engine.
    QStringList Sesion(const QString& empresa) const
    {
        const zentra::ServerConfig c = db->ConfigFor(admin);
        QStringList args;
        // PostgreSQL needs protocol, server and database name; for SQLite the file's path is
        // enough. Host and port travel as one argument: localhost and 5432 give "localhost:5432".
        if (db->GetBackend() == Backend::Postgres)
            args << S("--protocol") << S("POSTGRESQL") << S("--server")
                 << QStringLiteral("%1:%2").arg(c.host).arg(c.port) << S("--database") << c.database;
        else
            args << S("--database") << db->SqliteFile();
        return args << S("--user") << admin.code << S("--company") << empresa;
    }

    // Held by pointer because the backend is known only from the test's parameter, and is checked
    // in SetUp before a database is made on it.
    std::unique_ptr<zentra::test::TestDatabase> db;
    zentra::test::TestUser admin;
};

TEST_P(ListLauncher, ExitsZeroOnlyWithTheFileCompleteAndLeavesNothingOnFailure)
{
    const Caso& c = std::get<1>(GetParam());
    using F = Caso::Falla;
    const bool xlsx = c.formato == Formato::Xlsx;
    const zentra::test::TinyDisk disco(16);
    // Without the small disk the full-disk cases cannot run. In CI mode that is a failure, so a
    // missing mount is noticed there; elsewhere the case is skipped with the reason.
    if (c.falla == F::DiscoLleno && !disco.Mounted()) {
        if (zentra::test::CiMode()) FAIL() << disco.Why().toStdString();
        GTEST_SKIP() << disco.Why().toStdString();
    }
    QTemporaryDir carpeta;
    const QString nombre = xlsx ? S("anticipos.xlsx") : S("anticipos.csv");
    QString archivo = carpeta.filePath(nombre);
    if (c.falla == F::CarpetaQueNoExiste) archivo = carpeta.filePath(S("no-hay/carpeta/") + nombre);
    if (c.falla == F::DiscoLleno) {
        archivo = disco.FilePath(nombre);
        // The disk full to its last byte.
        QFile relleno(disco.FilePath(S("relleno")));
        // Unbuffered, so that each write reaches the file system at once. Through QFile's buffer a
        // write could report success before the disk had refused it.
        ASSERT_TRUE(relleno.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray bloque(512, 'x');
        // Ends at the first write that returns fewer than 512 bytes, or -1, which is when the disk
        // has no room left.
        while (relleno.write(bloque) == bloque.size()) {
        }
    }
    if (c.falla == F::SoloLectura) {
        QFile anterior(archivo);
        ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
        anterior.write("la lista de ayer");
        anterior.close();
        ASSERT_TRUE(QFile::setPermissions(archivo, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const QString folder = QFileInfo(archivo).absolutePath();
    // Taken after the preparation, so it already holds the filler or yesterday's list, and a
    // failed run must leave exactly these names. For the folder that does not exist the list is
    // empty.
    const QStringList antes = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QList<QPair<QString, QString>> entorno{{S("ZENTRA_PASSWORD"), admin.password}, {S("QT_QPA_PLATFORM"), QString()},
                                           {S("DISPLAY"), QString()}, {S("WAYLAND_DISPLAY"), QString()}};
    // A null value removes the variable from the child's environment. The password has to stay the
    // first entry of the list, as this line and the next change it by position.
    if (c.falla == F::SinClave) entorno[0].second = QString();
    if (c.falla == F::ClaveErrada) entorno[0].second = admin.password + S("x");
    const QString opcion = xlsx ? S("--list-xlsx") : S("--list-csv");
    const Resultado r = Ejecutar(Sesion(c.falla == F::EmpresaAjena ? S("77") : S("1")) << opcion << archivo, entorno);

    EXPECT_EQ(r.codigo, c.codigo) << r.errores.toStdString();
    // The "%" becomes the full path given on the command line, so the message has to name the file
    // as the caller wrote it and not a temporary one.
    EXPECT_TRUE(r.errores.contains(S(c.errores).replace(u'%', archivo))) << r.errores.toStdString();
    EXPECT_FALSE(r.errores.contains(admin.password)) << "the password is never shown";
    if (c.falla != F::Ninguna) {
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), antes)
            << "nothing is left";
        if (c.falla == F::SoloLectura) {
            QFile anterior(archivo);
            ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
            EXPECT_EQ(anterior.readAll(), QByteArray("la lista de ayer"));
        }
        return;
    }
    EXPECT_TRUE(r.salida.contains(S("lista de anticipos en ") + archivo)) << r.salida.toStdString();
    // Nothing but the finished file may be in the folder, so a working file has to be gone by the
    // time the run ends.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{nombre});
    // The company's three advances, the name as written, and their total.
    if (xlsx) {
        const zentra::test::XlsxReadBack libro(archivo);
        // Five rows are a heading, three advances and the total. The employee renamed in SetUp is
        // therefore the third advance, in row 4, and the total stands in row 5.
        EXPECT_EQ(libro.Rows(), (QList<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(libro.Cell(S("B4")).value, S("MARÍA FERNANDA LÓPEZ PEÑA"));
        EXPECT_EQ(libro.Cell(S("H5")).value.toDouble(), 2350000.5);
    } else {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The last line ends with a line break as well, which would give an empty sixth piece;
        // SkipEmptyParts drops it, and the same five rows remain as in the workbook.
        const QStringList lineas = QString::fromUtf8(f.readAll()).split(S("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lineas.size(), 5);
        EXPECT_TRUE(lineas.at(3).startsWith(S("52345678;MARÍA FERNANDA LÓPEZ PEÑA;"))) << lineas.at(3).toStdString();
        // Seven semicolons after "Total" put the sum in the eighth column, the workbook's H. The
        // number is written with a decimal comma and two decimals: 2350000.5 becomes 2350000,50.
        EXPECT_EQ(lineas.at(4), S("Total;;;;;;;2350000,50;;;;;;;;"));
    }
}

// --help, which the manual page is made from, names both options; it needs no display.
TEST(ListLauncherHelp, NamesBothExportsOfTheList)
{
    const Resultado r = Ejecutar({S("--help")}, {{S("DISPLAY"), QString()}, {S("QT_QPA_PLATFORM"), QString()}});
    EXPECT_EQ(r.codigo, 0) << r.errores.toStdString();
    for (const char* opcion : {"--list-csv <archivo>", "--list-xlsx <archivo>"})
        EXPECT_TRUE(r.salida.contains(S(opcion))) << opcion << " in\n" << r.salida.toStdString();
}

using F = Caso::Falla;
// Each failure is listed for both formats. The missing password names the option that was used,
// and the full disk has a different text for each format; the other messages are shared.
const Caso kCasos[] = {
    {"Escrito Csv", Formato::Csv, F::Ninguna, 0, ""},
    {"Escrito Xlsx", Formato::Xlsx, F::Ninguna, 0, ""},
    {"Sin clave Csv", Formato::Csv, F::SinClave, 2,
     "--list-csv necesita el nombre del archivo y la contraseña en ZENTRA_PASSWORD"},
    {"Sin clave Xlsx", Formato::Xlsx, F::SinClave, 2,
     "--list-xlsx necesita el nombre del archivo y la contraseña en ZENTRA_PASSWORD"},
    {"Clave errada Csv", Formato::Csv, F::ClaveErrada, 1, "Usuario o contraseña incorrectos."},
    {"Clave errada Xlsx", Formato::Xlsx, F::ClaveErrada, 1, "Usuario o contraseña incorrectos."},
    {"Empresa ajena Csv", Formato::Csv, F::EmpresaAjena, 1, "no puede abrir la empresa 77."},
    {"Empresa ajena Xlsx", Formato::Xlsx, F::EmpresaAjena, 1, "no puede abrir la empresa 77."},
    {"Carpeta que no existe Csv", Formato::Csv, F::CarpetaQueNoExiste, 1,
     "No se puede escribir el archivo «%»: la carpeta"},
    {"Carpeta que no existe Xlsx", Formato::Xlsx, F::CarpetaQueNoExiste, 1,
     "No se puede escribir el archivo «%»: la carpeta"},
    {"Solo lectura Csv", Formato::Csv, F::SoloLectura, 1,
     "No se puede escribir el archivo «%»: es de solo lectura y no se reemplaza."},
    {"Solo lectura Xlsx", Formato::Xlsx, F::SoloLectura, 1,
     "No se puede escribir el archivo «%»: es de solo lectura y no se reemplaza."},
    {"Disco lleno Csv", Formato::Csv, F::DiscoLleno, 1, "No se puede escribir el archivo «%»: el disco de la carpeta"},
    {"Disco lleno Xlsx", Formato::Xlsx, F::DiscoLleno, 1,
     "No se puede escribir el archivo «%»: no queda espacio en el disco."},
};

// Combine pairs each backend with each of the 14 cases, so a new row in the table runs on every
// backend.
INSTANTIATE_TEST_SUITE_P(Engines, ListLauncher,
                         testing::Combine(zentra::test::AllBackends(), testing::ValuesIn(kCasos)),
                         zentra::test::BackendCaseName<Caso>);

}  // namespace
