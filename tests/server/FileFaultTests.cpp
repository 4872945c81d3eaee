// What can happen to a SQLite file outside the program: removed, renamed or replaced while a
// session has it open, damaged, not a database at all, write-protected, or in a folder where
// SQLite cannot make its -wal and -shm. Each is refused in words the clerk can act on, the engine's
// own words only in the details, and nothing is written to any file.
#include "ServerTestData.h"
#include "SqlDriver.h"
#include "TestDatabase.h"
#include "WriteProtection.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

namespace zentra::test {
namespace {

// Each test puts a real SQLite file in a bad state and then compares the error, its details and
// the file's bytes with what they should be. Bytes and Write work on the raw file, beneath SQLite,
// while Populated supplies a database of 300 advances whose table can be located and overwritten.
// MovedFileFixture keeps a session open, takes the file from under it and watches every affected
// file through TakeTheFileAway and Now. The order matters throughout: bytes are recorded after the
// fault is made and before the refused operation, so that a difference can only come from that
// operation.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Patches bytes in place: ReadWrite does not truncate, so the rest of the file stays as it was. A
// failed ASSERT returns from this function only, so a caller that must stop needs
// ASSERT_NO_FATAL_FAILURE around the call.
void Write(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// One value of a closed database, read with the C API.
qlonglong Pragma(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    // A statement that could not be prepared leaves st null; stepping it gives an error code, not
    // SQLITE_ROW, and the result is -1. Finalizing a null statement does nothing.
    const qlonglong value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// A database with the schema, a user and enough advances for their table to span several pages.
struct Populated {
    std::unique_ptr<TestDatabase> db = std::make_unique<TestDatabase>(Backend::Sqlite);
    TestUser user;
    Populated()
    {
        db->InstallSchema();
        user = db->MakeUser();
        auto server = db->Connect(user);
        // One transaction for the 300 inserts, so there is a single commit. The session is local
        // to the constructor and closes at its end, which lets SQLite move the -wal into the main
        // file before a test touches the bytes.
        server->BeginTransaction();
        for (int i = 1; i <= 300; ++i) server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, i));
        server->CommitTransaction();
    }
    const QString& File() const { return db->SqliteFile(); }
    // Where the advances' table starts in the file (every connection closed: nothing in a -wal).
    qint64 AdvancesPageOffset() const
    {
        const qlonglong page = Pragma(File(), "SELECT rootpage FROM sqlite_master WHERE name = 'NM_ANTCE'");
        // SQLite numbers pages from 1 and page 1 starts at byte 0. A root page of 5 with pages of
        // 4096 bytes gives (5 - 1) * 4096 = 16384.
        return (page - 1) * Pragma(File(), "PRAGMA page_size");
    }
};

// No SQLite b-tree page begins with the byte 0xA5, so a page whose start is overwritten with it is
// reported as malformed and not read as other data.
QByteArray Garbage(int size) { return QByteArray(size, '\xA5'); }

// ---------------------------------------------------------------- removed, renamed, replaced

enum class Gone { Removed, Renamed, Replaced };
const char* GoneName(Gone g) { return g == Gone::Removed ? "Removed" : g == Gone::Renamed ? "Renamed" : "Replaced"; }
void PrintTo(Gone g, std::ostream* out) { *out << GoneName(g); }

// Holds an open session on a database with one advance, plus a second database ready to take its
// place. The derived classes differ only in their test parameter, and How tells the shared code
// which disappearance to carry out.
class MovedFileFixture : public testing::Test {
protected:
    virtual Gone How() const = 0;
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(Backend::Sqlite);
        db->InstallSchema();
        server = db->Connect(db->MakeUser());
        // This write also makes the -wal that TakeTheFileAway links to; the session stays open, so
        // the -wal is still there when the file goes.
        ASSERT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1)), 1);
        file = db->SqliteFile();
        folder = QFileInfo(file).absolutePath();
        // The replacement: another database, made before the first one goes.
        replacement = folder + S("/otra.db");
        // The connection is a temporary that closes at the end of this statement, leaving the
        // replacement complete in its one file before it is renamed.
        AdminConnection::Open(ConfigOf(replacement), AdminConnection::SqliteFile::CreateNew)->ApplySchema();
    }
    static ServerConfig ConfigOf(const QString& path)
    {
        ServerConfig c;
        c.engine = S("SQLITE");
        c.database = path;
        return c;
    }
    // Takes the file away as the case says; afterwards `watched` names every file whose bytes
    // must not change: the opened file and its -wal (by hard links, also when removed) and the
    // replacement.
    void TakeTheFileAway()
    {
        ASSERT_TRUE(QDir(folder).mkdir(S("enlaces")));
        for (const char* suffix : {"", "-wal"}) {
            const QString link = folder + S("/enlaces/zentra.db") + S(suffix);
            // A hard link is another name for the same file, so a write through the session's open
            // descriptor shows up in it. A copy would never change and would prove nothing. The
            // links sit in a subfolder because a hard link cannot leave its file system.
            ASSERT_EQ(::link(QFile::encodeName(file + S(suffix)).constData(), QFile::encodeName(link).constData()), 0);
            watched << link;
        }
        switch (How()) {
        case Gone::Removed:
            // Removing the names does not end the open descriptors: the session can still read,
            // and could still write to files no one would find again.
            for (const char* suffix : {"", "-wal", "-shm"}) ASSERT_TRUE(QFile::remove(file + S(suffix)));
            break;
        case Gone::Renamed: ASSERT_TRUE(QFile::rename(file, folder + S("/zentra-movido.db"))); break;
        case Gone::Replaced:
            // The original has to move first, since QFile::rename does not overwrite an existing
            // file. From here on `file` names the replacement, which is why it is added to the
            // watched files only after the swap.
            ASSERT_TRUE(QFile::rename(file, folder + S("/zentra-anterior.db")));
            ASSERT_TRUE(QFile::rename(replacement, file));
            watched << file;
            break;
        }
        // Taken last, once the list is complete: Now() returns its entries in the same order, and
        // the two lists are compared as a whole.
        for (const QString& path : watched) before << Bytes(path);
    }
    QList<QByteArray> Now() const
    {
        QList<QByteArray> now;
        for (const QString& path : watched) now << Bytes(path);
        return now;
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<IAppServer> server;
    QString file, folder, replacement;
    QStringList watched;
    QList<QByteArray> before;
};

