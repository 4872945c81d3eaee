// The zentra launcher run as a program, offscreen and without dialogs (ZENTRA_PASSWORD set).
#include "LauncherProcess.h"
#include "PdfTools.h"
#include "PgSession.h"
#include "TestDatabase.h"
#include "TinyDisk.h"
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tests take this window title in stdout as the sign that the window was loaded: present after
// a good run, absent after a refused one. It is searched with contains, so it must match the
// printed title character for character, accent included.
const QString kTitulo = QStringLiteral("GESTION Y ADMON. DE REC. HUMANOS - Nómina - Anticipos sobre Cesantias");

// SHA-256 of the file's whole content, so that two calls around a run tell whether a byte changed.
// A file that cannot be opened gives an empty array, which equals no real hash: even an empty file
// hashes to 32 bytes.
QByteArray Huella(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(Launcher, FirstRunCreatesTheDemoDatabaseAndOpensTheWindow)
{
    QTemporaryDir dir;
    // The folder "datos" does not exist in the new temporary folder, so the first run has to
    // create it as well as the database file.
    const QString demo = dir.filePath(QStringLiteral("datos/demo.sqlite"));
    // One random text is both the password given to the demo's user and the one used to sign in,
    // so the run can enter the database it has just created. Being random, it cannot turn up in
    // the output by chance, which gives the two checks for its absence their meaning.
    const QString clave = zentra::test::RandomText(12);
    const Resultado r = Ejecutar({QStringLiteral("--exit-after-load")},
                                 {{QStringLiteral("ZENTRA_DEMO_DB"), demo},
                                  {QStringLiteral("ZENTRA_DEMO_PASSWORD"), clave},
                                  {QStringLiteral("ZENTRA_PASSWORD"), clave}});
    EXPECT_EQ(r.codigo, 0) << r.errores.toStdString();
    EXPECT_TRUE(r.salida.contains(kTitulo)) << r.salida.toStdString();
    EXPECT_FALSE(r.salida.contains(clave));
    EXPECT_FALSE(r.errores.contains(clave));
    EXPECT_TRUE(QFile::exists(demo));

    // The second run finds it and asks for no demo password.
    const Resultado otra = Ejecutar({QStringLiteral("--exit-after-load")},
                                    {{QStringLiteral("ZENTRA_DEMO_DB"), demo},
                                     {QStringLiteral("ZENTRA_DEMO_PASSWORD"), QString()},
                                     {QStringLiteral("ZENTRA_PASSWORD"), clave}});
    // Signing in with the first run's password shows that the database found is the one created
    // then, with its user still in it.
    EXPECT_EQ(otra.codigo, 0) << otra.errores.toStdString();
    EXPECT_TRUE(otra.salida.contains(kTitulo));
}

// One refused start: what is passed or broken, and the text stderr must contain. The test fills in
// valid values for the rest, so each case has a single cause for its refusal.
struct CasoRechazo {
    const char* nombre;
    QStringList args;
    // An "x" is added to the administrator's real password, so the result can never equal it,
    // whatever password the demo was given.
    bool claveErrada;
    // ZENTRA_MODULE_DIR is pointed at an empty folder for the run.
    bool sinModulo;
    const char* mensaje;  // %1: the administrator's code
};
// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// its type. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const CasoRechazo& c, std::ostream* os) { *os << c.nombre; }

// A wrong password and an unknown user expect the same text, so the answer does not tell whether a
// user code exists. Only the company case holds %1.
const CasoRechazo kRechazos[] = {
    {"AWrongPassword", {}, true, false, "Usuario o contraseña incorrectos."},
    {"AnUnknownUser",
     {QStringLiteral("--user"), QStringLiteral("NADIE")},
     false,
     false,
     "Usuario o contraseña incorrectos."},
    {"ACompanyNotTheUsers",
     {QStringLiteral("--company"), QStringLiteral("77")},
     false,
     false,
     "El usuario %1 no puede abrir la empresa 77."},
    {"NoModule", {}, false, true, "No se encontró el módulo de anticipos"},
};

class LauncherRefusal : public testing::TestWithParam<CasoRechazo> {};

// Hashes the database file before and after the run: equal hashes show that the refused start did
// not change the file, not even to note the failed sign-in.
TEST_P(LauncherRefusal, EndsWithAClearMessageAndWritesNothing)
{
    const CasoRechazo& caso = GetParam();
    zentra::test::TestDatabase db(zentra::test::Backend::Sqlite);
    const zentra::test::TestUser admin = db.InstallDemo();
    QTemporaryDir vacia;
    QList<QPair<QString, QString>> env{
        {QStringLiteral("ZENTRA_PASSWORD"), admin.password + (caso.claveErrada ? QStringLiteral("x") : QString())}};
    if (caso.sinModulo) env.append({QStringLiteral("ZENTRA_MODULE_DIR"), vacia.path()});
    // arg() is called only for a text that holds %1, since QString warns about an argument with no
    // place to go. With the code ABC the company message would become "El usuario ABC no puede
    // abrir la empresa 77."
    const QString mensaje = QString::fromUtf8(caso.mensaje).contains(QStringLiteral("%1"))
        ? QString::fromUtf8(caso.mensaje).arg(admin.code)
        : QString::fromUtf8(caso.mensaje);
    // Taken after InstallDemo, which fills the file, and before the launcher starts, so that a
    // difference can come only from the run.
    const QByteArray antes = Huella(db.SqliteFile());
    QStringList args{QStringLiteral("--exit-after-load"), QStringLiteral("--database"), db.SqliteFile()};
    // A case that brings its own --user gets no second one: for AnUnknownUser the command line
    // holds just NADIE, with the administrator's password.
    if (!caso.args.contains(QStringLiteral("--user"))) args << QStringLiteral("--user") << admin.code;
    args << caso.args;
    const Resultado r = Ejecutar(args, env);
    EXPECT_NE(r.codigo, 0);
    EXPECT_TRUE(r.errores.contains(mensaje)) << r.errores.toStdString();
    EXPECT_FALSE(r.salida.contains(kTitulo));
    EXPECT_EQ(Huella(db.SqliteFile()), antes);
}

INSTANTIATE_TEST_SUITE_P(Cases, LauncherRefusal, testing::ValuesIn(kRechazos),
                         zentra::test::CaseParamName<CasoRechazo>);

// Both runs name the same absent path, first as --database and then as the demo's place. Each has
// to leave it absent, and the first check must come before the second run, or a file could not be
// traced to the run that made it.
TEST(Launcher, AMissingDatabaseOrDemoPasswordEndsWithAClearMessageAndCreatesNothing)
{
    zentra::test::TestDatabase db(zentra::test::Backend::Sqlite);
    // Neither run opens this database. It supplies a real user code and password, so that the
    // credentials are not what ends the runs.
    const zentra::test::TestUser admin = db.InstallDemo();
    QTemporaryDir vacia;
    const QString falta = vacia.filePath(QStringLiteral("no-esta.sqlite"));

    const Resultado sinBase = Ejecutar({QStringLiteral("--exit-after-load"), QStringLiteral("--database"), falta,
                                        QStringLiteral("--user"), admin.code},
                                       {{QStringLiteral("ZENTRA_PASSWORD"), admin.password}});
    EXPECT_NE(sinBase.codigo, 0);
    EXPECT_TRUE(sinBase.errores.contains(QStringLiteral("no existe"))) << sinBase.errores.toStdString();
    // SQLite's default way of opening a path creates the file when it is missing; this check would
    // catch such an empty database left behind.
    EXPECT_FALSE(QFile::exists(falta));

    // First run without a demo password: nothing is created.
    const Resultado sinClave = Ejecutar({QStringLiteral("--exit-after-load")},
                                        {{QStringLiteral("ZENTRA_DEMO_DB"), falta},
                                         {QStringLiteral("ZENTRA_DEMO_PASSWORD"), QString()},
                                         {QStringLiteral("ZENTRA_PASSWORD"), admin.password}});
    EXPECT_NE(sinClave.codigo, 0);
    // ZENTRA_PASSWORD is set in this run, so the message has to name the other variable, the one
    // that was removed.
    EXPECT_TRUE(sinClave.errores.contains(QStringLiteral("ZENTRA_DEMO_PASSWORD"))) << sinClave.errores.toStdString();
    EXPECT_FALSE(QFile::exists(falta));
}

// A batch job's export: no display, the company's list as the window lists it, the report's PDF.
TEST(Launcher, ReportPdfExportsTheCompanysAdvancesWithoutADisplay)
{
    zentra::test::TestDatabase db(zentra::test::Backend::Sqlite);
    const zentra::test::TestUser admin = db.InstallDemo();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("anticipos.pdf"));
    // The null values take both variables out of the child's environment. The launcher is not told
    // to run offscreen, so it has to manage without a display by itself.
    const QList<QPair<QString, QString>> entorno{{QStringLiteral("ZENTRA_PASSWORD"), admin.password},
                                                 {QStringLiteral("QT_QPA_PLATFORM"), QString()},
                                                 {QStringLiteral("DISPLAY"), QString()}};
    // Keeps the database, the user and the environment the same, so the exports made through it
    // differ only in file and company.
    const auto exportar = [&](const QString& archivo, const QString& empresa) {
        return Ejecutar({QStringLiteral("--database"), db.SqliteFile(), QStringLiteral("--user"), admin.code,
                         QStringLiteral("--company"), empresa, QStringLiteral("--report-pdf"), archivo},
                        entorno);
    };
    // The two companies expect different names and different counts, 3 and 2, so a report that
    // ignored --company would fail for at least one of them.
    const struct {
        const char* empresa;
        const char* nombre;
        const char* registros;
    } empresas[] = {{"1", "ZENTRA DEMOSTRACION S.A.S.", "3"}, {"2", "SERVICIO NACIONAL DE APRENDIZAJE SENA", "2"}};
    for (const auto& e : empresas) {
        SCOPED_TRACE(e.empresa);
        // Both companies export to the same path. Without this, a second run that wrote nothing
        // could be judged by the first company's PDF. For the first company there is nothing to
        // remove and the call just returns false.
        QFile::remove(pdf);
        const Resultado r = exportar(pdf, QString::fromLatin1(e.empresa));
        // An assertion and not an expectation: without a finished export there is no PDF to read
        // the text from.
        ASSERT_EQ(r.codigo, 0) << r.errores.toStdString();
        const QString texto = zentra::test::PdfText(pdf);
        EXPECT_TRUE(texto.contains(QString::fromLatin1(e.nombre))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Usuario: ") + admin.code));
        EXPECT_TRUE(texto.contains(QStringLiteral("Zentra: ZNmAntce")));
        // \s+ accepts whatever blanks the text extraction leaves between label and number, and \b
        // ends the number: where 3 is expected, "3" at the end of a line matches and "30" does
        // not.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Número registros detalle:\\s+") + QLatin1String(e.registros)
                                       + QStringLiteral("\\b"))
                        .match(texto)
                        .hasMatch())
            << texto.toStdString();
        EXPECT_FALSE(r.errores.contains(admin.password));
    }

    // A place that cannot be written: a clear message, and nothing under the name.
    const QString mala = dir.filePath(QStringLiteral("no-hay/carpeta/anticipos.pdf"));
    // The folders "no-hay/carpeta" do not exist, so the file cannot be created even by root, whom
    // permission bits would not stop.
    const Resultado r = exportar(mala, QStringLiteral("1"));
    EXPECT_NE(r.codigo, 0);
    EXPECT_TRUE(r.errores.contains(QStringLiteral("No se puede escribir el archivo"))) << r.errores.toStdString();
    EXPECT_FALSE(QFile::exists(mala));

    // Without the password in the environment there is nobody to ask: refused at once.
    const Resultado sinClave =
        Ejecutar({QStringLiteral("--database"), db.SqliteFile(), QStringLiteral("--report-pdf"), pdf},
                 {{QStringLiteral("ZENTRA_PASSWORD"), QString()}, {QStringLiteral("QT_QPA_PLATFORM"), QString()}});
    // This code is checked exactly, while the unwritable path above only has to give one other
    // than zero.
    EXPECT_EQ(sinClave.codigo, 2);
    EXPECT_TRUE(sinClave.errores.contains(QStringLiteral("ZENTRA_PASSWORD")));
}

