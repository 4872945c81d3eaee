/*
 * Runs SQL on one SQLite file, turning QVariant values into bound parameters and result rows into
 * typed columns. The constructor checks and opens the file, sets its modes and registers the SQL
 * functions; afterwards Run takes a statement from the cache through Prepare, binds it, steps it
 * and returns the change count. Reads may share one deferred read transaction, which a write, a
 * script or Begin ends first and which InTransaction does not count. A transaction gets a random
 * number that SQL reads through zentra_transaccion. Engine failures go through SqliteFailure,
 * which picks the message and ErrorCode the caller sees.
 */
#include "SqliteDriver.h"
#include "SqliteFold.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace zentra {

namespace {

// Prepared statements kept per connection; Prepare drops the least recently used one when the
// cache is full.
constexpr int kCacheSize = 64;

// The text belongs to the last call on the connection, so it has to be taken before another call,
// closing included, replaces it.
QString EngineText(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// SQLite reports its limits on a statement as a plain SQLITE_ERROR: only its words tell them apart.
bool BeyondLimits(int code, const QString& text)
{
    if (code == SQLITE_TOOBIG) return true;
    // The low byte of an extended code is its primary code.
    if ((code & 0xFF) != SQLITE_ERROR) return false;
    for (const char* words : {"pattern too complex", "tree is too large", "parser stack overflow"})
        if (text.contains(QLatin1String(words))) return true;
    return false;
}

}  // namespace

// Decides in two passes: the primary code in the low byte picks the general cases, then the full
// extended code tells apart the constraint failures. SQLITE_CONSTRAINT_UNIQUE is 2067, whose low
// byte is 19 (SQLITE_CONSTRAINT), so it passes the switch and becomes DuplicateKey below. Callers
// must therefore hand in the extended code, or a duplicate key would read as a plain refusal.
DbError SqliteFailure(int code, const QString& text, const QString& file)
{
    const QString where = QDir::toNativeSeparators(file);
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DbError(msg::Busy(), ErrorCode::Busy, text);
    case SQLITE_FULL: return DbError(msg::DiskFull(where), ErrorCode::Server, text);
    case SQLITE_CORRUPT: return DbError(msg::Damaged(file), ErrorCode::Server, text);
    case SQLITE_NOTADB: return DbError(msg::NotADatabase(file), ErrorCode::Server, text);
    case SQLITE_CANTOPEN: return DbError(msg::CannotOpen(file), ErrorCode::Server, text);
    case SQLITE_READONLY:
        // A moved file counts as a lost connection, unlike the other read-only cases: this handle
        // no longer reaches the file under its name.
        if (code == SQLITE_READONLY_DBMOVED) return DbError(msg::FileMoved(file), ErrorCode::ConnectionLost, text);
        if (code == SQLITE_READONLY_DIRECTORY) return DbError(msg::FolderReadOnly(file), ErrorCode::Server, text);
        return DbError(msg::ReadOnly(where), ErrorCode::Server, text);
    default: break;
    }
    if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE)
        return DbError(msg::Duplicate(), ErrorCode::DuplicateKey, text);
    if (BeyondLimits(code, text)) return DbError(msg::TooComplex(), ErrorCode::Server, text);
    return DbError(msg::ServerRefused(), ErrorCode::Server, text);
}

