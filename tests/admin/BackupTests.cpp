// zentra-admin backup and restore as an administrator runs them, on both engines: the program
// itself against a real SQLite file or a database of the throw-away PostgreSQL, with a clerk's
// process saving advances through the module's own forms at the same time.
#include "Backup.h"
#include "NmAntceFixture.h"
#include "PgSession.h"
#include "ServerAdmin.h"
#include "TestHelpers.h"
#include "WallClock.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zentra;
using namespace zentra::test;

namespace {

// Runs the administration program as a child process on a throw-away database and judges it by
// exit code, output text and what the database and folders hold afterwards. The usual path is
// BackUp, then FileOf to find the file's name in the output, then a restore of it, with Contents,
// Advances or Fingerprint compared before and after. A restore is refused while a connection is
// open, so a test calls CloseAdmin before one that should succeed, and Admin opens the connection
// again on demand. Clerk adds a second process that saves while a backup runs. The tests run once
// for each engine, and a few steps branch on Sqlite().
struct AdminRun {
    int code = -1;
    QString output;  // standard output and error
};

// Waits without a time limit and returns both output channels as one text, so a failed expectation
// can print all that was said. Standard input is the null device: a program that tried to ask
// something would read end of file instead of waiting for an answer. The code stays -1 when the
// program crashed, which no test takes for a refusal (1) or a success (0).
AdminRun RunAdmin(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (const auto cluster = TestPgCluster()) env.insert(QStringLiteral("PGPASSWORD"), cluster->password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(ZENTRA_ADMIN_PATH), args);
    p.waitForFinished(-1);
    AdminRun run;
    run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = QString::fromUtf8(p.readAll());
    return run;
}

// The target options of zentra-admin for a test database, as its administrator gives them.
QStringList Target(const TestDatabase& db)
{
    if (db.GetBackend() == Backend::Sqlite) return {S("--sqlite"), db.SqliteFile()};
    const PgCluster cluster = *TestPgCluster();
    return {S("--pg-host"), cluster.host, S("--pg-port"), QString::number(cluster.port), S("--database"),
            db.PgDatabase(), S("--user"), cluster.user};
}

// Read by another process: closing a descriptor of the database file in this one would drop the
// locks of every SQLite connection this process holds on it.
QString Sha(const QString& file)
{
    QProcess p;
    p.start(S("sha256sum"), {file});
    p.waitForFinished(-1);
    // sha256sum prints the hash, blanks and the file name; the first field alone is kept, so the
    // path does not enter the comparison.
    return QString::fromLatin1(p.readAllStandardOutput()).section(u' ', 0, 0);
}

// Gives an empty array when the file cannot be opened. It opens and closes the file in this
// process, so use it on backups and other loose files and leave a live SQLite database to Sha.
QByteArray Bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are included, so a temporary file left behind under a dotted name shows up too. The
// order is by name, which lets two listings be compared as they are.
QStringList Listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList Tables(AdminConnection& admin)
{
    // PostgreSQL stores unquoted names in lower case; lowering SQLite's as well gives both engines
    // the same keys, such as "nm_antce", for Contents and its callers.
    const QString sql = admin.Engine() == S("SQLITE")
        ? S("SELECT lower(name) FROM sqlite_master WHERE type = 'table' ORDER BY 1")
        : S("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema() ORDER BY 1");
    QStringList names;
    for (const QVariantList& row : admin.Query(sql).rows) names << row.value(0).toString();
    return names;
}

// Every row of every table, as text, each table's rows sorted; apart from the backups' own records
// (GN_RESPA, GN_IDBAS), which the first backup starts.
QMap<QString, QStringList> Contents(AdminConnection& admin)
{
    QMap<QString, QStringList> all;
    for (const QString& table : Tables(admin)) {
        if (table == S("gn_respa") || table == S("gn_idbas")) continue;
        QStringList rows;
        for (const QVariantList& row : admin.Query(S("SELECT * FROM ") + table).rows) {
            QStringList values;
            // A null value gets its own mark, so a restore that turned nulls into empty strings
            // would not compare equal.
            for (const QVariant& v : row) values << (v.isValid() ? v.toString() : S("<NULL>"));
            rows << values.join(u'|');
        }
        // A SELECT without ORDER BY promises no order, and a restored table may well return its
        // rows in another one; sorting leaves only the content to compare.
        rows.sort();
        all.insert(table, rows);
    }
    return all;
}

// The condition goes into the SQL text as it is. The result is a set of RMT_ANTI alone, so equal
// numbers of two companies would count once: keep the condition to one company, as the callers do.
std::set<int> Advances(AdminConnection& admin, const QString& where = S("COD_EMPR = 1"))
{
    std::set<int> keys;
    for (const QVariantList& row : admin.Query(S("SELECT RMT_ANTI FROM NM_ANTCE WHERE ") + where).rows)
        keys.insert(row.value(0).toInt());
    return keys;
}

QString FolderOf(const QString& file) { return QFileInfo(file).absolutePath(); }

// The account is the effective user's, which the child process inherits; the round trip compares
// it with the account recorded in the backup.
QString Account()
{
    const passwd* me = ::getpwuid(::geteuid());
    return me ? QString::fromLocal8Bit(me->pw_name) : QString();
}

// Takes the path between " verificada en " (15 characters, hence the 15 below) and the next " (".
// From "x verificada en /tmp/a.copia (9 KB)" it returns "/tmp/a.copia". Without the marker the
// result is empty, which callers assert against; a path that itself held " (" would be cut there.
QString FileOf(const AdminRun& run)
{
    const qsizetype at = run.output.indexOf(S(" verificada en "));
    if (at < 0) return {};
    const QString rest = run.output.mid(at + 15);
    return rest.left(rest.indexOf(S(" (")));
}

// A database of the advance fixture on one engine, and the names a restore leaves beside it.
class Respaldos : public testing::Test {
protected:
    // The parameterised classes built on this fixture supply the engine; the other members branch
    // on it.
    virtual Backend Engine() const = 0;
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Engine());
        base = std::make_unique<zt::BaseAnticipos>(Engine());
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // The base is still null when SetUp ended before making it. The two side databases are
        // dropped from a session on "postgres", since PostgreSQL does not drop the database a
        // session is connected to, and before base.reset(), since their names come from the base.
        // IF EXISTS covers tests that never got as far as a restore, and FORCE ends sessions still
        // connected.
        if (base && base->EsPostgres()) {
            const PgSession postgres(*TestPgCluster(), S("postgres"));
            for (const char* suffix : {"_antes_de_restaurar", "_restaurando"})
                postgres.Exec(S("DROP DATABASE IF EXISTS ")
                              + postgres.Identifier(base->db->PgDatabase() + QLatin1String(suffix))
                              + S(" WITH (FORCE)"));
        }
        base.reset();
    }
    bool Sqlite() const { return Engine() == Backend::Sqlite; }
    // Only builds the argument list; BackUp, with the capital U, runs it. Options in extra follow
    // the target's.
    QStringList Backup(const QStringList& extra = {}) const
    {
        return QStringList{S("backup")} + Target(*base->db) + extra;
    }
    QStringList Restore(const QString& from) const
    {
        return QStringList{S("restore")} + Target(*base->db) + QStringList{S("--from"), from};
    }
    // A backup into the test's folder; its file.
    QString BackUp()
    {
        // The trailing slash names a folder and leaves the file's name to the program; a path
        // without it is taken as the file itself. The check below is not fatal, so after a failure
        // the caller may get an empty name and has to assert on it.
        const AdminRun run = RunAdmin(Backup({S("--to"), folder.path() + u'/'}));
        EXPECT_EQ(run.code, 0) << run.output.toStdString();
        return FileOf(run);
    }
    // Nobody but a restore may have the database open.
    void CloseAdmin() { base->admin.reset(); }
    // Opens the connection on first use and again after CloseAdmin. A reference obtained earlier
    // dangles once CloseAdmin has run, so call Admin() anew each time; after a restore that also
    // means reading the restored database.
    AdminConnection& Admin()
    {
        if (!base->admin) base->admin = base->db->Admin();
        return *base->admin;
    }
    // What proves that a restore changed nothing: the file's bytes, or the databases' names.
    QString Fingerprint()
    {
        // The folder's listing is part of the proof: a refused restore that left a half-made file
        // beside the database would change it even with the database's own bytes intact.
        if (Sqlite()) return Sha(base->db->SqliteFile()) + Listing(FolderOf(base->db->SqliteFile())).join(u',');
        // Other tests make and drop their own databases meanwhile: only this one's names count.
        const PgSession postgres(*TestPgCluster(), S("postgres"));
        // On PostgreSQL the print is the list of those of the three names that exist, followed by
        // the rows of nm_antce. Reading the rows opens the admin connection, so call CloseAdmin
        // again before a restore that must not find it open.
        const QString name = base->db->PgDatabase();
        return postgres
                   .Must(S("SELECT string_agg(datname, ',' ORDER BY datname) FROM pg_database WHERE datname IN (%1, "
                           "%2, %3)")
                             .arg(postgres.Literal(name), postgres.Literal(name + S("_restaurando")),
                                  postgres.Literal(name + S("_antes_de_restaurar"))))
                   .Value()
            + Contents(Admin()).value(S("nm_antce")).join(u',');
    }

    std::unique_ptr<zt::BaseAnticipos> base;
    // The directory and all the backups written to it are removed when the fixture is destroyed.
    QTemporaryDir folder{QDir::tempPath() + S("/zentra-respaldos-XXXXXX")};
};