class MovedFile : public MovedFileFixture, public testing::WithParamInterface<Gone> {
protected:
    Gone How() const override { return GetParam(); }
};

enum class Writing { Insert, Update, Delete, ThroughOpen, EjecutarSQL, Transaction };

struct WriteCase {
    const char* what;
    Writing how;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

const WriteCase kWrites[] = {
    {"insert", Writing::Insert},
    {"update", Writing::Update},
    {"delete", Writing::Delete},
    {"a write through Open", Writing::ThroughOpen},
    {"EjecutarSQL", Writing::EjecutarSQL},
    {"a transaction", Writing::Transaction},
};

// Each way the file goes, with each kind of write.
class MovedFileWrite : public MovedFileFixture, public testing::WithParamInterface<std::tuple<Gone, WriteCase>> {
protected:
    Gone How() const override { return std::get<0>(GetParam()); }
};

TEST_P(MovedFileWrite, IsRefusedWithTheFilesNameAndNothingReachesAnyFile)
{
    // Without this wrapper a failed ASSERT inside the helper would only leave the helper, and the
    // test would go on with the file still in place.
    ASSERT_NO_FATAL_FAILURE(TakeTheFileAway());
    const QString expected = msg::FileMoved(file);
    ASSERT_TRUE(expected.contains(QDir::toNativeSeparators(file)));
    // Reading goes on working through the open descriptors after the file has gone. The row read
    // here supplies the old values for the update and delete deltas.
    const ResultSet stored = Select(*server, S("SELECT * FROM NM_ANTCE"));
    // For the writes that throw: checks the error code and hands back the message. EjecutarSQL
    // does not throw, so its case checks the result 1 and receives the message in `refusal`
    // directly; both ways meet in the one comparison after the switch.
    auto refused = [&](const std::function<void()>& write) {
        const Error e = Thrown(write);
        EXPECT_EQ(e.Code(), ErrorCode::ConnectionLost);
        return e.Message();
    };
    QString refusal;
    switch (std::get<1>(GetParam()).how) {
    case Writing::Insert: refusal = refused([&] { server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2)); }); break;
    case Writing::Update: {
        RowDelta d = DeltaFromRow(UpdateKind::Modify, S("NM_ANTCE"), stored, 0, AdvanceKeys());
        Change(d, S("VAL_ANTI"), 99.0);
        refusal = refused([&] { server->ApplyUpdate(S("DtsPNmAntce"), d); });
        break;
    }
    case Writing::Delete:
        refusal = refused([&] {
            server->ApplyUpdate(S("DtsPNmAntce"),
                                DeltaFromRow(UpdateKind::Delete, S("NM_ANTCE"), stored, 0, AdvanceKeys()));
        });
        break;
    case Writing::ThroughOpen: refusal = refused([&] { Select(*server, S("DELETE FROM NM_ANTCE")); }); break;
    case Writing::EjecutarSQL: {
        QVariant sql = QVariantList{S("DELETE FROM NM_ANTCE\r\nWHERE COD_EMPR = 1\r\n")}, rows;
        EXPECT_EQ(server->EjecutarSQL(sql, rows, refusal), QVariant(1));
        break;
    }
    // The refusal comes from BeginTransaction itself, before any write, and the check below
    // confirms that no transaction was left open.
    case Writing::Transaction: refusal = refused([&] { server->BeginTransaction(); }); break;
    }
    EXPECT_EQ(refusal.toStdString(), expected.toStdString());
    EXPECT_FALSE(server->InTransaction());
    EXPECT_TRUE(Now() == before) << "a file was written";
}

