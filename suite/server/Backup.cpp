/*
 * Makes, checks and restores backups of a database held in SQLite or PostgreSQL. A backup inserts
 * a record into the live database, copies everything to a temporary file beside the destination,
 * reads that copy back by its record id, and only then gives it its final name and marks the
 * record finished. A restore reads and checks the backup first, builds the new database under a
 * temporary name, moves the current one aside and puts the new one in its place. Both directions
 * lean on the same record: unfinished inside a copy, it is what tells a backup from a plain
 * database. Refusals are thrown as Error, and files or databases under construction are cleaned up
 * as the exception unwinds.
 */
#include "Backup.h"
#include "Error.h"
#include "Schema.h"
#include "ServerAdmin.h"
#include "ServerOptions.h"
#include "SqlDriver.h"
#include "SqliteDriver.h"
#include "WallClock.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentra {

namespace {

// Lowest schema version that CheckCanBackUp accepts; FirstBackupSchemaVersion hands it to callers
// outside.
constexpr int kFirstBackupVersion = 7;
// A step copies this many pages (1 MiB at 4 KiB pages) under one read lock.
constexpr int kPagesPerStep = 256;
// Clerks saving all the time restart a stepped copy again and again; past this the rest goes in
// one step, a single read transaction, which in WAL mode blocks no writer.
constexpr int kMaxRestarts = 3;
// Total sleep CopySqlite allows itself on a locked source: 120000 ms in naps of 20 ms is 6000
// tries.
constexpr int kBusyWaitMs = 120000;
// PostgreSQL cuts identifiers at 63 bytes, so RestorePg measures the name it is about to build in
// UTF-8 bytes, not characters.
constexpr int kPgNameMax = 63;
// PRAGMA application_id of a backup's file ("ZRES"): a database in use never carries it, so a
// database is never taken for one of its own backups.
constexpr int kBackupApplicationId = 0x5A524553;

// Suffixes for what a restore moves aside or builds. The PostgreSQL ones use underscores, and
// kPgRestoring is the shorter of the two, so a name that leaves room for kPgBefore leaves room for
// it as well.
const QString kBefore = QStringLiteral("-antes-de-restaurar");
const QString kPgBefore = QStringLiteral("_antes_de_restaurar");
const QString kPgRestoring = QStringLiteral("_restaurando");

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// Being noreturn, it may end a function that has to return a value, as in ReadBackupAs and
// BackupFile.
[[noreturn]] void Refuse(const QString& text) { throw Error(text, ErrorCode::General); }

QString SystemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// `why` completes the sentence and the full stop is added here, so callers pass a fragment without
// one.
QString NotABackup(const QString& file, const QString& why)
{
    return QStringLiteral("El archivo %1 no es una copia de seguridad de Zentra: %2.").arg(Native(file), why);
}

// --- files -------------------------------------------------------------------------------------

// A new file that only its owner may read and write, whatever the umask.
void CreateOwnerOnly(const QString& path)
{
    constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
    // O_EXCL makes an existing name an error instead of opening it, and O_NOFOLLOW declines a
    // symbolic link as the last part of the path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kOwnerOnly);
    if (fd < 0) Refuse(QStringLiteral("No se pudo crear %1: %2.").arg(Native(path), SystemError(errno)));
    // The umask can only take bits away from the mode given to open: with a umask of 0200 the file
    // would start as 0400. fchmod sets exactly 0600.
    const int rc = ::fchmod(fd, kOwnerOnly);
    // Kept before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (rc != 0) {
        ::unlink(QFile::encodeName(path).constData());
        Refuse(QStringLiteral("No se pudo proteger %1: %2.").arg(Native(path), SystemError(err)));
    }
}

// Forces a file's contents to disk, or with `folder` the directory's entries, which is what makes
// a rename last through a power cut. Throws when either the open or the fsync fails.
void Sync(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    // A failed open goes down the same path as a failed fsync, so errno below belongs to whichever
    // of the two went wrong.
    const int rc = fd < 0 ? -1 : ::fsync(fd);
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (rc != 0) Refuse(QStringLiteral("No se pudo llevar %1 al disco: %2.").arg(Native(path), SystemError(err)));
}

// Puts `from` at `to` unless something is there already: never replaces a file. False with errno.
bool RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) return true;
    // Only "not supported here" moves on to the hard link. Other errors, such as EEXIST for a name
    // already taken, go back to the caller, which reads errno straight away.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a hard link refuses an existing name just the same.
    if (::link(a.constData(), b.constData()) != 0) return false;
    ::unlink(a.constData());
    return true;
}

// A file beside `final`, named so no backup or database is ever taken for it, removed with its
// companions unless Keep() is called.
class TempBeside {
public:
    // Sits in the same folder as `final`, so the later rename stays within one file system. For
    // /data/a.sqlite the name is /data/.a.sqlite. followed by a random number in base 36 and .tmp.
    // The leading dot also hides it from the listing in RemoveOlderBackups.
    explicit TempBeside(const QString& final)
    {
        const QFileInfo info(final);
        for (int attempt = 0; attempt < 20 && m_path.isEmpty(); ++attempt) {
            const QString candidate = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
                                      + QString::number(QRandomGenerator::system()->generate(), 36)
                                      + QStringLiteral(".tmp");
            if (!QFileInfo::exists(candidate)) {
                // m_path is set only after the file exists, so a constructor that throws has no
                // file of its own to leave behind, which matters because the destructor does not
                // run then.
                CreateOwnerOnly(candidate);
                m_path = candidate;
            }
        }
        if (m_path.isEmpty())
            Refuse(QStringLiteral("No se pudo crear un archivo temporal junto a %1.").arg(Native(final)));
    }
    ~TempBeside()
    {
        if (m_kept) return;
        // SQLite may have made a journal, -wal or -shm next to the file; the empty suffix is the
        // file itself. Handles on it should be closed by now, which is why users open theirs in an
        // inner scope.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(m_path + QLatin1String(suffix));
    }
    TempBeside(const TempBeside&) = delete;
    TempBeside& operator=(const TempBeside&) = delete;
    const QString& Path() const { return m_path; }
    // Call it once the file has been renamed to its final name; until then any exception discards
    // the file.
    void Keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

enum class FileKind { Other, Sqlite, PgDump };

// Judges by the first bytes and ignores the extension. A file that cannot be opened, or is too
// short, counts as Other.
FileKind KindOf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return FileKind::Other;
    const QByteArray head = f.read(16);
    // The SQLite header is 16 bytes including its closing NUL; the explicit length keeps that NUL
    // in the comparison.
    if (head == QByteArray("SQLite format 3\0", 16)) return FileKind::Sqlite;
    if (head.startsWith("PGDMP")) return FileKind::PgDump;
    return FileKind::Other;
}

// --- SQLite through its C API, for what the driver does not do: a second handle on the same file,
// the backup API, locks ----------------------------------------------------------------------------