class BackupTest : public OnEngines<Respaldos> {};

// More than a few pages, so the copy takes several steps while the clerk saves.
void AddManyAdvances(AdminConnection& admin, int count)
{
    // Counts from 1 to count: the last step taken is from count - 1. A WITH clause belongs to one
    // statement, so the text is put before both inserts. They share the numbering 1000 + I, 1001
    // to 21000 for a count of 20000, so every loaded advance has its concept line. The rows go to
    // company 9, away from company 1, where the clerk saves.
    const QString rows = S("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) ").arg(count);
    admin.RunScript(
        rows
        + S("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, VAL_ANTI, "
            "TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA) SELECT 9, 1000 + I, 2020, 5001, 'F-1', 10, 1000, 'A', 'N', "
            "'N', 'ANTICIPO DE CARGA PARA LA PRUEBA DE COPIAS' FROM N;\n")
        + rows
        + S("INSERT INTO NM_DANTC (COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) "
            "SELECT 9, 1000 + I, 120, 0, 1000 FROM N;"));
}

// A clerk's program saving advance after advance until told to stop.
class Clerk {
public:
    // The arguments follow the order the saver's main reads: engine, database, user and, for
    // PostgreSQL only, host and port. The password travels in the environment. Errors go to a
    // file, so they can be read at any time without mixing with the numbers on standard output.
    Clerk(const TestDatabase& db, const zentra::test::TestUser& user, const QString& errors) : m_errors(errors)
    {
        QStringList args;
        const ServerConfig c = db.ConfigFor(user);
        args << c.engine << c.database << c.user;
        if (db.GetBackend() == Backend::Postgres) args << c.host << QString::number(c.port);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("ZENTRA_PASSWORD"), user.password);
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(errors);
        // Standard input must stay an open, silent pipe: the saver polls it before each advance
        // and ends as soon as it is readable or closed. The null device, as RunAdmin uses, would
        // stop it at once.
        m_process.start(S(ADVANCE_SAVER_PATH), args);
    }
    // A test that leaves early through an ASSERT still has its clerk running. Ending it here, when
    // the local object goes, happens before TearDown removes the database the clerk works in.
    ~Clerk()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }
    // Waits until `count` more advances were committed; false when the program ended first.
    bool WaitForSaves(int count)
    {
        // The target counts from the numbers read so far: with 5 in saved and a count of 3 it
        // waits for 8. Lines that arrived since the last call count too, and the inner loop takes
        // every complete line, so saved may end up longer than asked.
        const int wanted = static_cast<int>(saved.size()) + count;
        while (static_cast<int>(saved.size()) < wanted) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(-1)) return false;
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                bool number = false;
                const int n = line.toInt(&number);
                // The saver's first line, "listo", is not a number and is passed over, so it never
                // counts as a save.
                if (number) saved.push_back(n);
            }
        }
        return true;
    }
    // Asks it to stop after the save under way; its exit code.
    int Stop()
    {
        // Closing the pipe makes the saver's poll report its input, and its loop ends before the
        // next insert; the save in progress finishes first. Numbers printed after the last
        // WaitForSaves are not added to saved.
        m_process.closeWriteChannel();
        m_process.waitForFinished(-1);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString Errors() const { return QString::fromUtf8(Bytes(m_errors)); }
    std::vector<int> saved;

private:
    QString m_errors;
    QProcess m_process;
};