// Another session keeps the advances locked (any role that may change them may LOCK them from
// psql): the export waits no longer than the session's lock limit, says the database is busy, and
// does not pass an unread list off as an empty report.
TEST(Launcher, ReportPdfOfAListAnotherSessionKeepsLockedIsRefusedNotExportedEmpty)
{
    ZENTRA_REQUIRE_BACKEND(zentra::test::Backend::Postgres);
    zentra::test::TestDatabase db(zentra::test::Backend::Postgres);
    const zentra::test::TestUser admin = db.InstallDemo();
    // The result is dereferenced without a check, which relies on the backend requirement at the
    // top of the test having been met.
    const zentra::test::PgCluster cluster = *zentra::test::TestPgCluster();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("anticipos.pdf"));
    const zentra::test::PgSession locker(cluster, db.PgDatabase());
    // ACCESS EXCLUSIVE conflicts with every other table lock, even the ACCESS SHARE lock that a
    // plain SELECT takes, so the export cannot read the table. PostgreSQL holds the lock until the
    // transaction ends, hence the BEGIN without a COMMIT and the ROLLBACK sent through the same
    // session.
    locker.Must(QStringLiteral("BEGIN; LOCK TABLE NM_ANTCE IN ACCESS EXCLUSIVE MODE"));
    const Resultado r =
        Ejecutar({QStringLiteral("--protocol"), QStringLiteral("POSTGRESQL"), QStringLiteral("--server"),
                  cluster.host + QLatin1Char(':') + QString::number(cluster.port), QStringLiteral("--database"),
                  db.PgDatabase(), QStringLiteral("--user"), admin.code, QStringLiteral("--company"),
                  QStringLiteral("1"), QStringLiteral("--report-pdf"), pdf},
                 {{QStringLiteral("ZENTRA_PASSWORD"), admin.password}, {QStringLiteral("QT_QPA_PLATFORM"), QString()}});
    // Ejecutar returns only after the launcher has ended, so the lock has covered the whole run by
    // now.
    locker.Must(QStringLiteral("ROLLBACK"));
    EXPECT_NE(r.codigo, 0);
    EXPECT_TRUE(r.errores.contains(QStringLiteral("La base de datos está ocupada por otro usuario; intente de nuevo.")))
        << r.errores.toStdString();
    // Two texts are required: the cause above, and here the consequence, that no report was
    // exported. Either alone would leave the reader of a job's log guessing.
    EXPECT_TRUE(r.errores.contains(QStringLiteral("no se exportó el reporte"))) << r.errores.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