class RawSqlite {
public:
    // `flags` decides between reading and writing. Callers here leave out SQLITE_OPEN_CREATE, so a
    // missing file is an error and not a new empty database. With NOMUTEX the handle must not be
    // used by two threads at once.
    RawSqlite(const QString& file, int flags)
    {
        const int rc =
            sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually returns a handle even when opening fails, and it carries the detailed
            // message; without one only the code's generic text is left.
            const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            // The destructor does not run for a constructor that throws, so the handle is released
            // here. Closing a null handle does nothing.
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw DbError(QStringLiteral("No se pudo abrir %1: %2").arg(Native(file), text), ErrorCode::ConnectionLost,
                          text);
        }
        sqlite3_extended_result_codes(m_db, 1);
    }
    ~RawSqlite() { Close(); }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;
    sqlite3* Handle() const { return m_db; }
    // May be called early and again by the destructor; the null handle makes the second call
    // harmless.
    void Close()
    {
        if (m_db) sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // Reads the error of the last call on this handle, so call it before anything else uses the
    // handle.
    [[noreturn]] void Fail() const
    {
        const char* file = sqlite3_db_filename(m_db, "main");
        throw SqliteFailure(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)),
                            file ? QString::fromUtf8(file) : QString());
    }
    void Exec(const char* sql) const
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
    }
    // Every value as text; NULL as a null QString.
    QVector<QStringList> Rows(const QString& sql, const QStringList& values = {}) const
    {
        // Prepares and runs only the first statement in `sql`. It steps to the end, so it also
        // serves for an UPDATE, which simply yields no rows.
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, utf8.constData(), -1, &st, nullptr) != SQLITE_OK) Fail();
        // Releases the statement on every way out, including the throw in Fail, which has already
        // copied the message by the time this runs.
        struct Finalize {
            sqlite3_stmt* st;
            ~Finalize() { sqlite3_finalize(st); }
        } finalize{st};
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray v = values[i].toUtf8();
            // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the bytes, because
            // `v` is gone at the end of this turn of the loop.
            sqlite3_bind_text(st, i + 1, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        QVector<QStringList> rows;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) Fail();
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The text is fetched before its length: sqlite3_column_text may convert the
                // value, and sqlite3_column_bytes then gives the size of the converted form.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row << (text ? QString::fromUtf8(text, sqlite3_column_bytes(st, c)) : QString());
            }
            rows << row;
        }
        return rows;
    }
    // First column of the first row. No row and a NULL both give a null QString, which toInt()
    // turns into 0.
    QString Value(const QString& sql, const QStringList& values = {}) const
    {
        const QVector<QStringList> rows = Rows(sql, values);
        return rows.isEmpty() || rows[0].isEmpty() ? QString() : rows[0][0];
    }

private:
    sqlite3* m_db = nullptr;
};

// Copies the whole of `from` into `to` (an empty file) through the backup API: in steps while
// nobody writes, waiting while the source is locked.
void CopySqlite(RawSqlite& from, RawSqlite& to)
{
    // The handle does its locking and reading through both connections, and its errors are kept on
    // the destination, so failures are reported through `to`.
    sqlite3_backup* backup = sqlite3_backup_init(to.Handle(), "main", from.Handle(), "main");
    if (!backup) to.Fail();
    int restarts = 0, done = 0, waitedMs = 0;
    int rc = SQLITE_OK;
    for (;;) {
        // With 1000 pages the steps leave 256, 512 and 768 copied and the fourth finishes. After
        // the third restart the argument becomes -1, which copies all that is left in one call.
        rc = sqlite3_backup_step(backup, restarts >= kMaxRestarts ? -1 : kPagesPerStep);
        if (rc == SQLITE_DONE) break;
        // A locked database is no failure: the same step is tried again until the naps add up to
        // kBusyWaitMs. The sum covers the whole copy, not each wait.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (waitedMs >= kBusyWaitMs) break;
            sqlite3_sleep(20);
            waitedMs += 20;
            continue;
        }
        if (rc != SQLITE_OK) break;
        // A write by another connection between two steps starts the copy over.
        const int now = sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
        // Progress that fails to grow means a restart: after 512 pages a fresh start shows 256.
        // Equal counts too, since a restart right after the first step shows 256 again.
        if (now <= done) ++restarts;
        done = now;
    }
    // Must run however the loop ended, because it frees the backup and lets go of the source. The
    // errors are thrown only afterwards.
    const int finish = sqlite3_backup_finish(backup);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw DbError(msg::Busy(), ErrorCode::Busy, QString::fromUtf8(sqlite3_errstr(rc)));
    // The step's own result is tested as well as the finish, so a loop left early can't pass for a
    // complete copy.
    if (rc != SQLITE_DONE || finish != SQLITE_OK) to.Fail();
}

// --- PostgreSQL's programs ------------------------------------------------------------------------

QString PgProgram(const QString& name)
{
    // A program found on the PATH wins over the versioned folders searched below.
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        // Debian keeps each version's programs apart; the newest reads every older server.
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Compares as numbers, newest first: 9.6, 15 and 16 come out as 16, 15, 9.6. "9.6" is not
        // a whole number, so it reads as 0 and goes last, whereas as text it would beat 16.
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : versions) {
            const QString candidate = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(v, name);
            if (QFileInfo(candidate).isExecutable()) {
                path = candidate;
                break;
            }
        }
    }
    if (path.isEmpty()) Refuse(QStringLiteral("No se encontró %1; instale el paquete postgresql-client.").arg(name));
    return path;
}

struct ToolRun {
    // Stays -1 for a program that crashed, so callers need only compare with 0.
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Runs a program with an argument vector (no shell). The password goes in its environment only.
ToolRun RunTool(const QString& program, const QStringList& args, const QString& password, bool keepOutput)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Drops a password inherited from this process, so with no password configured the tool
    // doesn't pick up an unrelated one.
    env.remove(QStringLiteral("PGPASSWORD"));
    if (!password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), password);
    p.setProcessEnvironment(env);
    // With empty input, a program that tries to read an answer gets end of file instead of waiting
    // for someone to type.
    p.setStandardInputFile(QProcess::nullDevice());
    // Unwanted output goes straight to the null device; otherwise QProcess would gather it in
    // memory.
    if (!keepOutput) p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(-1)) Refuse(QStringLiteral("No se pudo ejecutar %1: %2.").arg(program, p.errorString()));
    // Waits without limit, as dumping or restoring a large database may take hours. Output that is
    // kept is held in memory until the end.
    p.waitForFinished(-1);
    ToolRun run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return run;
}