TEST_P(BackupTest, ABackupTakenWhileAClerkSavesHoldsEveryCommittedAdvanceAndNothingHalfSaved)
{
    AddManyAdvances(Admin(), 20000);
    Clerk clerk(*base->db, base->user, folder.path() + S("/empleado.err"));
    ASSERT_TRUE(clerk.WaitForSaves(5)) << clerk.Errors().toStdString();
    // Read while the clerk goes on saving, so it may hold more than the five waited for. What
    // matters is that it is read before the backup starts: each of these advances was committed by
    // then and has to be in the copy.
    const std::set<int> committed = Advances(Admin(), S("COD_EMPR = 1 AND COD_EMPL = 1006"));
    ASSERT_GE(committed.size(), 5u);

    const QString file = BackUp();
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(clerk.WaitForSaves(3)) << "the clerk stopped saving during the backup: "
                                       << clerk.Errors().toStdString();
    EXPECT_EQ(clerk.Stop(), 0) << clerk.Errors().toStdString();

    // By now the clerk has stopped; with the test's own connection closed as well, nothing holds
    // the database open and the restore can go ahead.
    CloseAdmin();
    const AdminRun restored = RunAdmin(Restore(file));
    ASSERT_EQ(restored.code, 0) << restored.output.toStdString();
    const std::set<int> inBackup = Advances(Admin(), S("COD_EMPR = 1 AND COD_EMPL = 1006"));
    for (int n : committed) EXPECT_TRUE(inBackup.count(n)) << "advance " << n << " was committed before the backup";
    // The upper bound: the clerk prints a number for each advance it commits, and its output was
    // read again after the backup had ended.
    EXPECT_LE(inBackup.size(), clerk.saved.size());
    // This count and the next look at both halves of a save: an advance without lines, then lines
    // without an advance. The first is limited to the clerk's employee, 1006; the second covers
    // every line in the table, the loaded ones included.
    EXPECT_EQ(Admin().Query(S("SELECT COUNT(*) FROM NM_ANTCE A WHERE COD_EMPL = 1006 AND NOT EXISTS (SELECT 1 FROM "
                              "NM_DANTC D WHERE D.COD_EMPR = A.COD_EMPR AND D.RMT_ANTI = A.RMT_ANTI)"))
                  .rows[0][0].toInt(),
              0)
        << "an advance without its concept lines";
    EXPECT_EQ(Admin().Query(S("SELECT COUNT(*) FROM NM_DANTC D WHERE NOT EXISTS (SELECT 1 FROM NM_ANTCE A WHERE "
                              "A.COD_EMPR = D.COD_EMPR AND A.RMT_ANTI = D.RMT_ANTI)"))
                  .rows[0][0].toInt(),
              0)
        << "concept lines without their advance";
    // The 20000 advances loaded at the start and the one company 9 had already.
    EXPECT_EQ(Advances(Admin(), S("COD_EMPR = 9")).size(), 20001u);
}