namespace {

// Maps a declared column type to a FieldType by its words, and sets size only for text types.
// VARCHAR(30) gives String with size 30, CHAR(10) gives FixedChar with size 10; a missing or
// unreadable length leaves 0.
FieldType DeclaredType(const char* decl, int* size)
{
    *size = 0;
    // SQLite gives no declared type for an expression; Run then settles the type from the values.
    if (!decl) return FieldType::Unknown;
    const QString d = QString::fromUtf8(decl).trimmed().toUpper();
    if (d.startsWith(QLatin1String("TIMESTAMP")) || d.startsWith(QLatin1String("DATE")))
        return FieldType::DateTime;
    // SMALLINT and BIGINT must be tested before the general INT below, which both of them contain.
    if (d.startsWith(QLatin1String("SMALLINT"))) return FieldType::SmallInt;
    if (d.startsWith(QLatin1String("BIGINT"))) return FieldType::LargeInt;
    if (d.contains(QLatin1String("INT"))) return FieldType::Integer;
    if (d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("REAL"))
        || d.contains(QLatin1String("FLOA")) || d.startsWith(QLatin1String("NUMERIC"))
        || d.startsWith(QLatin1String("DECIMAL")))
        return FieldType::Float;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT"))
        || d.contains(QLatin1String("CLOB"))) {
        const qsizetype open = d.indexOf(QLatin1Char('('));
        const qsizetype close = d.indexOf(QLatin1Char(')'), open);
        if (open > 0 && close > open) *size = d.mid(open + 1, close - open - 1).trimmed().toInt();
        return d.startsWith(QLatin1String("CHAR")) || d.startsWith(QLatin1String("NCHAR"))
                   ? FieldType::FixedChar
                   : FieldType::String;
    }
    return FieldType::Unknown;
}

// The text is asked for before its length: sqlite3_column_text may convert the value, and
// sqlite3_column_bytes then counts the converted UTF-8 bytes.
QString ColumnText(sqlite3_stmt* st, int col)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return QString::fromUtf8(text, sqlite3_column_bytes(st, col));
}

// Exactly the stored date format, so an expression such as MAX(FEC_LIQU) reads as a date.
bool LooksLikeStoredDate(const QString& text)
{
    static const QString pattern = QStringLiteral("dddd-dd-dd dd:dd:dd.ddd");
    if (text.size() != pattern.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = pattern[i] == QLatin1Char('d');
        if (digit ? !text[i].isDigit() : text[i] != pattern[i]) return false;
    }
    return true;
}

// Reads a value as SQLite stored it, whatever the column declares. Integers come out as 64-bit,
// and NULL as an invalid QVariant.
QVariant ByStorageClass(sqlite3_stmt* st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, col));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)),
                                   sqlite3_column_bytes(st, col)));
    case SQLITE_NULL: return QVariant();
    default: return QVariant(ColumnText(st, col));
    }
}

// Hands the UTF-8 bytes to the column without building a QString for each value; as in ColumnText,
// the text is fetched before its length.
ZENTRA_ROW_BUILDER inline void AppendText(ResultRows& rows, int c, sqlite3_stmt* st, int col)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    rows.AppendText(c, text, sqlite3_column_bytes(st, col));
}

// One value into its column, read as the column's type says; what the type does not fit (SQLite
// keeps what it is given) goes in by its storage class.
ZENTRA_ROW_BUILDER inline void AppendColumn(ResultRows& rows, sqlite3_stmt* st, int col, FieldType type)
{
    // Read before any accessor below, since the storage class is no longer defined once SQLite has
    // converted the value.
    const int storage = sqlite3_column_type(st, col);
    if (storage == SQLITE_NULL) return rows.AppendNull(col);
    const bool numeric = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        // A fraction stored in an integer column is cut toward zero: 3.7 goes in as 3.
        if (numeric) return rows.AppendInt32(col, static_cast<int>(sqlite3_column_int64(st, col)));
        break;
    case FieldType::LargeInt:
        if (numeric) return rows.AppendInt64(col, sqlite3_column_int64(st, col));
        break;
    case FieldType::Float:
        if (numeric) return rows.AppendDouble(col, sqlite3_column_double(st, col));
        break;
    case FieldType::DateTime: {
        if (storage != SQLITE_TEXT) break;
        const QByteArrayView text(sqlite3_column_text(st, col), sqlite3_column_bytes(st, col));
        qint64 msecs = 0;
        if (SqlTextToWallMsecs(text, &msecs)) return rows.AppendMsecs(col, msecs);
        // Text that cannot be read as a date is kept as it stands, so the value is not lost.
        return rows.AppendValue(col, QVariant(QString::fromUtf8(text)));
    }
    case FieldType::String:
    case FieldType::FixedChar:
        // A number stored in a text column comes out as its text, 12 as "12"; a blob keeps its
        // bytes and goes on to ByStorageClass.
        if (storage != SQLITE_BLOB) return AppendText(rows, col, st, col);
        break;
    case FieldType::Unknown: break;
    }
    // Reached when the storage did not fit the declared type, such as text in an integer column,
    // or when the type is Unknown.
    if (storage == SQLITE_TEXT) return AppendText(rows, col, st, col);
    rows.AppendValue(col, ByStorageClass(st, col));
}