// One option given alone, the exact exit code, and a fragment that each stream has to contain.
struct CasoOpcion {
    const char* nombre;
    const char* opcion;
    int codigo;
    const char* salida;   // in stdout
    const char* errores;  // in stderr
};
void PrintTo(const CasoOpcion& c, std::ostream* os) { *os << c.nombre; }

// The help cases look for an option together with its value name, such as "--database <base>", so
// a change to either in the help text has to be made here too. The unknown option ends with 1 and
// has to be named on stderr: "ayuda" for "--ayuda".
const CasoOpcion kOpciones[] = {
    {"Help", "--help", 0, "--report-pdf <archivo>", ""},
    {"ShortHelp", "-h", 0, "--database <base>", ""},
    {"HelpAll", "--help-all", 0, "--report-pdf <archivo>", ""},
    {"Version", "--version", 0, "zentra 1.0", ""},
    {"AnUnknownOption", "--ayuda", 1, "", "ayuda"},
};

class HelpAndVersion : public testing::TestWithParam<CasoOpcion> {};

// What the launcher answers on a terminal needs no display: it is what a new user runs first.
TEST_P(HelpAndVersion, AnswerWithoutADisplay)
{
    const CasoOpcion& c = GetParam();
    // With these three removed, the child's environment names no X11 display, no Wayland display
    // and no Qt platform plugin.
    const QList<QPair<QString, QString>> sinPantalla{{QStringLiteral("DISPLAY"), QString()},
                                                     {QStringLiteral("WAYLAND_DISPLAY"), QString()},
                                                     {QStringLiteral("QT_QPA_PLATFORM"), QString()}};
    const Resultado r = Ejecutar({QString::fromLatin1(c.opcion)}, sinPantalla);
    EXPECT_EQ(r.codigo, c.codigo) << r.errores.toStdString();
    EXPECT_TRUE(r.salida.contains(QString::fromUtf8(c.salida))) << r.salida.toStdString();
    EXPECT_TRUE(r.errores.contains(QString::fromUtf8(c.errores))) << r.errores.toStdString();
    // Qt's own complaint when it cannot reach a screen speaks of the display, so this catches a
    // launcher that starts the graphical side before it answers. Case is ignored to cover other
    // wordings.
    EXPECT_FALSE(r.errores.contains(QStringLiteral("display"), Qt::CaseInsensitive)) << r.errores.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpAndVersion, testing::ValuesIn(kOpciones), zentra::test::CaseParamName<CasoOpcion>);