// A libpq connection string whose values cannot become other keywords, whatever they hold.
QString ConnInfo(const ServerConfig& config, const QString& database)
{
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // for a quote would be doubled and the quote would end the value. For example a'b\c becomes
    // 'a\'b\\c'.
    const auto value = [](QString v) -> QString {
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    QStringList parts;
    // Without a host libpq uses its own default. The password is left out because this string ends
    // up in the argument list, which other users of the machine can see.
    if (!config.host.isEmpty()) parts << QStringLiteral("host=") + value(config.host);
    parts << QStringLiteral("port=") + value(QString::number(config.port))
          << QStringLiteral("dbname=") + value(database) << QStringLiteral("user=") + value(config.user)
          << QStringLiteral("connect_timeout='10'") << QStringLiteral("application_name='zentra-admin'");
    return parts.join(QLatin1Char(' '));
}

// The data of the tables in a pg_restore script: COPY blocks, values as text, NULL as a null QString.
struct CopyData {
    QStringList columns;
    QVector<QStringList> rows;
    // A missing row or column reads as null, just like an SQL NULL, so a table absent from the
    // script needs no special case.
    QString Value(int row, const QString& column) const
    {
        const qsizetype c = columns.indexOf(column.toLower());
        return c < 0 || row >= rows.size() ? QString() : rows[row].value(c);
    }
};

// Undoes the escaping of one field in COPY's text format.
QString CopyField(QStringView raw)
{
    // Tested on the raw field, before unescaping: a text that really is \N arrives with its
    // backslash doubled and so isn't taken for NULL.
    if (raw == u"\\N") return QString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // An ordinary character, or a backslash with nothing after it, is kept as it is.
        if (raw[i] != u'\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
        case u't': out += u'\t'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        default: out += next; break;
        }
    }
    // An empty text must not come back null, because callers read null as NULL; the test for an
    // unfinished record depends on that difference.
    return out.isNull() ? QStringLiteral("") : out;
}

// Walks the script line by line in two states: looking for a COPY header, or inside a block until
// its closing line. Splitting at newlines is sound because COPY writes a newline inside a value as
// \n.
QHash<QString, CopyData> ParseCopies(const QByteArray& script)
{
    // For "COPY public.gn_idbas (num_iden, ide_base) FROM stdin;" it captures the table without
    // its schema, gn_idbas, and the column list. Names that need quotes or capitals don't match
    // and their lines are skipped.
    static const QRegularExpression header(
        QStringLiteral("^COPY (?:[a-z0-9_]+\\.)?([a-z0-9_]+) \\((.*)\\) FROM stdin;$"));
    QHash<QString, CopyData> tables;
    // Points into the hash, where an insertion may move entries. That is fine here because a new
    // entry is added only while no block is open, and the pointer is set from it at once.
    CopyData* current = nullptr;
    for (const QByteArray& line : script.split('\n')) {
        const QString text = QString::fromUtf8(line);
        // Checked before the header, so a row whose text looks like a COPY command stays data.
        if (current) {
            if (text == QLatin1String("\\.")) {
                current = nullptr;
                continue;
            }
            QStringList row;
            for (QStringView field : QStringView(text).split(u'\t')) row << CopyField(field);
            current->rows << row;
            continue;
        }
        const QRegularExpressionMatch m = header.match(text);
        if (!m.hasMatch()) continue;
        current = &tables[m.captured(1)];
        for (const QString& c : m.captured(2).split(QStringLiteral(", ")))
            current->columns << c.trimmed().remove(QLatin1Char('"'));
    }
    return tables;
}

// --- what a backup holds -------------------------------------------------------------------------

void CheckVersion(const QString& file, int version)
{
    // Older versions pass. Readers call this before they look for the backup's record, so a copy
    // from a newer program is refused for its version and not for tables that may look different.
    if (version > LatestSchemaVersion())
        Refuse(QStringLiteral("La copia %1 es de la versión %2 del esquema y este programa conoce hasta la %3; "
                              "restáurela con una versión más reciente de Zentra.")
                   .arg(Native(file))
                   .arg(version)
                   .arg(LatestSchemaVersion()));
}