TEST_P(BackupTest, ARoundTripKeepsEveryTableAndTheBackupSaysWhenByWhomAndAtWhichSchemaVersion)
{
    // A clerk of company 1 exists before the backup: on PostgreSQL its grants travel in the copy.
    const TestUser clerk = base->db->MakeUser(S("OP"), {1});
    const QMap<QString, QStringList> before = Contents(Admin());
    // Makes sure the comparison is not empty where it counts: the schema version table must be
    // among the tables compared.
    ASSERT_TRUE(before.contains(S("gn_versi")));
    // One second of margin, so that a backup time slightly coarser or earlier than this clock
    // reading still passes.
    const QDateTime started = WallClock(QDateTime::currentDateTime().addSecs(-1));

    const QString file = BackUp();
    ASSERT_FALSE(file.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a backup holds every company: its owner's alone";
    const BackupRecord record = ReadBackup(file);
    EXPECT_EQ(record.engine, Sqlite() ? S("SQLITE") : S("POSTGRESQL"));
    EXPECT_EQ(record.schemaVersion, LatestSchemaVersion());
    EXPECT_EQ(record.account, Account());
    EXPECT_EQ(record.role, Sqlite() ? QString() : TestPgCluster()->user);
    EXPECT_GE(record.made, started);
    EXPECT_LE(record.made, WallClock(QDateTime::currentDateTime()));
    // The database knows its last backup, finished; the window reads it there.
    const ResultSet last = Admin().Query(LastBackupSql());
    ASSERT_EQ(last.rows.size(), 1);
    const QString stamp = S("yyyy-MM-dd HH:mm:ss.zzz");
    // Compared as text to the millisecond, so the clock time itself has to agree, whatever time
    // zone either QDateTime carries.
    EXPECT_EQ(last.rows[0][0].toDateTime().toString(stamp), record.made.toString(stamp));

    // Changes rows in three tables, so a restore that did nothing could not pass the comparison
    // with before. Concept lines go first, so none is left pointing at a deleted advance.
    Admin().RunScript(
        S("DELETE FROM NM_DANTC; DELETE FROM NM_ANTCE WHERE COD_EMPR = 1; UPDATE GN_EMPRE SET NOM_EMPR = 'CAMBIADA'"));
    CloseAdmin();
    const AdminRun restored = RunAdmin(Restore(file));
    ASSERT_EQ(restored.code, 0) << restored.output.toStdString();
    EXPECT_TRUE(restored.output.contains(S("quedó como"))) << restored.output.toStdString();
    EXPECT_EQ(Contents(Admin()), before);
    // Contents leaves out GN_RESPA and GN_IDBAS, so they are checked here: the restored database
    // must hold this backup's record exactly once and with its end time, and keep the identity the
    // backup recorded.
    EXPECT_EQ(Admin()
                  .Query(S("SELECT COUNT(*) FROM GN_RESPA WHERE IDE_RESP = :I AND FIN_RESP IS NOT NULL"), {record.id})
                  .rows[0][0]
                  .toInt(),
              1);
    EXPECT_EQ(Admin().Query(S("SELECT IDE_BASE FROM GN_IDBAS")).rows.value(0).value(0).toString(), record.database);
    if (Sqlite()) {
        // The database that was replaced is kept beside the new one under this suffix. SQLite has
        // no roles, so the permission checks that follow are for PostgreSQL only.
        EXPECT_TRUE(QFileInfo::exists(base->db->SqliteFile() + S("-antes-de-restaurar")));
        return;
    }
    // The application's role after the restore: its company and nothing more, as before.
    const PgSession asClerk(*TestPgCluster(), base->db->PgDatabase(), clerk.code, clerk.password);
    // The administrator counts with a company condition and the clerk without one; equal results
    // show that the restored row-level security does the filtering. The check that the count is
    // not zero keeps two empty results from passing for that.
    const QString own = Admin().Query(S("SELECT COUNT(*) FROM NM_ANTCE WHERE COD_EMPR = 1")).rows[0][0].toString();
    ASSERT_NE(own, S("0"));
    EXPECT_EQ(asClerk.Must(S("SELECT COUNT(*) FROM NM_ANTCE")).Value(), own);
    EXPECT_EQ(asClerk.Must(S("SELECT COUNT(*) FROM GN_EMPRE")).Value(), S("1"));
    EXPECT_EQ(asClerk.Must(S("SELECT COUNT(*) FROM GN_RESPA WHERE FIN_RESP IS NOT NULL")).Value(), S("1"));
    for (const char* refused :
         {"INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI) VALUES (2, 900)", "UPDATE GN_USUAR SET TIP_USUA = 'AD'",
          "DELETE FROM GN_RESPA",
          "INSERT INTO GN_RESPA (IDE_RESP, FEC_RESP, NUM_VERS) VALUES ('X', CURRENT_TIMESTAMP, 7)"}) {
        SCOPED_TRACE(refused);
        // 42501 is PostgreSQL's insufficient_privilege, which a row-level security violation
        // raises as well. Checking the code, and not just that the statement failed, keeps a
        // constraint error from passing for a denied permission.
        EXPECT_EQ(asClerk.Exec(S(refused)).sqlstate, QByteArray("42501"));
    }
}

// What a restore must refuse, made from a sound backup (or from nothing).
struct NotABackupCase {
    const char* name;
    // A piece of the message the restore must print. It tells apart a file of an unknown format
    // from one that has the right format but cannot be read as a backup.
    const char* says;
    // Writes the unfit file into folder and returns its path. It gets the path of a sound backup
    // of the engine under test, so a damaged case starts from that engine's real format.
    std::function<QString(const QString& sound, const QString& folder, Respaldos& test)> make;
};
// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const NotABackupCase& c, std::ostream* os) { *os << c.name; }

// Replaces a file that already exists. A failed write marks the test as failed but still returns
// the path, so the case goes on to its own checks.
QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}