// Types a column without a declared type from one of its values. Text in the exact stored date
// format counts as a date; NULL and blobs stay Unknown.
FieldType TypeOfValue(sqlite3_stmt* st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return FieldType::LargeInt;
    case SQLITE_FLOAT: return FieldType::Float;
    case SQLITE_TEXT:
        return LooksLikeStoredDate(ColumnText(st, col)) ? FieldType::DateTime : FieldType::String;
    default: return FieldType::Unknown;
    }
}

// Binds one value and returns SQLite's code, leaving the caller to fail on it. Parameter indexes
// start at 1. Text and blobs are passed with SQLITE_TRANSIENT so that SQLite copies them, because
// the local QByteArray is gone when this returns.
int Bind(sqlite3_stmt* st, int index, const QVariant& value)
{
    if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr)
        return sqlite3_bind_null(st, index);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(st, index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(st, index, static_cast<sqlite3_int64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        // An invalid date or time is stored as NULL, not as empty text.
        if (!when.isValid()) return sqlite3_bind_null(st, index);
        const QByteArray text = DateTimeToSqlText(when).toUtf8();
        return sqlite3_bind_text(st, index, text.constData(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::QDate: {
        const QDate day = value.toDate();
        if (!day.isValid()) return sqlite3_bind_null(st, index);
        // A date alone is stored as midnight, so it has the same form as a full date and time: 5
        // March 2024 becomes '2024-03-05 00:00:00.000'.
        const QByteArray text = DateTimeToSqlText(QDateTime(day, QTime(0, 0))).toUtf8();
        return sqlite3_bind_text(st, index, text.constData(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(st, index, bytes.constData(), static_cast<int>(bytes.size()),
                                 SQLITE_TRANSIENT);
    }
    // Types not named above go in as the text QVariant makes of them.
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(st, index, text.constData(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }
    }
}

// Tells whether anything runnable follows the first statement. SQLite itself judges the rest: a
// comment compiles without error to no statement, while a second statement or a syntax error gives
// false. So "SELECT 1;" followed by a comment passes, and "SELECT 1; SELECT 2" does not.
bool OnlyCommentsLeft(sqlite3* db, const char* tail)
{
    while (*tail == ' ' || *tail == '\t' || *tail == '\r' || *tail == '\n' || *tail == ';') ++tail;
    if (!*tail) return true;
    sqlite3_stmt* more = nullptr;
    const int rc = sqlite3_prepare_v2(db, tail, -1, &more, nullptr);
    const bool empty = rc == SQLITE_OK && more == nullptr;
    sqlite3_finalize(more);
    return empty;
}

QString AlreadyExists(const QString& file)
{
    return QStringLiteral("Ya existe el archivo %1; no se reemplaza una base de datos.")
        .arg(QDir::toNativeSeparators(file));
}

// SQLite would create the file 0644 less the umask, readable by every local account: every company
// and every password hash. Its -wal, -shm and rollback journal take the database file's mode, so
// the file is made first, for its owner only.
void CreatePrivateFile(const QString& file)
{
    constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
    // O_EXCL makes the check and the creation one step, so a file that appeared after the
    // constructor looked is reported as existing and not overwritten.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kOwnerOnly);
    // errno is kept at once, before a later call can change it.
    int failure = fd < 0 ? errno : 0;
    // The umask can only narrow open()'s mode; fchmod makes it exactly owner read and write.
    if (fd >= 0 && ::fchmod(fd, kOwnerOnly) != 0) failure = errno;
    if (fd >= 0) ::close(fd);
    if (failure == 0) return;
    // This file belongs to someone else and must stay, so the removal below comes only after this
    // case.
    if (failure == EEXIST) throw Error(AlreadyExists(file), ErrorCode::General);
    // An open descriptor means the file was made here and only fchmod failed; it is removed so
    // that a new attempt does not meet EEXIST.
    if (fd >= 0) QFile::remove(file);
    const QString why = failure == EACCES || failure == EPERM ? QStringLiteral("no tiene permiso en esa carpeta")
                        : failure == ENOENT                  ? QStringLiteral("la carpeta no existe")
                                                             : QString::fromLocal8Bit(std::strerror(failure));
    throw Error(QStringLiteral("No se pudo crear la base de datos %1: %2.").arg(QDir::toNativeSeparators(file), why),
                ErrorCode::General);
}

}  // namespace

// Gives the file system type number of the folder; on failure it returns false and leaves type
// untouched.
bool StatfsType(const QString& folder, long* type)
{
    struct statfs info {};
    if (statfs(QFile::encodeName(folder).constData(), &info) != 0) return false;
    *type = static_cast<long>(info.f_type);
    return true;
}

bool IsNetworkFsType(long type)
{
    // The cast compares just the low 32 bits: where long has 32 bits, a value such as 0xFF534D42
    // arrives negative and would not match otherwise.
    switch (static_cast<quint32>(type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
        return true;
    default: return false;
    }
}

// Asks about the folder because in CreateNew mode the file does not exist yet. When the probe
// cannot tell the type, the file is let through.
void RefuseNetworkFileSystem(const QString& file, const FsTypeProbe& probe)
{
    const QString folder = QFileInfo(file).absolutePath();
    long type = 0;
    if (probe(folder, &type) && IsNetworkFsType(type))
        throw Error(QStringLiteral("La base de datos %1 está en una unidad de red. SQLite no puede "
                                   "bloquear archivos de forma segura en una unidad de red; las "
                                   "instalaciones de varios usuarios usan PostgreSQL.")
                        .arg(QDir::toNativeSeparators(file)),
                    ErrorCode::ConnectionLost);
}

// Goes through the path checks, creation, opening, the damage check, the connection settings and
// the SQL functions, in that order. Any step may throw, and since the destructor does not run for
// a constructor that throws, the failure paths here close the handle themselves. Apart from Busy,
// engine failures while opening leave as ConnectionLost.
SqliteDriver::SqliteDriver(const QString& file, OpenMode mode, int busyTimeoutMs) : m_file(file)
{
    const bool exists = QFileInfo::exists(file);
    if (mode == OpenMode::Existing && !exists)
        throw Error(QStringLiteral("No existe la base de datos %1. Revise la configuración o "
                                   "créela con zentra-admin.")
                        .arg(QDir::toNativeSeparators(file)),
                    ErrorCode::ConnectionLost);
    if (mode == OpenMode::CreateNew && exists) throw Error(AlreadyExists(file), ErrorCode::General);
    // Comes before the file is created, so a refused folder is left without a new file.
    RefuseNetworkFileSystem(file);

    const bool created = mode == OpenMode::CreateNew;
    if (created) CreatePrivateFile(file);
    // A database this constructor created and could not open is not left behind.
    auto discard = [&] {
        if (created)
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(file + QLatin1String(suffix));
    };
    // Without SQLITE_OPEN_CREATE: the file is there, and SQLite never makes one with its own mode.
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the error text and has to be
        // closed; without one, the text comes from the code alone.
        const QString text = m_db ? EngineText(m_db) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        discard();
        const DbError why = SqliteFailure(code, text, file);
        throw DbError(why.Message(), why.Code() == ErrorCode::Busy ? ErrorCode::Busy : ErrorCode::ConnectionLost, text);
    }
    sqlite3_extended_result_codes(m_db, 1);
    SetBusyTimeout(busyTimeoutMs);
    m_sessionUser = SystemAccount();
    try {
        // A file just created is empty and has nothing to check.
        if (!created) RefuseDamagedFile();
        // journal_mode answers with the mode in force; anything but wal means it was refused.
        ResultSet mode;
        Run(ParsedSql(QStringLiteral("PRAGMA journal_mode=WAL")), {}, &mode);
        if (mode.rows.isEmpty()
            || mode.rows[0].value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            throw DbError(QStringLiteral("La base de datos %1 no admite el modo WAL.").arg(file),
                          ErrorCode::ConnectionLost, QString());
        // In WAL mode FULL syncs the log at every commit, so a committed transaction survives a
        // power cut.
        Exec("PRAGMA synchronous=FULL");
        // SQLite keeps this setting per connection, not in the file, so it is set at each opening.
        Exec("PRAGMA foreign_keys=ON");
        if (const int rc = RegisterTextFold(m_db); rc != SQLITE_OK) Fail(rc);
        RegisterFunctions();
    } catch (const DbError& e) {
        // The steps above may have filled the cache through Run. Its statements go first, because
        // sqlite3_close_v2 keeps the connection alive while one remains, and the files are
        // discarded only after closing.
        for (auto& c : m_cache) sqlite3_finalize(c.stmt);
        m_cache.clear();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        discard();
        // Busy keeps its own code, so the caller can tell a file in use from one that cannot be
        // opened.
        if (e.Code() == ErrorCode::Busy) throw;
        // The file itself opened: what could not be opened is its -wal or -shm.
        const bool workFiles = (m_lastFailure & 0xFF) == SQLITE_CANTOPEN || m_lastFailure == SQLITE_READONLY_DIRECTORY;
        throw DbError(workFiles ? msg::FolderReadOnly(file) : e.Message(), ErrorCode::ConnectionLost, e.Details());
    }
}

// Open work is rolled back, not committed; the cached statements are finalized before the
// connection they belong to closes.
SqliteDriver::~SqliteDriver()
{
    Rollback();
    for (auto& c : m_cache) sqlite3_finalize(c.stmt);
    sqlite3_close_v2(m_db);
}

// How long SQLite keeps trying for a lock before it answers SQLITE_BUSY; zero or less turns the
// wait off.
void SqliteDriver::SetBusyTimeout(int ms) { sqlite3_busy_timeout(m_db, ms); }

// Draws the number that zentra_transaccion returns. The shift clears the sign bit and the OR sets
// the lowest bit: a draw of 8 becomes 4 and then 5, and a draw of 0 becomes 1.
void SqliteDriver::NewTransactionNumber()
{
    // Positive and never 0, which the schema keeps for what no transaction wrote.
    m_transaction = static_cast<qint64>(QRandomGenerator::global()->generate64() >> 1) | 1;
}

void SqliteDriver::RegisterFunctions()
{
    // Innocuous: they read nothing but this connection, so triggers may use them whatever the
    // connection's trusted_schema.
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    // SQLite takes plain function pointers, so the lambdas capture nothing and get the driver back
    // from the user data. That pointer is this object, which must stay at its address while the
    // connection is open.
    const auto user = [](sqlite3_context* context, int, sqlite3_value**) {
        const auto* self = static_cast<const SqliteDriver*>(sqlite3_user_data(context));
        const QByteArray text = self->m_sessionUser.toUtf8();
        sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    };
    const auto transaction = [](sqlite3_context* context, int, sqlite3_value**) {
        const auto* self = static_cast<const SqliteDriver*>(sqlite3_user_data(context));
        // Read when the SQL runs, so Run, RunScript and Begin must have drawn the number before
        // any statement that uses it is stepped.
        sqlite3_result_int64(context, self->m_transaction);
    };
    if (sqlite3_create_function_v2(m_db, "zentra_usuario", 0, flags, this, user, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_create_function_v2(m_db, "zentra_transaccion", 0, flags, this, transaction, nullptr, nullptr,
                                      nullptr)
            != SQLITE_OK) {
        const QString text = EngineText(m_db);
        throw DbError(msg::ServerRefused(), ErrorCode::Server, text);
    }
}

// Does not return. It must be called before anything else uses the connection, as the message is
// the one of the last failure; the code is kept for the constructor, which uses it to recognise
// trouble with the work files.
void SqliteDriver::Fail(int code) const
{
    m_lastFailure = code;
    throw SqliteFailure(code, EngineText(m_db), m_file);
}

// The name of the effective user of the process. When the account has no entry or the entry does
// not fit the buffer, the user number stands in, so the result is not empty for lack of a name.
QString SystemAccount()
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(geteuid());
}

void SqliteDriver::RefuseIfMoved() const
{
    // SQLite would go on writing into the file it opened, which nobody can open any more.
    int moved = 0;
    // If SQLite cannot answer the question, the file counts as not moved.
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        throw DbError(msg::FileMoved(m_file), ErrorCode::ConnectionLost, QString());
}

void SqliteDriver::RefuseDamagedFile()
{
    // Every page a window reads before it shows is read once here, so a damaged file is refused
    // rather than every later action failing. The history of the advances, their procedures and
    // their documents only grow (on 100,000 advances they are three quarters of the file and the
    // check of them alone took 0.6 s); they are read one advance at a time, where a damaged page is
    // told with the same message (SQLITE_CORRUPT).
    static const QStringList kReadWhenAsked{QStringLiteral("nm_aneve"), QStringLiteral("nm_ancam"),
                                            QStringLiteral("nm_ansop"), QStringLiteral("nm_antde")};
    ResultSet tables;
    // The names are all read before the first check runs, so no statement is open on sqlite_master
    // meanwhile.
    Run(ParsedSql(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")), {}, &tables);
    QStringList findings;
    for (const QVariantList& table : tables.rows) {
        const QString name = table.value(0).toString();
        if (kReadWhenAsked.contains(name.toLower())) continue;
        ResultSet check;
        Run(ParsedSql(QStringLiteral("PRAGMA quick_check(%1)").arg(QuoteIdentifier(name))), {}, &check);
        // An intact table gives the single row "ok"; otherwise there is a row per finding, and
        // those of all the tables checked are gathered for the error's details.
        for (const QVariantList& row : check.rows)
            if (row.value(0).toString() != QLatin1String("ok")) findings << row.value(0).toString();
    }
    if (!findings.isEmpty())
        throw DbError(msg::Damaged(m_file), ErrorCode::ConnectionLost, findings.join(QLatin1Char('\n')));
}

// For fixed statements and scripts whose rows nobody reads; it bypasses the statement cache and
// throws on failure.
void SqliteDriver::Exec(const char* sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(sqlite3_extended_errcode(m_db));
}

// Returns the compiled statement for a text, from the cache when it is there. The reference holds
// only until a later call inserts or evicts an entry, so Run must not prepare another statement
// while it uses one.
SqliteDriver::Cached& SqliteDriver::Prepare(const QString& text)
{
    auto it = m_cache.find(text);
    if (it != m_cache.end()) {
        it->used = ++m_clock;
        return *it;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    // The length includes the closing zero. The tail points into utf8, which therefore has to
    // outlive the check of what follows the first statement.
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()) + 1,
                                      &st, &tail);
    if (rc != SQLITE_OK) Fail(sqlite3_extended_errcode(m_db));
    // An empty text or one with only comments compiles without error but gives no statement to
    // step.
    if (!st)
        throw DbError(msg::ServerRefused(), ErrorCode::Server, QStringLiteral("instrucción vacía"));
    // SQLite compiles just the first statement of a text; the rest would be dropped silently, so
    // it is refused.
    if (!OnlyCommentsLeft(m_db, tail)) {
        sqlite3_finalize(st);
        throw DbError(msg::ServerRefused(), ErrorCode::Server,
                      QStringLiteral("se admite una sola instrucción por solicitud"));
    }
    if (m_cache.size() >= kCacheSize) {
        // A hit or an insertion stamps its entry with the next m_clock, so the lowest stamp is the
        // one unused for longest.
        auto oldest = m_cache.begin();
        for (auto c = m_cache.begin(); c != m_cache.end(); ++c)
            if (c->used < oldest->used) oldest = c;
        sqlite3_finalize(oldest->stmt);
        m_cache.erase(oldest);
    }
    // The -1 matches no re-prepare count, which starts at 0, so Run reads the columns on first
    // use.
    return *m_cache.insert(text, Cached{st, ++m_clock, {}, -1});
}

// Runs one statement to its end and returns the number of rows it changed. The values follow the
// order of the statement's Names(). With rows null the result is stepped through but not kept;
// otherwise rows is filled only after success, so a failure leaves it as it was.
qint64 SqliteDriver::Run(const ParsedSql& sql, const QVariantList& values, ResultSet* rows)
{
    CheckStatement(sql, values);
    Cached& prepared = Prepare(m_dialect.Render(sql));
    sqlite3_stmt* st = prepared.stmt;
    // A read gives rows and changes nothing; BEGIN and COMMIT also count as read-only for SQLite.
    const bool read = sqlite3_stmt_readonly(st) && sqlite3_column_count(st) > 0;
    // A write must not run inside the shared read transaction: nothing would commit it there, as
    // that transaction is not one the caller opened.
    if (m_readTransaction && !read) EndSharedReads();
    // Autocommit on means no transaction is open, so BEGIN cannot nest. This plain BEGIN takes no
    // write lock, and the reads that follow see the same state of the database until
    // EndSharedReads.
    if (m_shareReads && read && sqlite3_get_autocommit(m_db)) {
        Exec("BEGIN");
        m_readTransaction = true;
        NewTransactionNumber();
    }
    // A transaction checked the file when it began.
    if (!InTransaction() && !sqlite3_stmt_readonly(st)) RefuseIfMoved();
    struct Reset {
        sqlite3_stmt* st;
        ~Reset()
        {
            // Runs on every way out, exceptions included: a cached statement left unreset would
            // hold its read open, and a reset alone keeps the old bindings. Fail has already
            // copied the error text by then.
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    } reset{st};

    // The list counts from 0 and SQLite's parameters from 1.
    for (int i = 0; i < values.size(); ++i)
        if (Bind(st, i + 1, values[i]) != SQLITE_OK) Fail(sqlite3_extended_errcode(m_db));
    // A statement outside a transaction is a transaction of its own.
    if (sqlite3_get_autocommit(m_db)) NewTransactionNumber();

    // Tells whether this statement changed rows at all. If the total goes from 10 to 13 the count
    // of the last change is returned; if a CREATE TABLE leaves it at 13, the result is 0.
    const sqlite3_int64 totalBefore = sqlite3_total_changes64(m_db);
    const int ncol = sqlite3_column_count(st);
    const int reprepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    // Names and declared types are read once and kept with the statement. SQLite recompiles a
    // statement after a schema change and counts it, so a different count means the kept columns
    // may be out of date.
    if (prepared.prepared != reprepared || prepared.columns.size() != ncol) {
        QVector<ResultColumn> declared(ncol);
        for (int c = 0; c < ncol; ++c) {
            declared[c].name = QString::fromUtf8(sqlite3_column_name(st, c));
            declared[c].type = DeclaredType(sqlite3_column_decltype(st, c), &declared[c].size);
        }
        prepared.columns = declared;
        prepared.prepared = reprepared;
    }
    // A copy, because types found from this run's values hold for this run only and must not reach
    // the cache.
    QVector<ResultColumn> columns = prepared.columns;
    std::vector<char> undeclared(static_cast<std::size_t>(ncol), 0);
    bool anyUndeclared = false;
    for (int c = 0; c < ncol; ++c) {
        undeclared[std::size_t(c)] = columns.at(c).type == FieldType::Unknown;
        anyUndeclared = anyUndeclared || undeclared[std::size_t(c)];
    }
    ResultRows data(columns);
    const ResultColumn* types = columns.constData();
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) Fail(sqlite3_extended_errcode(m_db));
        // Still stepped to the end, so that a statement returning rows takes its full effect.
        if (!rows) continue;
        // A column without a declared type takes it from its first value that is not NULL. If
        // MAX(FEC_LIQU) is NULL in the first row and '2024-01-31 00:00:00.000' in the second, the
        // column becomes DateTime at the second; a column of NULLs stays Unknown.
        if (anyUndeclared) {
            anyUndeclared = false;
            for (int c = 0; c < ncol; ++c) {
                if (!undeclared[std::size_t(c)]) continue;
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    anyUndeclared = true;
                    continue;
                }
                columns[c].type = TypeOfValue(st, c);
                undeclared[std::size_t(c)] = 0;
            }
            // Writing to columns may detach it from the cached copy and move its data, so the
            // pointer is taken again.
            types = columns.constData();
        }
        for (int c = 0; c < ncol; ++c) AppendColumn(data, st, c, types[c].type);
        data.EndRow();
    }
    // changes64 keeps the count of the last DML, so a DDL statement would report stale rows.
    const qint64 changed =
        sqlite3_total_changes64(m_db) == totalBefore ? 0 : sqlite3_changes64(m_db);
    if (rows) {
        rows->columns = std::move(columns);
        rows->rows = std::move(data);
    }
    return changed;
}

// Runs several statements, stopping at the first that fails. Outside a transaction SQLite commits
// each one by itself, so those before the failure remain; one transaction number then serves the
// whole script.
void SqliteDriver::RunScript(const QString& script)
{
    CheckScript(script);
    EndSharedReads();
    if (!InTransaction()) RefuseIfMoved();
    const QByteArray utf8 = script.toUtf8();
    if (sqlite3_get_autocommit(m_db)) NewTransactionNumber();
    Exec(utf8.constData());
}

// The shared read ends first, since SQLite does not nest transactions. IMMEDIATE takes the write
// lock now, so waiting for another writer, or Busy, happens here and not halfway through the work.
void SqliteDriver::Begin()
{
    EndSharedReads();
    RefuseIfMoved();
    Exec("BEGIN IMMEDIATE");
    NewTransactionNumber();
}

void SqliteDriver::Commit()
{
    try {
        // Moved while the transaction ran: its work would go where nobody reads it.
        RefuseIfMoved();
        Exec("COMMIT");
    } catch (...) {
        // A refused COMMIT can leave the transaction open, and the connection would then reject
        // the next Begin. The rollback that SqlTransaction's destructor still asks for afterwards
        // finds nothing open.
        Rollback();
        throw;
    }
}

// Does nothing when no transaction is open, which is also the case after SQLite has rolled back by
// itself on an error. It ends a shared read as well.
void SqliteDriver::Rollback() noexcept
{
    m_readTransaction = false;
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// A shared read does not count, so SqlTransaction can open a real transaction over it and Begin
// ends the read.
bool SqliteDriver::InTransaction() const { return !m_readTransaction && !sqlite3_get_autocommit(m_db); }

// Turning it on opens nothing by itself: the next read in Run does. Turning it off ends the shared
// read at once.
void SqliteDriver::ShareReads(bool on) noexcept
{
    m_shareReads = on;
    if (!on) EndSharedReads();
}

void SqliteDriver::EndSharedReads() noexcept
{
    if (!m_readTransaction) return;
    m_readTransaction = false;
    // It only read: nothing is lost if it cannot commit.
    if (!sqlite3_get_autocommit(m_db) && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Inner quotes are doubled, so a"b becomes "a""b" and the name cannot end the identifier early.
QString SqliteDriver::QuoteIdentifier(const QString& name) const
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// SQLite has no logins of its own, so this and the login and password calls below refuse with
// NotApplicable.
QString SqliteDriver::CurrentLogin()
{
    throw Error(msg::NotApplicable(m_dialect.Name(), QStringLiteral("El usuario de la conexión")), ErrorCode::General);
}

QByteArray SqliteDriver::EncryptPassword(const QString&, const QString&) const
{
    throw Error(msg::NotApplicable(m_dialect.Name(), QStringLiteral("Cifrar la contraseña de un usuario del motor")),
                ErrorCode::General);
}

void SqliteDriver::CreateLogin(const QString&, const QString&)
{
    throw Error(msg::NotApplicable(m_dialect.Name(), QStringLiteral("Crear un usuario del motor")), ErrorCode::General);
}

// A SQLite database is a file, created by the constructor in CreateNew mode, not by a statement on
// a server.
void SqliteDriver::CreateDatabase(const QString&)
{
    throw Error(msg::NotApplicable(m_dialect.Name(), QStringLiteral("Crear una base de datos en el servidor")),
                ErrorCode::General);
}

}  // namespace zentra