// Checks from the general to the particular: sound file, expected tables, the mark of a backup,
// schema version, then the record. With an empty `wantedId` it takes the latest record, otherwise
// exactly that one.
BackupRecord ReadSqliteBackup(const QString& file, const QString& wantedId)
{
    BackupRecord r;
    r.engine = QStringLiteral("SQLITE");
    try {
        RawSqlite db(file, SQLITE_OPEN_READONLY);
        // A file from elsewhere runs none of its own triggers or views' functions here.
        db.Exec("PRAGMA trusted_schema=OFF");
        // A sound database answers with the single row "ok"; anything else is a list of problems,
        // the first of which goes into the message.
        const QVector<QStringList> check = db.Rows(QStringLiteral("PRAGMA integrity_check"));
        if (check.size() != 1 || check[0].value(0) != QLatin1String("ok"))
            Refuse(NotABackup(file, QStringLiteral("está dañado (%1)").arg(check.value(0).value(0))));
        QStringList tables;
        for (const QStringList& row :
             db.Rows(QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'table'")))
            tables << row.value(0);
        if (!tables.contains(QLatin1String("gn_versi")))
            Refuse(NotABackup(file, QStringLiteral("no tiene las tablas de Zentra")));
        // MakeBackup writes this number into the copy alone, and RestoreSqlite sets it back to 0,
        // so it tells a backup from a database in use.
        if (db.Value(QStringLiteral("PRAGMA application_id")).toInt() != kBackupApplicationId)
            Refuse(
                NotABackup(file, QStringLiteral("es una base de datos, no una copia hecha con zentra-admin backup")));
        // An empty table gives NULL, which becomes version 0.
        const int version = db.Value(QStringLiteral("SELECT MAX(NUM_VERS) FROM GN_VERSI")).toInt();
        CheckVersion(file, version);
        if (!tables.contains(QLatin1String("gn_respa")) || !tables.contains(QLatin1String("gn_idbas")))
            Refuse(NotABackup(file, QStringLiteral("no tiene el registro de una copia de seguridad")));
        const QString columns = QStringLiteral(
            "SELECT IDE_RESP, FEC_RESP, USU_RESP, EQU_RESP, ROL_RESP, NUM_VERS, FIN_RESP FROM GN_RESPA ");
        // Newest first, with the id settling equal times; ReadPgDump picks in the same order. The
        // column positions in the SELECT are the indexes used on `row` below, 6 being FIN_RESP.
        const QVector<QStringList> rows =
            wantedId.isEmpty() ? db.Rows(columns + QStringLiteral("ORDER BY FEC_RESP DESC, IDE_RESP DESC LIMIT 1"))
                               : db.Rows(columns + QStringLiteral("WHERE IDE_RESP = ?"), {wantedId});
        r.database = db.Value(QStringLiteral("SELECT IDE_BASE FROM GN_IDBAS WHERE NUM_IDEN = 1"));
        // A backup's own record is the last one, not finished in the copy: it was finished afterwards.
        if (rows.isEmpty() || r.database.isEmpty() || !rows[0][6].isNull())
            Refuse(NotABackup(file, QStringLiteral("no tiene el registro de una copia de seguridad")));
        const QStringList& row = rows[0];
        r.id = row[0];
        r.made = SqlTextToDateTime(QStringView(row[1]));
        r.account = row[2];
        r.computer = row[3];
        r.role = row[4];
        // The record and the version table should agree; if they differ the higher number is kept.
        r.schemaVersion = std::max(row[5].toInt(), version);
    } catch (const DbError& e) {
        // An error from SQLite while reading means the file is unusable as a backup, so it becomes
        // a refusal. The refusals above are plain Error and pass through this handler.
        Refuse(NotABackup(file, e.Details()));
    }
    return r;
}

// Learns from the dump through pg_restore alone, without a server: list its contents, read all of
// it, then extract three small tables as text.
BackupRecord ReadPgDump(const QString& file, const QString& wantedId)
{
    const QString restore = PgProgram(QStringLiteral("pg_restore"));
    // Reads only the table of contents, so a file that is no archive is turned away cheaply.
    const ToolRun list = RunTool(restore, {QStringLiteral("--list"), file}, {}, true);
    if (list.exitCode != 0) Refuse(NotABackup(file, list.err));
    const QString contents = QString::fromUtf8(list.out);
    // The list has lines ending like "TABLE DATA public gn_versi owner". The space after the name
    // keeps a longer table name from matching.
    const auto holds = [&](const char* table) {
        return contents.contains(QStringLiteral(" TABLE DATA public %1 ").arg(QLatin1String(table)));
    };
    if (!holds("gn_versi")) Refuse(NotABackup(file, QStringLiteral("no tiene las tablas de Zentra")));
    // Every block of data read and decompressed: a dump cut short or damaged fails here.
    const ToolRun whole = RunTool(restore, {QStringLiteral("--file=/dev/null"), file}, {}, false);
    if (whole.exitCode != 0) Refuse(NotABackup(file, QStringLiteral("está dañado o incompleto (%1)").arg(whole.err)));
    // Only these tables are extracted, since the output is held in memory and parsed there.
    const ToolRun data =
        RunTool(restore,
                {QStringLiteral("--data-only"), QStringLiteral("--table=gn_versi"), QStringLiteral("--table=gn_respa"),
                 QStringLiteral("--table=gn_idbas"), QStringLiteral("--file=-"), file},
                {}, true);
    if (data.exitCode != 0) Refuse(NotABackup(file, data.err));
    const QHash<QString, CopyData> tables = ParseCopies(data.out);
    int version = 0;
    const CopyData versions = tables.value(QStringLiteral("gn_versi"));
    for (int i = 0; i < versions.rows.size(); ++i)
        version = std::max(version, versions.Value(i, QStringLiteral("num_vers")).toInt());
    CheckVersion(file, version);
    const CopyData records = tables.value(QStringLiteral("gn_respa"));
    BackupRecord r;
    r.engine = QStringLiteral("POSTGRESQL");
    r.database = tables.value(QStringLiteral("gn_idbas")).Value(0, QStringLiteral("ide_base"));
    // Index of the record picked so far, -1 while there is none.
    int chosen = -1;
    for (int i = 0; i < records.rows.size(); ++i) {
        const QString id = records.Value(i, QStringLiteral("ide_resp"));
        const QDateTime made = SqlTextToDateTime(QStringView(records.Value(i, QStringLiteral("fec_resp"))));
        // With a wanted id only that record matches. Otherwise the later time wins and, for equal
        // times, the greater id: at the same time "b2" beats "a9".
        if (!wantedId.isEmpty() ? id == wantedId : (chosen < 0 || made > r.made || (made == r.made && id > r.id))) {
            chosen = i;
            r.id = id;
            r.made = made;
        }
    }
    // A backup's own record is the last one, not finished in the dump: it was finished afterwards.
    if (chosen < 0 || r.database.isEmpty() || !records.Value(chosen, QStringLiteral("fin_resp")).isNull())
        Refuse(NotABackup(file, QStringLiteral("no tiene el registro de una copia de seguridad")));
    r.account = records.Value(chosen, QStringLiteral("usu_resp"));
    r.computer = records.Value(chosen, QStringLiteral("equ_resp"));
    r.role = records.Value(chosen, QStringLiteral("rol_resp"));
    r.schemaVersion = std::max(records.Value(chosen, QStringLiteral("num_vers")).toInt(), version);
    return r;
}

// Sends the file to the reader for its kind. MakeBackup passes its own id because a copy may also
// hold a later record from another backup running at the same time.
BackupRecord ReadBackupAs(const QString& file, const QString& wantedId)
{
    const QFileInfo info(file);
    if (!info.exists()) Refuse(QStringLiteral("No existe el archivo %1.").arg(Native(file)));
    if (!info.isFile()) Refuse(NotABackup(file, QStringLiteral("no es un archivo")));
    switch (KindOf(file)) {
    case FileKind::Sqlite: return ReadSqliteBackup(file, wantedId);
    case FileKind::PgDump: return ReadPgDump(file, wantedId);
    case FileKind::Other: break;
    }
    Refuse(NotABackup(file, QStringLiteral("no es una base de datos SQLite ni una copia de pg_dump")));
}

// --- the database's side -------------------------------------------------------------------------

QVariant Scalar(SqlDriver& driver, const QString& sql, const QVariantList& values = {})
{
    // An empty result becomes an invalid QVariant, which converts to 0 or an empty text.
    ResultSet rows;
    driver.Run(ParsedSql(sql), values, &rows);
    return rows.rows.isEmpty() ? QVariant() : rows.rows[0].value(0);
}

// Returns the installed version if a backup can be made. If the program knew up to 9, then 7, 8
// and 9 would pass, 0 would mean there are no tables, 1 to 6 would ask for an upgrade and 10 for a
// newer program.
int CheckCanBackUp(SqlDriver& driver, const QString& name)
{
    const int version = InstalledSchemaVersion(driver);
    if (version == 0) Refuse(QStringLiteral("La base de datos %1 no tiene las tablas de Zentra.").arg(name));
    if (version > LatestSchemaVersion())
        Refuse(QStringLiteral("La base de datos %1 tiene la versión %2 del esquema y este programa conoce hasta la %3; "
                              "haga la copia con la versión de Zentra que la usa.")
                   .arg(name)
                   .arg(version)
                   .arg(LatestSchemaVersion()));
    if (version < kFirstBackupVersion)
        Refuse(
            QStringLiteral("La base de datos %1 tiene la versión %2 del esquema; las copias de seguridad necesitan la "
                           "%3. Actualícela antes con zentra-admin install-schema.")
                .arg(name)
                .arg(version)
                .arg(kFirstBackupVersion));
    if (driver.GetDialect().Kind() == Engine::Postgres) {
        // pg_dump would stop at the first table row-level security keeps from it.
        const QString limited = QStringLiteral(
            "SELECT COUNT(*) FROM pg_catalog.pg_class C JOIN pg_catalog.pg_namespace N ON N.oid = C.relnamespace "
            "WHERE N.nspname = current_schema() AND C.relkind IN ('r', 'p') AND C.relrowsecurity "
            "AND (C.relforcerowsecurity OR NOT pg_catalog.pg_has_role(current_user, C.relowner, 'USAGE')) "
            "AND NOT (SELECT R.rolsuper OR R.rolbypassrls FROM pg_catalog.pg_roles R WHERE R.rolname = current_user)");
        // Counts tables whose policies bind this login: row security is on, and it is either
        // forced on the owner too or the login lacks the owner's rights. Superusers and roles with
        // BYPASSRLS count none.
        if (Scalar(driver, limited).toLongLong() > 0)
            Refuse(QStringLiteral(
                       "El rol %1 no ve todas las empresas de %2 (la seguridad por filas lo limita a las suyas); "
                       "haga la copia como dueño de la base de datos o con un rol que la omita (BYPASSRLS).")
                       .arg(driver.CurrentLogin(), name));
    }
    return version;
}

// The identity ties backups to their database and is what RemoveOlderBackups compares. The first
// call creates it; later ones run into row 1 and change nothing.
QString DatabaseIdentity(SqlDriver& driver)
{
    driver.Run(ParsedSql(QStringLiteral(
                   "INSERT INTO GN_IDBAS (NUM_IDEN, IDE_BASE) VALUES (1, :ID) ON CONFLICT (NUM_IDEN) DO NOTHING")),
               {QUuid::createUuid().toString(QUuid::WithoutBraces)}, nullptr);
    // Read back instead of returning the new UUID, because the row may have been there already or
    // been added by another session.
    return Scalar(driver, QStringLiteral("SELECT IDE_BASE FROM GN_IDBAS WHERE NUM_IDEN = 1")).toString();
}

// Keeps ASCII letters, digits, - and _, and turns the rest into _: "Clínica 2" becomes
// "Cl_nica_2".
QString SafeFileName(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += c.isLetterOrNumber() && c.unicode() < 128 ? c : (c == u'-' || c == u'_' ? c : u'_');
    return out.isEmpty() ? QStringLiteral("zentra") : out;
}

// Chooses the final path without creating it. An existing folder, or a path ending in "/", gets a
// generated name; anything else is taken as the file itself. The name is only free at this moment,
// so RenameNoReplace decides again at the end.
QString BackupFile(const BackupRequest& request, const ServerConfig& config, bool sqlite)
{
    if (request.to.trimmed().isEmpty()) Refuse(QStringLiteral("Falta el archivo o la carpeta de la copia (--to)."));
    const QFileInfo info(request.to);
    if (!request.to.endsWith(QLatin1Char('/')) && !info.isDir()) {
        if (!info.absoluteDir().exists())
            Refuse(QStringLiteral("No existe la carpeta %1.").arg(Native(info.absolutePath())));
        // exists() follows links and says no for one that points nowhere, so links are tested
        // separately.
        if (info.exists() || info.isSymLink())
            Refuse(
                QStringLiteral("Ya existe %1; una copia nunca reemplaza un archivo. Elija otro nombre o una carpeta.")
                    .arg(Native(info.absoluteFilePath())));
        return info.absoluteFilePath();
    }
    const QDir folder(request.to);
    if (!folder.exists()) Refuse(QStringLiteral("No existe la carpeta %1.").arg(Native(folder.absolutePath())));
    // For SQLite the configured database is a path, of which only the file name without its last
    // extension is used: /data/zentra.sqlite gives zentra.
    const QString base = SafeFileName(sqlite ? QFileInfo(config.database).completeBaseName() : config.database)
        + QLatin1Char('-') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString ext = sqlite ? QStringLiteral(".sqlite") : QStringLiteral(".pgdump");
    // The first try has no number; a second backup within the same second gets -2, and so on up to
    // -999.
    for (int n = 1; n < 1000; ++n) {
        const QString path = folder.absoluteFilePath(base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + ext);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
    }
    Refuse(QStringLiteral("No hay un nombre libre para la copia en %1.").arg(Native(folder.absolutePath())));
}

void DumpPg(const ServerConfig& config, const QString& into)
{
    // The custom format is the one KindOf recognises and pg_restore reads. --no-password makes a
    // missing password an error instead of a prompt, and the lock wait is 120000 ms, two minutes.
    // `into` already exists with owner-only permissions.
    const ToolRun run = RunTool(PgProgram(QStringLiteral("pg_dump")),
                                {QStringLiteral("--format=custom"), QStringLiteral("--file=") + into,
                                 QStringLiteral("--no-password"), QStringLiteral("--lock-wait-timeout=120000"),
                                 QStringLiteral("--dbname=") + ConnInfo(config, config.database)},
                                config.password, false);
    if (run.exitCode != 0)
        Refuse(QStringLiteral("pg_dump no pudo copiar la base de datos %1: %2").arg(config.database, run.err));
}

struct Kept {
    QDateTime made;
    QString file;
};

// Keeps the newest `keep` backups of this database in the folder and returns the paths it removed.
// With keep 3 and five backups, indexes 3 and 4 go. The caller makes sure `keep` is above zero; at
// zero it would remove them all.
QStringList RemoveOlderBackups(const QString& folder, const QString& identity, int keep)
{
    QList<Kept> ours;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // The cheap look at the first bytes spares unrelated files the full read. Links are
        // neither counted nor removed.
        if (f.isSymLink() || KindOf(f.absoluteFilePath()) == FileKind::Other) continue;
        try {
            // Checks the whole file, so a damaged backup doesn't use up one of the places to keep.
            // The time this takes grows with the number and size of the backups.
            const BackupRecord r = ReadBackup(f.absoluteFilePath());
            if (r.database == identity) ours.append({r.made, f.absoluteFilePath()});
        } catch (const Error&) {
            // Not a backup of this database, or not a sound one: never removed.
        }
    }
    // Newest first, with the name settling equal times so the order is the same on each run.
    std::sort(ours.begin(), ours.end(), [](const Kept& a, const Kept& b) {
        return a.made != b.made ? a.made > b.made : a.file > b.file;
    });
    QStringList removed;
    // A file that can't be removed is left out of the list and doesn't fail the backup.
    for (qsizetype i = keep; i < ours.size(); ++i)
        if (QFile::remove(ours[i].file)) removed << ours[i].file;
    return removed;
}

}  // namespace