const NotABackupCase kNotBackups[] = {
    {"cut short", "no es una copia de seguridad",
     [](const QString& sound, const QString& folder, Respaldos&) {
         // Keeps the first two thirds: the beginning still looks like a backup, and only the end
         // is missing.
         const QByteArray all = Bytes(sound);
         return WriteFile(folder + S("/cortada"), all.left(all.size() * 2 / 3));
     }},
    {"foreign", "no es una base de datos SQLite ni una copia de pg_dump",
     [](const QString&, const QString& folder, Respaldos&) {
         return WriteFile(folder + S("/ajena.sqlite"), QByteArray("Reporte de nómina de diciembre\n").repeated(200));
     }},
    {"damaged inside", "no es una copia de seguridad",
     [](const QString& sound, const QString& folder, Respaldos&) {
         QByteArray all = Bytes(sound);
         // Overwrites up to 4096 bytes from one third of the way in: in a file of 90000 bytes,
         // 30000 to 34095. Beginning and length stay as they were, so looking at the header or the
         // size is not enough to notice it. The second condition stops at the end of a short file.
         for (qsizetype i = all.size() / 3; i < all.size() / 3 + 4096 && i < all.size(); ++i) all[i] = char(0x5A);
         return WriteFile(folder + S("/danada"), all);
     }},
};