TEST_P(MovedFile, ASaveWhoseFileWentBeforeItsCommitIsRolledBack)
{
    // Both inserts are accepted while the file is still in place, so only the commit can discover
    // that it has gone.
    server->BeginTransaction();
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2));
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 3));
    ASSERT_NO_FATAL_FAILURE(TakeTheFileAway());
    const Error e = Thrown([&] { server->CommitTransaction(); });
    EXPECT_EQ(e.Code(), ErrorCode::ConnectionLost);
    EXPECT_EQ(e.Message().toStdString(), msg::FileMoved(file).toStdString());
    EXPECT_FALSE(server->InTransaction());
    EXPECT_TRUE(Now() == before) << "a file was written";
    // The count comes through the files the session still has open. It must be 1, the advance
    // saved in SetUp; 3 would mean that the two inserts survived the refused commit.
    EXPECT_EQ(Scalar(*server, S("SELECT COUNT(*) FROM NM_ANTCE")).toLongLong(), 1) << "the save was not undone";
}

INSTANTIATE_TEST_SUITE_P(Cases, MovedFile, testing::Values(Gone::Removed, Gone::Renamed, Gone::Replaced),
                         [](const testing::TestParamInfo<Gone>& info) { return std::string(GoneName(info.param)); });
// The product of 3 disappearances and 6 writes gives 18 tests. Both parts go into the name because
// test names within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, MovedFileWrite,
                         testing::Combine(testing::Values(Gone::Removed, Gone::Renamed, Gone::Replaced),
                                          testing::ValuesIn(kWrites)),
                         [](const testing::TestParamInfo<std::tuple<Gone, WriteCase>>& info) {
                             return std::string(GoneName(std::get<0>(info.param))) + '_'
                                 + CaseName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------- damaged, or no database at all

struct SpoilCase {
    const char* what;
    std::function<void(const Populated&)> spoil;
    // A function and not a text, because the message names the database's path, which is known
    // only once the test has created it.
    std::function<QString(const QString&)> message;
};
void PrintTo(const SpoilCase& c, std::ostream* os) { *os << c.what; }

// The offset decides the answer. The first 100 bytes are the file header: with them intact SQLite
// accepts the file and then finds a broken page, either the advances' root or, from byte 100, the
// table list on page 1. Overwriting from byte 0 destroys the signature, so the file is not taken
// for a database.
const SpoilCase kSpoils[] = {
    {"a page of the advances overwritten",
     [](const Populated& p) { Write(p.File(), p.AdvancesPageOffset(), Garbage(64)); }, msg::Damaged},
    {"the list of tables overwritten", [](const Populated& p) { Write(p.File(), 100, Garbage(200)); }, msg::Damaged},
    {"its header overwritten", [](const Populated& p) { Write(p.File(), 0, Garbage(100)); }, msg::NotADatabase},
    {"a text file under its name",
     [](const Populated& p) {
         // Truncate drops every old page, so nothing of the database remains behind the text. The
         // line has 50 bytes and is repeated 200 times: 10,000 bytes, well beyond the length of a
         // header. The QFile closes when the lambda returns, before the test records the spoiled
         // bytes.
         QFile text(p.File());
         ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
         text.write(QByteArray("Anticipos de diciembre: revisar con la contadora.\n").repeated(200));
     },
     msg::NotADatabase},
};

class SpoiledFile : public testing::TestWithParam<SpoilCase> {};

TEST_P(SpoiledFile, ADamagedFileOrOneThatIsNoDatabaseIsRefusedWhenItIsOpened)
{
    const SpoilCase& c = GetParam();
    const Populated p;
    ASSERT_NO_FATAL_FAILURE(c.spoil(p));
    const QByteArray spoiled = Bytes(p.File());
    // Opening must find the damage by itself, even in the advances' page: no query follows the
    // connection here.
    const Error e = Thrown([&] { p.db->Connect(p.user); });
    EXPECT_EQ(e.Code(), ErrorCode::ConnectionLost);
    EXPECT_EQ(e.Message().toStdString(), c.message(p.File()).toStdString());
    EXPECT_FALSE(e.Details().isEmpty()) << "what SQLite found goes to the details";
    EXPECT_EQ(Bytes(p.File()), spoiled) << "the file was changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, SpoiledFile, testing::ValuesIn(kSpoils), CaseParamName<SpoilCase>);

TEST(SqliteFileFaults, DamageFoundAfterTheOpeningIsToldTheSameWay)
{
    const Populated p;
    auto server = p.db->Connect(p.user);
    const qint64 advances = p.AdvancesPageOffset();
    {
        auto admin = p.db->Admin();
        // Moves everything from the -wal into the main file and empties it. Otherwise the session
        // could take the page from the -wal and never meet the garbage written next.
        admin->Query(S("PRAGMA wal_checkpoint(TRUNCATE)"));
        Write(p.File(), advances, Garbage(64));
        // Another user's save: the session then reads the file again instead of what it had read.
        admin->Execute(S("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (9, 'OTRA')"));
    }
    // The sum needs VAL_ANTI from every row, so the query has to start at the overwritten root
    // page.
    const Error e = Thrown([&] { Select(*server, S("SELECT SUM(VAL_ANTI) FROM NM_ANTCE")); });
    EXPECT_EQ(e.Message().toStdString(), msg::Damaged(p.File()).toStdString());
    EXPECT_FALSE(e.Details().isEmpty());
    QVariant sql = QVariantList{S("UPDATE NM_ANTCE SET VAL_ANTI = 0\r\n")}, rows;
    QString error;
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(1));
    EXPECT_EQ(error.toStdString(), msg::Damaged(p.File()).toStdString());
}

// ---------------------------------------------------------------- write-protected

TEST(SqliteFileFaults, AWriteProtectedFileIsReadAndEveryWriteIsRefused)
{
    const Populated p;
    // Declared after `p`, so its destructor runs before the database's own.
    const WriteProtection protection(p.File());
    const QByteArray protectedBytes = Bytes(p.File());
    auto server = p.db->Connect(p.user);
    EXPECT_EQ(Scalar(*server, S("SELECT COUNT(*) FROM NM_ANTCE")).toLongLong(), 300);
    const QString expected = msg::ReadOnly(QDir::toNativeSeparators(p.File()));
    // Number 301 is free, since Populated saved 1 to 300, so a duplicate key cannot be the reason
    // for the refusal.
    const Error e = Thrown([&] { server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 301)); });
    EXPECT_EQ(e.Message().toStdString(), expected.toStdString());
    EXPECT_FALSE(e.Details().isEmpty());
    QVariant sql = QVariantList{S("DELETE FROM NM_ANTCE\r\n")}, rows;
    QString error;
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(1));
    EXPECT_EQ(error.toStdString(), expected.toStdString());
    EXPECT_EQ(Scalar(*server, S("SELECT COUNT(*) FROM NM_ANTCE")).toLongLong(), 300);
    EXPECT_EQ(Bytes(p.File()), protectedBytes);
}

TEST(SqliteFileFaults, AFolderWhereTheWorkFilesCannotBeMadeIsRefusedWhenTheFileIsOpened)
{
    const Populated p;
    const QString folder = QFileInfo(p.File()).absolutePath();
    // Makes the last check meaningful: a -wal left from before would be there whether or not the
    // opening made one.
    ASSERT_FALSE(QFileInfo::exists(p.File() + S("-wal"))) << "every connection closed";
    // Only the folder is protected, not the file. In WAL mode even a reader needs the -shm beside
    // the database, so the failure appears on connecting and not at the first write.
    const WriteProtection protection(folder);
    const Error e = Thrown([&] { p.db->Connect(p.user); });
    EXPECT_EQ(e.Code(), ErrorCode::ConnectionLost);
    EXPECT_EQ(e.Message().toStdString(), msg::FolderReadOnly(p.File()).toStdString());
    EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(folder)));
    EXPECT_FALSE(QFileInfo::exists(p.File() + S("-wal")));
}

}  // namespace
}  // namespace zentra::test