int FirstBackupSchemaVersion() { return kFirstBackupVersion; }

// Looks only at finished records, so a backup that broke off doesn't count as the last one.
QString LastBackupSql()
{
    return QStringLiteral("SELECT MAX(FEC_RESP) AS FEC_RESP FROM GN_RESPA WHERE FIN_RESP IS NOT NULL");
}

BackupRecord ReadBackup(const QString& file) { return ReadBackupAs(file, {}); }

// The order matters: check, choose the name, insert the record, copy, read back, sync, rename,
// mark finished. An Error before the rename leaves no backup file under the final name; after it
// the file stays even if the record can't be completed.
BackupOutcome MakeBackup(const ServerConfig& config, const BackupRequest& request)
{
    const bool sqlite = NormalizeEngine(config.engine) == QLatin1String("SQLITE");
    std::unique_ptr<SqlDriver> driver = OpenDriver(config, false, SessionUse::Administration);
    BackupRecord record;
    record.engine = sqlite ? QStringLiteral("SQLITE") : QStringLiteral("POSTGRESQL");
    record.schemaVersion = CheckCanBackUp(*driver, config.database);
    BackupOutcome outcome;
    // Settled before the INSERT because the record stores the path, and before anything is written
    // so that a bad destination changes nothing.
    outcome.file = BackupFile(request, config, sqlite);
    record.database = DatabaseIdentity(*driver);
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.made = WallClock(QDateTime::currentDateTime());
    record.account = SystemAccount();
    record.computer = QSysInfo::machineHostName();
    if (!sqlite) record.role = driver->CurrentLogin();

    // Recorded first, so the copy holds its own record.
    driver->Run(
        ParsedSql(QStringLiteral("INSERT INTO GN_RESPA (IDE_RESP, FEC_RESP, USU_RESP, EQU_RESP, ROL_RESP, NUM_VERS, "
                                 "ARC_RESP) VALUES (:ID, :FEC, :USU, :EQU, :ROL, :VER, :ARC)")),
        {record.id, record.made, record.account, record.computer, record.role.isEmpty() ? QVariant() : record.role,
         record.schemaVersion, outcome.file},
        nullptr);
    // From here until the file has its name, any failure deletes the record from the live database
    // and is then passed on.
    try {
        TempBeside temp(outcome.file);
        if (sqlite) {
            // A second connection to the same file, needed because the backup API works on raw
            // handles. The record above must already be committed for this one to see it.
            RawSqlite source(config.database, SQLITE_OPEN_READWRITE);
            sqlite3_busy_timeout(source.Handle(), SqliteBusyTimeoutMs());
            // The temporary file exists but is empty, which SQLite takes as a new database, so no
            // create flag is needed.
            RawSqlite copy(temp.Path(), SQLITE_OPEN_READWRITE);
            CopySqlite(source, copy);
            // Written into the copy only, after the pages are in place, since copying replaces the
            // header that holds it.
            copy.Exec(("PRAGMA application_id=" + std::to_string(kBackupApplicationId)).c_str());
            // One file, without a -wal to carry along.
            if (copy.Value(QStringLiteral("PRAGMA journal_mode=DELETE"))
                    .compare(QLatin1String("delete"), Qt::CaseInsensitive)
                != 0)
                Refuse(QStringLiteral("La copia de %1 no pudo dejar el modo WAL.").arg(Native(config.database)));
        } else {
            DumpPg(config, temp.Path());
        }
        // Goes through the same checks a restore would, so the number set above and the unfinished
        // record are both tested before the file gets its name.
        const BackupRecord inCopy = ReadBackupAs(temp.Path(), record.id);
        if (inCopy.id != record.id || inCopy.database != record.database)
            Refuse(QStringLiteral("La copia no tiene su propio registro; no se guardó."));
        // Contents first, name second: once the final name can be seen, the data behind it is
        // already on disk.
        Sync(temp.Path(), false);
        if (!RenameNoReplace(temp.Path(), outcome.file))
            Refuse(
                QStringLiteral("No se pudo poner la copia en %1: %2.").arg(Native(outcome.file), SystemError(errno)));
        // The file now lives under its final name and no longer belongs to `temp`.
        temp.Keep();
    } catch (...) {
        try {
            driver->Run(ParsedSql(QStringLiteral("DELETE FROM GN_RESPA WHERE IDE_RESP = :ID")), {record.id}, nullptr);
        } catch (const Error&) {
            // Left unfinished, the record counts for nothing.
        }
        throw;
    }
    // The rename is an entry in the folder, so the folder is synced before the record says the
    // backup is finished.
    Sync(QFileInfo(outcome.file).absolutePath(), true);
    outcome.bytes = QFileInfo(outcome.file).size();
    outcome.record = record;
    // Set only in the live database, after the copy was made. That is why the record inside a
    // backup reads as unfinished and the readers insist on it.
    try {
        driver->Run(ParsedSql(QStringLiteral("UPDATE GN_RESPA SET FIN_RESP = :FIN WHERE IDE_RESP = :ID")),
                    {WallClock(QDateTime::currentDateTime()), record.id}, nullptr);
    } catch (const Error& e) {
        Refuse(QStringLiteral("La copia %1 quedó hecha y verificada, pero no se pudo registrar en la base de datos: %2")
                   .arg(Native(outcome.file), e.Message()));
    }
    // Ends this session before the older backups are read, which may take long and needs no
    // database.
    driver.reset();
    if (request.keep > 0)
        outcome.removed = RemoveOlderBackups(QFileInfo(outcome.file).absolutePath(), record.database, request.keep);
    return outcome;
}