class NotABackup : public OnEnginesWithCases<Respaldos, NotABackupCase> {};

TEST_P(NotABackup, IsRefusedByARestoreThatChangesNothing)
{
    const QString sound = BackUp();
    ASSERT_FALSE(sound.isEmpty());
    CloseAdmin();
    const NotABackupCase& c = TheCase();
    // The file is made before the first fingerprint, so that writing it cannot count as a change.
    const QString file = c.make(sound, folder.path(), *this);
    const QString before = Fingerprint();
    // On PostgreSQL the fingerprint has just opened the admin connection. Left open, it could make
    // the restore refuse for that reason and not for the file's content.
    CloseAdmin();
    const AdminRun run = RunAdmin(Restore(file));
    EXPECT_EQ(run.code, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(S(c.says))) << run.output.toStdString();
    EXPECT_EQ(Fingerprint(), before);
}

// Runs each unfit file against each engine, as separate tests named after both.
INSTANTIATE_TEST_SUITE_P(Engines, NotABackup, testing::Combine(AllBackends(), testing::ValuesIn(kNotBackups)),
                         BackendCaseName<NotABackupCase>);

// A backup of a newer program: its schema version is one this program does not know.
TEST_P(BackupTest, ARestoreRefusesABackupOfANewerSchemaVersion)
{
    QString newer;
    // A SQLite backup is itself a SQLite database, so the newer version can be written straight
    // into the copy. A pg_dump archive cannot be edited like that: there the rows are put into the
    // live database, dumped, and the version is taken out again.
    if (Sqlite()) {
        newer = BackUp();
        ASSERT_FALSE(newer.isEmpty());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(newer).constData(), &db), SQLITE_OK);
        const QByteArray sql = S("INSERT INTO GN_VERSI (NUM_VERS) VALUES (%1)").arg(LatestSchemaVersion() + 1).toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        // What the newer program's backup leaves in its dump: the version and an unfinished record.
        Admin().RunScript(S("INSERT INTO GN_VERSI (NUM_VERS) VALUES (%1); "
                            "INSERT INTO GN_IDBAS (NUM_IDEN, IDE_BASE) VALUES (1, 'otra-version'); "
                            "INSERT INTO GN_RESPA (IDE_RESP, FEC_RESP, NUM_VERS) VALUES ('R', CURRENT_TIMESTAMP, %1)")
                              .arg(LatestSchemaVersion() + 1));
        const PgCluster cluster = *TestPgCluster();
        newer = folder.path() + S("/nueva.pgdump");
        QProcess dump;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("PGPASSWORD"), cluster.password);
        dump.setProcessEnvironment(env);
        // -Fc writes pg_dump's custom archive format. The password goes through the environment,
        // so the command does not stop to ask for it.
        dump.start(S("pg_dump"),
                   {S("-Fc"), S("-f"), newer, S("-h"), cluster.host, S("-p"), QString::number(cluster.port), S("-U"),
                    cluster.user, S("-d"), base->db->PgDatabase()});
        ASSERT_TRUE(dump.waitForFinished(-1));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        // Puts the live database back at the version this program knows, so that only the file is
        // newer and the refusal has to come from reading it.
        Admin().RunScript(S("DELETE FROM GN_VERSI WHERE NUM_VERS > %1").arg(LatestSchemaVersion()));
    }
    CloseAdmin();
    const QString before = Fingerprint();
    CloseAdmin();
    const AdminRun run = RunAdmin(Restore(newer));
    EXPECT_EQ(run.code, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(S("versión %1 del esquema").arg(LatestSchemaVersion() + 1)))
        << run.output.toStdString();
    EXPECT_EQ(Fingerprint(), before);
}