struct CasoArchivoRechazado {
    const char* nombre;
    bool soloLectura;  // else on a full disk
};
void PrintTo(const CasoArchivoRechazado& c, std::ostream* os) { *os << c.nombre; }

const CasoArchivoRechazado kArchivosRechazados[] = {{"AReadOnlyFile", true}, {"AFullDisk", false}};

class ReportPdfRefusal : public testing::TestWithParam<CasoArchivoRechazado> {};

// The batch export never replaces a file it may not write (root included: we run as root here)
// and names a disk that fills up; either way the file there stays as it was.
TEST_P(ReportPdfRefusal, SaysWhyAndLeavesTheFileThereAsItWas)
{
    const CasoArchivoRechazado& c = GetParam();
    zentra::test::TestDatabase db(zentra::test::Backend::Sqlite);
    const zentra::test::TestUser admin = db.InstallDemo();
    const zentra::test::TinyDisk disco(16);
    QTemporaryDir carpeta;
    // The read-only case works in an ordinary temporary folder and the other on the small disk.
    // The expected message follows the same choice, with the disk's folder put in place of %1.
    const QString archivo = c.soloLectura ? carpeta.filePath(QStringLiteral("anticipos.pdf"))
                                          : disco.FilePath(QStringLiteral("anticipos.pdf"));
    const QString mensaje = c.soloLectura ? QStringLiteral("es de solo lectura y no se reemplaza")
                                          : QStringLiteral("el disco de la carpeta «%1» está lleno").arg(disco.Path());
    if (!c.soloLectura && !disco.Mounted()) {
        std::printf("%s: not tried here, %s\n", c.nombre, disco.Why().toLocal8Bit().constData());
        return;
    }
    {
        // The block closes the file, and so flushes it, before the launcher starts. The text is no
        // PDF, so a replaced or partly written file cannot be mistaken for it.
        QFile anterior(archivo);
        ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
        anterior.write("el reporte de ayer");
    }
    if (c.soloLectura) {
        // Done after the text is written, because creating the file needs the write permission
        // that is taken away here.
        ASSERT_TRUE(QFile::setPermissions(archivo, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const Resultado r =
        Ejecutar({QStringLiteral("--database"), db.SqliteFile(), QStringLiteral("--user"), admin.code,
                  QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--report-pdf"), archivo},
                 {{QStringLiteral("ZENTRA_PASSWORD"), admin.password},
                  {QStringLiteral("QT_QPA_PLATFORM"), QString()},
                  {QStringLiteral("DISPLAY"), QString()}});
    EXPECT_NE(r.codigo, 0);
    EXPECT_TRUE(r.errores.contains(mensaje)) << r.errores.toStdString();
    QFile anterior(archivo);
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
    EXPECT_EQ(anterior.readAll(), QByteArray("el reporte de ayer"));
    // Hidden files are listed too, so a temporary file left beside the old one fails the check.
    // Directories are left out, since a disk's file system may have one of its own.
    EXPECT_EQ(QDir(QFileInfo(archivo).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("anticipos.pdf")});
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportPdfRefusal, testing::ValuesIn(kArchivosRechazados),
                         zentra::test::CaseParamName<CasoArchivoRechazado>);

// ZENTRA_PASSWORD holds the same text as the option, so a missing password cannot be what ends the
// run.
TEST(Launcher, APasswordOnTheCommandLineIsRefused)
{
    const Resultado r = Ejecutar({QStringLiteral("--password"), QStringLiteral("x")},
                                 {{QStringLiteral("ZENTRA_PASSWORD"), QStringLiteral("x")}});
    EXPECT_NE(r.codigo, 0);
    EXPECT_FALSE(r.salida.contains(kTitulo));
}

}  // namespace

namespace {

// The file given in the option's own argument, as the command line also accepts it: still a batch
// job that needs no display.
TEST(Launcher, ReportPdfWithTheFileAfterAnEqualsSignNeedsNoDisplay)
{
    zentra::test::TestDatabase db(zentra::test::Backend::Sqlite);
    const zentra::test::TestUser admin = db.InstallDemo();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("anticipos.pdf"));
    // No --company is given, unlike in the other exports here, so the run also has to settle on a
    // company by itself.
    const Resultado r = Ejecutar({QStringLiteral("--database"), db.SqliteFile(), QStringLiteral("--user"), admin.code,
                                  QStringLiteral("--report-pdf=") + pdf},
                                 {{QStringLiteral("ZENTRA_PASSWORD"), admin.password},
                                  {QStringLiteral("QT_QPA_PLATFORM"), QString()},
                                  {QStringLiteral("DISPLAY"), QString()},
                                  {QStringLiteral("WAYLAND_DISPLAY"), QString()}});
    ASSERT_EQ(r.codigo, 0) << r.errores.toStdString();
    EXPECT_TRUE(r.salida.contains(pdf)) << r.salida.toStdString();
    QFile archivo(pdf);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    // A PDF file begins with "%PDF-", so five bytes tell a report from an empty file or an error
    // text without parsing it.
    EXPECT_EQ(archivo.read(5), QByteArray("%PDF-"));
}

}  // namespace
