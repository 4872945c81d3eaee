// SQLite databases hold every company and every password hash: their files are for their owner
// only, under the usual umask of 022 too.
#include "DemoData.h"
#include "ServerTestData.h"
#include "TestDatabase.h"
#include <QDir>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace zentra::test {
namespace {

// The permission bits of `path`, or -1 when it does not exist.
int ModeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    // st_mode also carries the file type; the mask leaves the permission bits with set-user-ID,
    // set-group-ID and sticky, so a plain private file compares equal to 0600.
    return static_cast<int>(info.st_mode & 07777);
}

ServerConfig SqliteConfig(const QString& file)
{
    ServerConfig c;
    c.engine = S("SQLITE");
    c.database = file;
    return c;
}

// Under umask 022 a file created with the usual 0666 ends up as 0644, readable by everyone, so a
// result of 0600 must come from the code under test. The umask belongs to the whole process, so
// TearDown gives the previous one back for the tests that follow.
class FileMode : public testing::Test {
protected:
    void SetUp() override { m_umask = ::umask(022); }
    void TearDown() override { ::umask(m_umask); }

private:
    mode_t m_umask = 0;
};

struct CreationCase {
    const char* what;
    std::function<void(const QString&)> create;
};
void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.what; }

const CreationCase kCreations[] = {
    {"AdminConnection::Open with CreateNew",
     [](const QString& file) {
         // The temporary connection closes here, so the test reopens a finished database, as it
         // does after the demo one.
         AdminConnection::Open(SqliteConfig(file), AdminConnection::SqliteFile::CreateNew)->ApplySchema();
     }},
    {"demo database",
     [](const QString& file) { CreateDemoSqliteDatabase(file, RandomText(12), HashStrength::Minimal); }},
};

class NewDatabaseMode : public FileMode, public testing::WithParamInterface<CreationCase> {};

TEST_P(NewDatabaseMode, TheDatabaseAndItsWalAndSharedMemoryAreTheOwnersOnly)
{
    TempSqliteFile file;
    GetParam().create(file.Path());
    // The -wal and -shm files live while a connection is open; a write fills the -wal.
    auto db = AdminConnection::Open(SqliteConfig(file.Path()));
    db->Execute(S("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (:E, 'EMPRESA')"), {77});
    // SQLite gives the -wal and -shm the permissions of the main file, so all three depend on how
    // that one was created. `db` must stay open during the loop, or the last two could be gone and
    // ModeOf would return -1.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(ModeOf(file.Path() + S(suffix)), 0600);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NewDatabaseMode, testing::ValuesIn(kCreations), CaseParamName<CreationCase>);

TEST_F(FileMode, ARollbackJournalTakesTheDatabasesMode)
{
    TempSqliteFile file;
    AdminConnection::Open(SqliteConfig(file.Path()), AdminConnection::SqliteFile::CreateNew)->ApplySchema();
    // A tool that leaves WAL for a rollback journal, and keeps the journal after the commit.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file.Path()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // Leaving WAL needs the database to itself, which holds because the connection that created it
    // has closed. PERSIST keeps the -journal file after the commit instead of deleting it, so its
    // mode can still be read.
    const int rc = sqlite3_exec(db,
                                "PRAGMA journal_mode=PERSIST; "
                                "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (78, 'EMPRESA')",
                                nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Checked after the close, so a failure does not leave the handle open.
    ASSERT_EQ(rc, SQLITE_OK);
    EXPECT_EQ(ModeOf(file.Path() + S("-journal")), 0600);
}

struct UncreatableCase {
    const char* what;
    bool missingFolder;  // else a dangling symbolic link
    const char* message;
};
void PrintTo(const UncreatableCase& c, std::ostream* os) { *os << c.what; }

const UncreatableCase kUncreatables[] = {
    {"missing folder", true, "la carpeta no existe"},
    {"dangling symbolic link", false, "Ya existe el archivo"},
};

class UncreatableFile : public FileMode, public testing::WithParamInterface<UncreatableCase> {};

TEST_P(UncreatableFile, IsExplainedAndLeavesNothing)
{
    const UncreatableCase& c = GetParam();
    TempSqliteFile file;
    // Made in both cases, so the folder listing expected at the end is the same for both. Its
    // target does not exist.
    QFile::link(file.Folder() + S("/a-ninguna-parte"), file.Folder() + S("/enlace.db"));
    const QString path = c.missingFolder ? file.Folder() + S("/no-existe/zentra.db") : file.Folder() + S("/enlace.db");
    const Error e = Thrown([&] { AdminConnection::Open(SqliteConfig(path), AdminConnection::SqliteFile::CreateNew); });
    EXPECT_TRUE(e.Message().contains(S(c.message))) << e.Message().toStdString();
    // Creating a file through the link would make the target appear here, outside the name that
    // was asked for.
    EXPECT_EQ(ModeOf(file.Folder() + S("/a-ninguna-parte")), -1);
    // QDir::System is needed because Qt counts a broken symbolic link as a system entry and would
    // otherwise leave it out. Only the link may remain: no database, no -wal and no folder created
    // on the way.
    EXPECT_EQ(QDir(file.Folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
              QStringList{S("enlace.db")});
}

INSTANTIATE_TEST_SUITE_P(Cases, UncreatableFile, testing::ValuesIn(kUncreatables), CaseParamName<UncreatableCase>);

}  // namespace
}  // namespace zentra::test