TEST_P(BackupTest, ARestoreRefusesADatabaseThatAnotherConnectionHasOpen)
{
    const QString file = BackUp();
    ASSERT_FALSE(file.isEmpty());
    CloseAdmin();
    {
        // A clerk's session, idle: no transaction, nothing being read.
        const std::unique_ptr<IAppServer> clerk = base->db->Connect(base->user);
        // The query runs to its end and leaves the session connected but idle. The refusal must
        // therefore come from the open connection itself, not from a lock or a transaction.
        clerk->Open(S("DtsPTemporal"), ParsedSql(S("SELECT COUNT(*) FROM NM_ANTCE")), {});
        const QString before = Fingerprint();
        const AdminRun run = RunAdmin(Restore(file));
        EXPECT_EQ(run.code, 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(S("está abierta"))) << run.output.toStdString();
        EXPECT_EQ(Fingerprint(), before);
        // The fingerprint may have opened the admin connection; closed here, only the clerk's
        // session is left, and it ends with this block.
        CloseAdmin();
        // The clerk goes on working in the database it had.
        EXPECT_EQ(clerk->Open(S("DtsPTemporal"), ParsedSql(S("SELECT COUNT(*) FROM GN_EMPRE")), {}).rows.size(), 1);
    }
    // The same file and the same command now succeed, which shows that the open session was the
    // reason for the refusal.
    const AdminRun run = RunAdmin(Restore(file));
    EXPECT_EQ(run.code, 0) << "once the clerk has gone: " << run.output.toStdString();
}