namespace {

QString InUse(const QString& what)
{
    return QStringLiteral("La base de datos %1 está abierta (hay quien trabaja en ella); ciérrenla todos antes de "
                          "restaurar.")
        .arg(what);
}

QString PreviousTaken(const QString& what)
{
    return QStringLiteral(
               "Ya existe %1, de una restauración anterior; muévalo a otra parte o bórrelo antes de restaurar.")
        .arg(what);
}

// In the restored database the backup's record is still open. It is closed with its own start
// time, and COALESCE leaves one that is already finished alone.
void MarkRestored(SqlDriver& driver, const BackupRecord& record)
{
    driver.Run(
        ParsedSql(QStringLiteral("UPDATE GN_RESPA SET FIN_RESP = COALESCE(FIN_RESP, FEC_RESP) WHERE IDE_RESP = :ID")),
        {record.id}, nullptr);
}

// Builds the complete new database beside the target before touching the current one. The current
// file is renamed, not deleted, and a failed swap puts it back under its name.
RestoreOutcome RestoreSqlite(const ServerConfig& config, const QString& from, const BackupRecord& record)
{
    const QFileInfo info(config.database);
    const QString target = info.absoluteFilePath();
    if (!info.absoluteDir().exists())
        Refuse(QStringLiteral("No existe la carpeta %1.").arg(Native(info.absolutePath())));
    // Renaming a link would move the link and leave the database it points to where it is.
    if (info.isSymLink())
        Refuse(QStringLiteral("%1 es un enlace; indique el archivo de la base de datos.").arg(Native(target)));
    if (QFileInfo(from).absoluteFilePath() == target)
        Refuse(QStringLiteral("La copia y la base de datos son el mismo archivo."));
    RefuseNetworkFileSystem(target);
    const bool exists = info.exists();
    // For /data/zentra.sqlite this is /data/zentra.sqlite-antes-de-restaurar, and its companions
    // add their suffix after that.
    const QString previous = target + kBefore;
    // The database itself, as the empty suffix, and the side files SQLite keeps next to it. They
    // have to move together: a journal or -wal left behind could be applied to the restored file.
    const char* const companions[] = {"", "-journal", "-wal", "-shm"};
    if (exists)
        for (const char* suffix : companions)
            if (QFileInfo::exists(previous + QLatin1String(suffix))
                || QFileInfo(previous + QLatin1String(suffix)).isSymLink())
                Refuse(PreviousTaken(Native(previous + QLatin1String(suffix))));

    TempBeside temp(target);
    {
        RawSqlite source(from, SQLITE_OPEN_READONLY);
        RawSqlite copy(temp.Path(), SQLITE_OPEN_READWRITE);
        CopySqlite(source, copy);
        source.Close();
        // Takes away the mark of a backup, so the restored file counts as a database in use.
        copy.Exec("PRAGMA application_id=0");
        if (copy.Value(QStringLiteral("PRAGMA journal_mode=WAL")).compare(QLatin1String("wal"), Qt::CaseInsensitive)
            != 0)
            Refuse(QStringLiteral("La base restaurada no admite el modo WAL."));
        // Does what MarkRestored does for PostgreSQL, here over the raw handle.
        copy.Rows(QStringLiteral("UPDATE GN_RESPA SET FIN_RESP = COALESCE(FIN_RESP, FEC_RESP) WHERE IDE_RESP = ?"),
                  {record.id});
        // Checks the result after the copy and the changes above, not the source, which ReadBackup
        // has already checked.
        if (copy.Value(QStringLiteral("PRAGMA quick_check")) != QLatin1String("ok"))
            Refuse(QStringLiteral("La base restaurada no pasó la verificación."));
    }
    if (exists) {
        // The restored database keeps the owner and permissions of the one it replaces.
        struct stat st {};
        if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
            const QByteArray path = QFile::encodeName(temp.Path());
            // Only root may give files away, so for other users a failure is accepted and the
            // restored file stays theirs. It comes before chmod because changing the owner can
            // clear the setuid and setgid bits.
            if (::chown(path.constData(), st.st_uid, st.st_gid) != 0 && geteuid() == 0)
                Refuse(QStringLiteral("No se pudo dar a la base restaurada el dueño de %1: %2.")
                           .arg(Native(target), SystemError(errno)));
            // Masks off the file type: 0100640 leaves 0640. Without this the file would keep the
            // temporary's 0600 and shut out group members who could open the old one.
            if (::chmod(path.constData(), st.st_mode & 07777) != 0)
                Refuse(QStringLiteral("No se pudo dar a la base restaurada los permisos de %1: %2.")
                           .arg(Native(target), SystemError(errno)));
        }
    }
    Sync(temp.Path(), false);
    RestoreOutcome outcome;
    outcome.record = record;
    // With nothing to set aside, one rename is enough, and it still fails if a file has appeared
    // under the name meanwhile.
    if (!exists) {
        if (!RenameNoReplace(temp.Path(), target))
            Refuse(QStringLiteral("No se pudo poner la base restaurada en %1: %2.")
                       .arg(Native(target), SystemError(errno)));
        temp.Keep();
        Sync(info.absolutePath(), true);
        return outcome;
    }