TEST_P(BackupTest, KeepRemovesOnlyTheOldestVerifiedBackupsOfThisDatabase)
{
    // Beside our backups: another database's, a damaged copy of ours, a foreign file and, on
    // SQLite, the database itself with its companions.
    const QString target = Sqlite() ? FolderOf(base->db->SqliteFile()) : folder.path();
    const auto backUp = [&](const TestDatabase& db, const QStringList& extra = {}) {
        const AdminRun run =
            RunAdmin(QStringList{S("backup")} + Target(db) + QStringList{S("--to"), target + u'/'} + extra);
        EXPECT_EQ(run.code, 0) << run.output.toStdString();
        return QFileInfo(FileOf(run)).fileName();
    };
    // Declarators of one declaration are initialised from left to right, so these three backups
    // are made in the order of their names and first is the oldest.
    const QString first = backUp(*base->db), second = backUp(*base->db), third = backUp(*base->db);
    zt::BaseAnticipos other(GetParam());
    const QString others = backUp(*other.db);
    const QByteArray sound = Bytes(target + u'/' + third);
    // Half of a real backup, under a name that ends like one of ours: it must neither be removed
    // nor take one of the two places to keep.
    WriteFile(target + S("/rota-") + third, sound.left(sound.size() / 2));
    WriteFile(target + S("/LEAME.txt"), QByteArray("Copias de la nómina\n"));
    const QStringList before = Listing(target);

    // With this run the database has four verified backups. Keeping two leaves third and the new
    // one, so first and second go; the other database's backup, the damaged copy and the text file
    // count for nothing.
    const AdminRun run = RunAdmin(Backup({S("--to"), target + u'/', S("--keep"), S("2")}));
    ASSERT_EQ(run.code, 0) << run.output.toStdString();
    const QString fourth = QFileInfo(FileOf(run)).fileName();
    QStringList expected = before;
    expected.removeAll(first);
    expected.removeAll(second);
    expected << fourth;
    // Brings the new name into the order by name that Listing gives.
    expected.sort();
    QStringList after = Listing(target);
    // The live database's -wal and -shm come and go with its connections.
    after.removeIf([](const QString& f) { return f.endsWith(S("-wal")) || f.endsWith(S("-shm")); });
    expected.removeIf([](const QString& f) { return f.endsWith(S("-wal")) || f.endsWith(S("-shm")); });
    EXPECT_EQ(after, expected) << run.output.toStdString();
    EXPECT_TRUE(after.contains(third) && after.contains(others));
    if (Sqlite()) {
        EXPECT_TRUE(after.contains(QFileInfo(base->db->SqliteFile()).fileName()));
    }
}

TEST_P(BackupTest, ABackupNeverReplacesAFileAndNeedsARoleThatSeesEveryCompany)
{
    const QString taken = WriteFile(folder.path() + S("/ya-existe.copia"), QByteArray("no tocar\n"));
    const QString owner = Sqlite() ? QString() : TestPgCluster()->password;
    // One refusal to provoke: the command, the password to run it with and a piece of the message
    // expected.
    struct Refused {
        const char* name;
        QStringList args;
        QString password;  // PostgreSQL's
        const char* says;
    };
    std::vector<Refused> refusals = {
        {"an existing file", Backup({S("--to"), taken}), owner, "Ya existe"},
        {"a folder that does not exist", Backup({S("--to"), folder.path() + S("/no/hay/")}), owner,
         "No existe la carpeta"},
    };
    if (!Sqlite()) {
        // The user is of the administrator type "AD" but has company 1 only: the type does not
        // help, because the role behind it cannot read the other companies' rows and its copy
        // would lack them.
        const TestUser clerk = base->db->MakeUser(S("AD"), {1});
        QStringList args = Backup({S("--to"), folder.path() + u'/'});
        // Replaces the value that follows --user, so the command differs from a good one only in
        // the role. SQLite's target has no such option, hence the condition around this case.
        args[args.indexOf(S("--user")) + 1] = clerk.code;
        refusals.push_back({"a role that row-level security limits", args, clerk.password, "no ve todas las empresas"});
    }
    for (const Refused& r : refusals) {
        SCOPED_TRACE(r.name);
        // RunAdmin would always pass the cluster owner's password; here each case brings its own.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("PGPASSWORD"), r.password);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(S(ZENTRA_ADMIN_PATH), r.args);
        p.waitForFinished(-1);
        const QString output = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitCode(), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(S(r.says))) << output.toStdString();
    }
    EXPECT_EQ(Bytes(taken), QByteArray("no tocar\n"));
    // The file that was there is the only one left: no refused attempt may leave a partial copy,
    // hidden ones included.
    EXPECT_EQ(Listing(folder.path()), QStringList{S("ya-existe.copia")});
    // With no finished backup the query gives no row or a null, and both value(0) calls then yield
    // an invalid QVariant instead of failing on an empty list.
    EXPECT_EQ(Admin().Query(LastBackupSql()).rows.value(0).value(0), QVariant())
        << "a refused backup counts for nothing";
}

INSTANTIATE_TEST_SUITE_P(Engines, BackupTest, AllBackends(), BackendParamName);

}  // namespace