    // Nobody may have the file open: a checkpoint that nobody holds back, then leaving WAL, which
    // SQLite allows only to the one connection on the file. The exclusive lock stays until the
    // restored file has taken the name, so nobody opens the old one meanwhile.
    RawSqlite old(target, SQLITE_OPEN_READWRITE);
    try {
        // The first column of the answer is 0 when nobody blocked the checkpoint. Its contents are
        // then all in the main file and the -wal is cut to zero length.
        const QVector<QStringList> checkpoint = old.Rows(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (checkpoint.isEmpty() || checkpoint[0].value(0) != QLatin1String("0")) Refuse(InUse(Native(target)));
        // In this mode SQLite keeps its locks after a transaction ends, so the empty transaction
        // below takes the exclusive lock and COMMIT does not release it.
        old.Exec("PRAGMA locking_mode=EXCLUSIVE");
        if (old.Value(QStringLiteral("PRAGMA journal_mode=DELETE"))
                .compare(QLatin1String("delete"), Qt::CaseInsensitive)
            != 0)
            Refuse(InUse(Native(target)));
        old.Exec("BEGIN EXCLUSIVE");
        old.Exec("COMMIT");
    } catch (const DbError& e) {
        if (e.Code() == ErrorCode::Busy) Refuse(InUse(Native(target)));
        throw;
    }
    // Suffixes moved so far, which is exactly what undo has to bring back.
    QStringList moved;
    const auto undo = [&] {
        for (const QString& suffix : moved) RenameNoReplace(previous + suffix, target + suffix);
    };
    // The main file goes first. Side files that don't exist are skipped; after leaving WAL there
    // are normally none.
    for (const char* suffix : companions) {
        const QString name = target + QLatin1String(suffix);
        if (!QFileInfo::exists(name)) continue;
        if (!RenameNoReplace(name, previous + QLatin1String(suffix))) {
            // undo makes system calls of its own, so the cause is saved before it runs.
            const int err = errno;
            undo();
            Refuse(QStringLiteral("No se pudo apartar %1: %2.").arg(Native(name), SystemError(err)));
        }
        moved << QLatin1String(suffix);
    }
    // The target name became free just above. Should someone take it first, the rename fails and
    // the old database goes back if its name is still free.
    if (!RenameNoReplace(temp.Path(), target)) {
        const int err = errno;
        undo();
        Refuse(QStringLiteral("No se pudo poner la base restaurada en %1: %2.").arg(Native(target), SystemError(err)));
    }
    temp.Keep();
    Sync(info.absolutePath(), true);
    // The handle stays with the file, not its name, so it has been locking the old database under
    // the name `previous` since the move.
    old.Close();
    outcome.previous = previous;
    return outcome;
}

// Returns once no other client is connected to `name`; after 50 looks 100 ms apart it refuses,
// naming the count and the logins. Its own session is excluded, and so are background workers.
void RefuseSessions(SqlDriver& maintenance, const QString& name)
{
    ResultSet rows;
    qint64 sessions = 0;
    // A session whose client has just closed ends a moment later; the server's own check before a
    // rename waits for such ones the same way, up to five seconds.
    for (int attempt = 0; attempt < 50; ++attempt) {
        maintenance.Run(ParsedSql(QStringLiteral(
                            "SELECT COUNT(*), COALESCE(string_agg(DISTINCT CAST(usename AS TEXT), ', '), '') "
                            "FROM pg_catalog.pg_stat_activity WHERE datname = :N AND pid <> pg_backend_pid() "
                            "AND backend_type = 'client backend'")),
                        {name}, &rows);
        sessions = rows.rows.value(0).value(0).toLongLong();
        if (sessions == 0) return;
        QThread::msleep(100);
    }
    // `rows` still holds the last look, so the count and the logins in the message belong
    // together.
    if (sessions > 0)
        Refuse(
            InUse(name)
            + QStringLiteral(" Tiene %1 sesiones abiertas (%2).").arg(sessions).arg(rows.rows[0].value(1).toString()));
}

bool PgDatabaseExists(SqlDriver& maintenance, const QString& name)
{
    return Scalar(maintenance, QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_database WHERE datname = :N"), {name})
               .toInt()
        > 0;
}

// Restores into a new database, checks it, and then swaps by renaming: `name` to `previous`,
// `fresh` to `name`. Until the first rename the current database is left as it was, and a failure
// drops only `fresh`.
RestoreOutcome RestorePg(const ServerConfig& config, const QString& from, const BackupRecord& record)
{
    const QString name = config.database;
    const QString fresh = name + kPgRestoring, previous = name + kPgBefore;
    // The suffix takes 19 bytes, so the database's own name may have up to 44. PostgreSQL would
    // cut a longer one short, and the later checks would look for a name that doesn't exist.
    if (previous.toUtf8().size() > kPgNameMax)
        Refuse(QStringLiteral("El nombre de la base de datos %1 es demasiado largo para apartarla como %2.")
                   .arg(name, previous));
    // A database can't be renamed from a session connected to it, so this work is done from
    // "postgres".
    ServerConfig maintenanceConfig = config;
    maintenanceConfig.database = QStringLiteral("postgres");
    std::unique_ptr<SqlDriver> maintenance = OpenDriver(maintenanceConfig, false, SessionUse::Administration);
    const bool exists = PgDatabaseExists(*maintenance, name);
    if (PgDatabaseExists(*maintenance, fresh))
        Refuse(
            QStringLiteral("Existe la base de datos %1, de una restauración que no terminó; bórrela (DROP DATABASE) y "
                           "vuelva a restaurar.")
                .arg(fresh));
    if (exists && PgDatabaseExists(*maintenance, previous))
        Refuse(PreviousTaken(QStringLiteral("la base de datos ") + previous));
    // An early look, so that nobody waits for a long restore only to be refused. It is repeated
    // just before the rename.
    if (exists) RefuseSessions(*maintenance, name);

    // The new database as the old one was made: its owner, encoding and collation.
    QString create =
        QStringLiteral("CREATE DATABASE %1 WITH TEMPLATE template0").arg(maintenance->QuoteIdentifier(fresh));
    // template0 above is what allows an encoding and collation other than the server's defaults.
    if (exists) {
        ResultSet rows;
        maintenance->Run(ParsedSql(QStringLiteral(
                             "SELECT pg_catalog.pg_get_userbyid(datdba), pg_catalog.pg_encoding_to_char(encoding), "
                             "datcollate, datctype FROM pg_catalog.pg_database WHERE datname = :N")),
                         {name}, &rows);
        // These values go into the statement as text, so only plain ones are used. "es_ES.UTF-8"
        // matches; an empty one or one with a quote or space doesn't, and the server's default
        // applies.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.@-]+$"));
        const QVariantList row = rows.rows.value(0);
        create += QStringLiteral(" OWNER ") + maintenance->QuoteIdentifier(row.value(0).toString());
        const char* const settings[] = {"ENCODING", "LC_COLLATE", "LC_CTYPE"};
        for (int i = 0; i < 3; ++i)
            if (plain.match(row.value(i + 1).toString()).hasMatch())
                create += QStringLiteral(" %1 '%2'").arg(QLatin1String(settings[i]), row.value(i + 1).toString());
    } else {
        create += QStringLiteral(" ENCODING 'UTF8'");
    }
    maintenance->RunScript(create);
    RestoreOutcome outcome;
    outcome.record = record;
    // `fresh` exists from here on, so every failure must go through the handler that drops it.
    try {
        const ToolRun run =
            RunTool(PgProgram(QStringLiteral("pg_restore")),
                    {QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                     QStringLiteral("--no-password"), QStringLiteral("--dbname=") + ConnInfo(config, fresh), from},
                    config.password, false);
        if (run.exitCode != 0) Refuse(QStringLiteral("pg_restore no pudo restaurar la copia: %1").arg(run.err));
        {
            // The inner scope closes this connection before the swap, because a database with an
            // open session can't be renamed.
            ServerConfig freshConfig = config;
            freshConfig.database = fresh;
            std::unique_ptr<SqlDriver> restored = OpenDriver(freshConfig, false, SessionUse::Administration);
            // Compares what was really restored with what the backup declared, before the old
            // database gives up its name.
            if (InstalledSchemaVersion(*restored) != record.schemaVersion)
                Refuse(QStringLiteral("La base restaurada no tiene la versión %1 del esquema que dice la copia.")
                           .arg(record.schemaVersion));
            MarkRestored(*restored, record);
        }
        if (exists) {
            // Clients could have come in while the restore ran.
            RefuseSessions(*maintenance, name);
            try {
                maintenance->RunScript(
                    QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                        .arg(maintenance->QuoteIdentifier(name), maintenance->QuoteIdentifier(previous)));
            } catch (const DbError& e) {
                // The server refuses the rename while anyone is connected: someone came in meanwhile.
                if (e.Details().contains(QLatin1String("being accessed by other users"))) Refuse(InUse(name));
                throw;
            }
        }
        // Between the two renames no database has this name. If the second fails, the first is
        // undone so the old database is reachable again.
        try {
            maintenance->RunScript(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                       .arg(maintenance->QuoteIdentifier(fresh), maintenance->QuoteIdentifier(name)));
        } catch (...) {
            if (exists)
                maintenance->RunScript(
                    QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                        .arg(maintenance->QuoteIdentifier(previous), maintenance->QuoteIdentifier(name)));
            throw;
        }
    } catch (...) {
        // Its own failure is swallowed so that the caller gets the original error.
        try {
            maintenance->RunScript(
                QStringLiteral("DROP DATABASE IF EXISTS %1").arg(maintenance->QuoteIdentifier(fresh)));
        } catch (const Error&) {
            // Left behind, it is named in the refusal of the next restore.
        }
        throw;
    }
    // Left empty when there was no database to set aside.
    if (exists) outcome.previous = previous;
    return outcome;
}

}  // namespace

// The backup is read and checked in full before the target is touched, and its engine must match
// the configured one, as neither engine can load the other's format.
RestoreOutcome RestoreBackup(const ServerConfig& config, const QString& from)
{
    const bool sqlite = NormalizeEngine(config.engine) == QLatin1String("SQLITE");
    if (config.database.trimmed().isEmpty()) Refuse(QStringLiteral("No se indicó la base de datos que se restaura."));
    const BackupRecord record = ReadBackup(from);
    if (sqlite != (record.engine == QLatin1String("SQLITE")))
        Refuse(sqlite ? QStringLiteral("La copia %1 es de PostgreSQL; restáurela en un servidor PostgreSQL.")
                            .arg(Native(from))
                      : QStringLiteral("La copia %1 es de SQLite; restáurela con --sqlite.").arg(Native(from)));
    return sqlite ? RestoreSqlite(config, from, record) : RestorePg(config, from, record);
}

}  // namespace zentra
