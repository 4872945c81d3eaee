/*
 * Compares three ways of reading the same 21-column list at two sizes: through the client dataset,
 * through a hand-written loop that fills typed vectors, and through a bare read that keeps
 * nothing. RunEngine builds and fills a test database, then times the three sides in a rotating
 * order, with the dataset's connection and the loop's connection kept open throughout. All three
 * sides send the text ListSql builds, and both loops take the type of a column from kKinds. Memory
 * is measured in child processes running PeakChild, which receive the database and the user in
 * environment variables and answer with one number on standard output. Options::rounds must be at
 * least 1, since the medians need a run.
 */
#include "TypedColumnsBench.h"
#include "../common/BenchTable.h"
#include "../common/PeakMemory.h"
#include "AppServer.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerAdmin.h"
#include "TestDatabase.h"
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zentra;

namespace typedcolumns {
namespace {

constexpr int kSmall = 100000;
// Also the number of rows Populate inserts, so this size needs no LIMIT. A size above it would
// come back short and fail the count check.
constexpr int kLarge = 1000000;
// Has to match both the columns named in kList and the entries of kKinds, as the loops address
// result columns by position up to this number.
constexpr int kColumns = 21;

// The advances' list as the window opens it.
const char* const kList =
    "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, "
    "COD_REGI, VAL_ANTI, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, TOT_ANTI, CES_CONS, CAS_CONT, ADJ_GUID, PAG_MENS FROM "
    "NM_ANTCE";

enum class Kind { Int, Double, Date, Text };
// In the order of kList: entry 7, for instance, makes COD_EMPL a double. A column moved in the
// list must move here too, or its value is read as another type.
constexpr Kind kKinds[kColumns] = {Kind::Text, Kind::Date,   Kind::Text, Kind::Int,  Kind::Int,    Kind::Date,
                                   Kind::Int,  Kind::Double, Kind::Text, Kind::Int,  Kind::Int,    Kind::Double,
                                   Kind::Text, Kind::Text,   Kind::Text, Kind::Text, Kind::Double, Kind::Double,
                                   Kind::Int,  Kind::Text,   Kind::Text};

// The first `rows` advances: a limit, so the smaller size reads the table as the larger does.
QByteArray ListSql(int rows)
{
    // There is no ORDER BY, so which rows the smaller size gets is left to the engine; the checks
    // look at the number of rows, not at their content.
    return QByteArray(kList) + (rows < kLarge ? " LIMIT " + QByteArray::number(rows) : QByteArray());
}

std::string Thousands(int n) { return QLocale(QLocale::English).toString(n).toStdString(); }

// ---- the plain side's storage: a vector per column and type, NULLs as bits, the texts of a
// column in one buffer with where each ends.
struct TypedColumn {
    // Decides which value vector is filled: ints, doubles or msecs, or text together with ends.
    // The others stay empty.
    Kind kind = Kind::Int;
    // One bit per row, set for NULL: row 70 is bit 6 of word 1.
    std::vector<std::uint64_t> nulls;
    std::vector<std::int32_t> ints;
    std::vector<std::int64_t> msecs;
    std::vector<double> doubles;
    std::vector<char> text;
    // Entry r is the offset in text just past row r's value, which starts at the previous entry,
    // or at 0 for the first row. The values "AB", NULL, "C" give 2, 2, 3. The offsets are 32 bits,
    // so the text of one column must stay under 4 GiB; a million 100-byte texts take about 100 MB.
    std::vector<std::uint32_t> ends;
};

// Append-only storage. A row is built by exactly one Null, Int, Double, Date or Text call per
// column, followed by EndRow. Skipping a column, or writing it twice in a row, would shift its
// later values against the row numbers.
class TypedRows {
public:
    TypedRows() : m_columns(kColumns)
    {
        for (int c = 0; c < kColumns; ++c) m_columns[std::size_t(c)].kind = kKinds[c];
    }
    std::size_t size() const { return m_rows; }

    void Null(int c)
    {
        // A NULL still appends a placeholder to the column's vector, so index r means row r in
        // each column; the bit is what tells it from a real zero.
        TypedColumn& col = Bit(c, true);
        switch (col.kind) {
        case Kind::Int: col.ints.push_back(0); break;
        case Kind::Double: col.doubles.push_back(0); break;
        case Kind::Date: col.msecs.push_back(0); break;
        // Repeating the previous end gives a text of length zero, the same as an empty string; the
        // null bit alone separates the two.
        case Kind::Text: col.ends.push_back(col.ends.empty() ? 0 : col.ends.back()); break;
        }
    }
    // This and the next three methods do not check the column's kind. The caller chooses the one
    // that matches kKinds; another would fill a vector that does not belong to the column.
    void Int(int c, std::int32_t v) { Bit(c, false).ints.push_back(v); }
    void Double(int c, double v) { Bit(c, false).doubles.push_back(v); }
    void Date(int c, std::int64_t v) { Bit(c, false).msecs.push_back(v); }
    void Text(int c, const char* utf8, int length)
    {
        TypedColumn& col = Bit(c, false);
        col.text.insert(col.text.end(), utf8, utf8 + length);
        col.ends.push_back(static_cast<std::uint32_t>(col.text.size()));
    }
    // Moves the null bit position for all columns at once, so it must come after the last column
    // of the row.
    void EndRow() { ++m_rows; }

private:
    TypedColumn& Bit(int c, bool isNull)
    {
        TypedColumn& col = m_columns[std::size_t(c)];
        // A new word is needed at rows 0, 64, 128 and so on. Each column grows its own, which is
        // why a non-NULL value has to pass through here as well.
        if ((m_rows & 63) == 0) col.nulls.push_back(0);
        if (isNull) col.nulls.back() |= std::uint64_t(1) << (m_rows & 63);
        return col;
    }
    std::vector<TypedColumn> m_columns;
    std::size_t m_rows = 0;
};

// Days from 1970-01-01 in the Gregorian calendar, negative before it. Years are counted from
// March, so the leap day falls at the end of a year and needs no special case. For 1970-01-01 the
// year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
std::int64_t DaysFromCivil(int y, int m, int d)
{
    // The comparison is worth 1 in January and February, which then belong to the year before.
    y -= m <= 2;
    // Integer division truncates towards zero, so negative years are shifted by 399 first to round
    // down: year -1 gives era -1, not 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of the March-based year, from 0. The 153 / 5 step reproduces the 31 and 30 day months: 1
    // March gives 2 / 5 = 0, 1 April gives 155 / 5 = 31.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t(era) * 146097 + doe - 719468;
}

// 'yyyy-MM-dd HH:mm:ss[.fff]' read digit by digit into milliseconds of the wall-clock value.
std::int64_t DateMsecs(const char* t, int length)
{
    // Reads len decimal digits at a fixed position without checking them, so the text must already
    // have the layout above.
    auto num = [t](int at, int len) {
        int v = 0;
        for (int i = 0; i < len; ++i) v = v * 10 + (t[at + i] - '0');
        return v;
    };
    // A text too short for date and time gives 0, the same value as 1970-01-01 00:00:00.
    if (length < 19) return 0;
    // The fraction starts at position 20, after the dot, and is read only when three digits are
    // there. The inserted '2026-12-22 09:15:30.125' has 23 characters and gives 125.
    const int ms = length >= 23 ? num(20, 3) : 0;
    // DaysFromCivil returns 64 bits, which carries the whole product in 64 bits. 1970-01-02
    // 00:01:02.003 gives ((1 * 24 + 0) * 60 + 1) * 60000 + 2000 + 3 = 86462003.
    return ((DaysFromCivil(num(0, 4), num(5, 2), num(8, 2)) * 24 + num(11, 2)) * 60 + num(14, 2)) * 60000 +
           std::int64_t(num(17, 2)) * 1000 + ms;
}

// A text that is no number, or one outside 32 bits, leaves v at 0, because from_chars does not
// touch it on failure. Parsing stops at the first character that does not fit.
std::int32_t ParseInt(const char* t, int length)
{
    std::int32_t v = 0;
    std::from_chars(t, t + length, v);
    return v;
}

// from_chars ignores the process locale, so the decimal separator is always the dot, as in the
// server's text.
double ParseDouble(const char* t, int length)
{
    double v = 0;
    std::from_chars(t, t + length, v);
    return v;
}

// ---- where the database is, for this process and for the memory figures' children
struct Target {
    bool postgres = false;
    QString database;  // the SQLite file, or the PostgreSQL database's name
    QString user, password;
};

// PeakKiB writes these three and PeakChild reads them. Going through the environment keeps the
// password out of the child's argument list.
const char* const kEnvDatabase = "ZENTRA_BENCH_COLUMNS_DB";
const char* const kEnvUser = "ZENTRA_BENCH_COLUMNS_USER";
const char* const kEnvPassword = "ZENTRA_BENCH_COLUMNS_PASSWORD";

// Host and port are not part of Target: they are looked up again on each call, so a child process
// finds them through the ZENTRA_TEST_PG* variables it inherits. Throws when those are missing for
// PostgreSQL.
ServerConfig ConfigOf(const Target& target)
{
    ServerConfig config;
    config.engine = target.postgres ? QStringLiteral("POSTGRESQL") : QStringLiteral("SQLITE");
    config.database = target.database;
    config.user = target.user;
    config.password = target.password;
    if (target.postgres) {
        const std::optional<test::PgCluster> cluster = test::TestPgCluster();
        if (!cluster) throw std::runtime_error("PostgreSQL: the ZENTRA_TEST_PG* variables are not set");
        config.host = cluster->host;
        config.port = cluster->port;
    }
    return config;
}

// ---- the dataset side

std::unique_ptr<SClientDataSet> OpenDataSet(SDCOMConnection& connection, int rows)
{
    // The dataset is handed the connection's address, so the caller must keep the connection alive
    // longer than the returned dataset.
    auto ds = std::make_unique<SClientDataSet>();
    ds->setObjectName(QStringLiteral("QryNmAntce"));
    ds->SetRemoteServer(&connection);
    ds->SetProviderName(QStringLiteral("DtsPNmAntce"));
    AddAdvanceFields(ds.get());
    ds->SQL().Add(QString::fromLatin1(ListSql(rows)));
    ds->Open();
    return ds;
}

// ---- the plain side over the driver's own API: a connection and its prepared statements kept,
// as the server keeps its own, so nothing of the opening is repeated in a timed run.
class Loop {
public:
    // Needed because the loops are destroyed through a pointer to Loop, and the derived
    // destructors close the connections.
    virtual ~Loop() = default;
    // Every row into typed columns.
    virtual TypedRows Read(int rows) = 0;
    // Each row stepped and each column read, nothing kept: the engine's floor. The rows read.
    virtual std::size_t Floor(int rows) = 0;
    // Floor adds something from each non-NULL value here and RunEngine prints the result, so the
    // values read count as used.
    std::uint64_t sink = 0;
};

class SqliteLoop : public Loop {
public:
    explicit SqliteLoop(const QString& file)
    {
        // Without the library's own locking per call, as the driver opens its connection.
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            throw std::runtime_error("the SQLite file does not open");
    }
    ~SqliteLoop() override
    {
        // Statements go before the connection: sqlite3_close refuses to close while one is still
        // open. The map's key, called sql here, is the row count.
        for (auto& [sql, st] : m_statements) sqlite3_finalize(st);
        sqlite3_close(m_db);
    }
    TypedRows Read(int rows) override
    {
        sqlite3_stmt* st = Statement(rows);
        TypedRows out;
        // A step that fails ends the loop just as the last row does; the difference shows up in
        // the row count the callers compare.
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < kColumns; ++c) {
                // The type is asked before the value is read, as SQLite's answer is no longer
                // meaningful once a read has converted the value.
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    out.Null(c);
                    continue;
                }
                switch (kKinds[c]) {
                case Kind::Int: out.Int(c, sqlite3_column_int(st, c)); break;
                case Kind::Double: out.Double(c, sqlite3_column_double(st, c)); break;
                case Kind::Date: {
                    // The text is fetched before its length, so the length is that of the UTF-8
                    // form. The pointer holds only until the next step, hence the conversion or
                    // copy right away.
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    out.Date(c, DateMsecs(t, sqlite3_column_bytes(st, c)));
                    break;
                }
                case Kind::Text: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    out.Text(c, t, sqlite3_column_bytes(st, c));
                    break;
                }
                }
            }
            out.EndRow();
        }
        // Reset as the driver resets: a statement left stepping keeps a read transaction open.
        sqlite3_reset(st);
        return out;
    }
    std::size_t Floor(int rows) override
    {
        sqlite3_stmt* st = Statement(rows);
        std::size_t n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < kColumns; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL) continue;
                switch (kKinds[c]) {
                case Kind::Int: sink += std::uint64_t(sqlite3_column_int(st, c)); break;
                // Adds 0 or 1 instead of the value, as casting a negative double to an unsigned
                // integer is undefined.
                case Kind::Double: sink += std::uint64_t(sqlite3_column_double(st, c) != 0); break;
                case Kind::Date:
                case Kind::Text:
                    // NULLs were skipped above, so there is a first byte to read; for an empty
                    // text it is the terminator, which adds 0.
                    sink += std::uint64_t(sqlite3_column_bytes(st, c)) + *sqlite3_column_text(st, c);
                    break;
                }
            }
            ++n;
        }
        sqlite3_reset(st);
        return n;
    }

private:
    sqlite3_stmt* Statement(int rows)
    {
        // A reference into the map: a new row count creates a null slot, and the prepare call
        // below fills it in place. Later calls find it set and skip the preparation, which is why
        // the warm run is enough to keep it out of the timings.
        sqlite3_stmt*& st = m_statements[rows];
        if (!st
            && sqlite3_prepare_v3(m_db, ListSql(rows).constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr)
                != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return st;
    }
    sqlite3* m_db = nullptr;
    std::map<int, sqlite3_stmt*> m_statements;
};

// libpq as the driver uses it: text results, rows read as they arrive (single-row mode), the
// session's dates in ISO and doubles exact.
class PgLoop : public Loop {
public:
    explicit PgLoop(const ServerConfig& config)
    {
        // Named variables, because the values array below holds bare pointers into them and they
        // must live until the connection call returns.
        const QByteArray host = config.host.toUtf8(), port = QByteArray::number(config.port),
                         db = config.database.toUtf8(), user = config.user.toUtf8(),
                         password = config.password.toUtf8();
        // Paired by position with values, and both end in a null pointer, which is how libpq finds
        // the end.
        const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", "options", nullptr};
        const char* values[] = {host.constData(),
                                port.constData(),
                                db.constData(),
                                user.constData(),
                                password.constData(),
                                "UTF8",
                                "-c DateStyle=ISO,YMD -c extra_float_digits=3",
                                nullptr};
        // The final 0 makes libpq take dbname as a plain name, not as a connection string to
        // expand.
        m_conn = PQconnectdbParams(keys, values, 0);
        if (PQstatus(m_conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(m_conn));
    }
    ~PgLoop() override { PQfinish(m_conn); }
    TypedRows Read(int rows) override
    {
        TypedRows out;
        // In single-row mode each result holds one row, so the row index is 0 throughout.
        Each(rows, [&out](const PGresult* r) {
            for (int c = 0; c < kColumns; ++c) {
                if (PQgetisnull(r, 0, c)) {
                    out.Null(c);
                    continue;
                }
                const char* t = PQgetvalue(r, 0, c);
                const int length = PQgetlength(r, 0, c);
                switch (kKinds[c]) {
                case Kind::Int: out.Int(c, ParseInt(t, length)); break;
                case Kind::Double: out.Double(c, ParseDouble(t, length)); break;
                case Kind::Date: out.Date(c, DateMsecs(t, length)); break;
                case Kind::Text: out.Text(c, t, length); break;
                }
            }
            out.EndRow();
        });
        return out;
    }
    std::size_t Floor(int rows) override
    {
        std::size_t n = 0;
        Each(rows, [this, &n](const PGresult* r) {
            // Values arrive as text and are not parsed here, unlike in the SQLite floor, where
            // numbers are read as numbers. Length and first byte are enough to touch each one.
            for (int c = 0; c < kColumns; ++c)
                if (!PQgetisnull(r, 0, c))
                    sink += std::uint64_t(PQgetlength(r, 0, c)) + std::uint8_t(*PQgetvalue(r, 0, c));
            ++n;
        });
        return n;
    }

private:
    // Runs the list and calls row once per record. The result is cleared right after the call, so
    // row must copy what it wants to keep. Throws if preparing, sending or reading fails.
    void Each(int rows, const std::function<void(const PGresult*)>& row)
    {
        // The statement's name on the server, one per size, such as "list100000"; m_prepared
        // remembers which exist in this session.
        const std::string name = "list" + std::to_string(rows);
        if (!m_prepared.count(rows)) {
            PGresult* r = PQprepare(m_conn, name.c_str(), ListSql(rows).constData(), 0, nullptr);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) throw std::runtime_error(PQerrorMessage(m_conn));
            m_prepared[rows] = true;
        }
        // Single-row mode can only be chosen between sending the query and fetching its first
        // result. The last argument of the send, 0, asks for text values.
        if (!PQsendQueryPrepared(m_conn, name.c_str(), 0, nullptr, nullptr, nullptr, 0) || !PQsetSingleRowMode(m_conn))
            throw std::runtime_error(PQerrorMessage(m_conn));
        bool failed = false;
        // Runs until PQgetResult returns null even after an error, because the connection takes no
        // new command before that. The error is therefore only noted here and thrown after the
        // loop.
        while (PGresult* r = PQgetResult(m_conn)) {
            const ExecStatusType status = PQresultStatus(r);
            // After the last row comes an empty result with status PGRES_TUPLES_OK, which is the
            // normal end and not a row.
            if (status == PGRES_SINGLE_TUPLE) row(r);
            else if (status != PGRES_TUPLES_OK) failed = true;
            PQclear(r);
        }
        if (failed) throw std::runtime_error(PQerrorMessage(m_conn));
    }
    PGconn* m_conn = nullptr;
    std::map<int, bool> m_prepared;
};

std::unique_ptr<Loop> MakeLoop(const Target& target)
{
    if (target.postgres) return std::make_unique<PgLoop>(ConfigOf(target));
    return std::make_unique<SqliteLoop>(target.database);
}

// ---- measuring
double Seconds(const std::function<void()>& fn)
{
    // The steady clock is not moved by changes to the system time.
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

// Takes a copy because it sorts. The vector must not be empty. With an even number of values the
// median is the upper of the middle two: index 2 of 4.
Spread SpreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// One load of a side in a fresh process of this program. -1 when the child fails.
long PeakKiB(const Target& target, const char* side, int rows)
{
    // A process's peak never goes down, so a second load measured in the same process would be
    // hidden under the first; each load gets a new process.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kEnvDatabase), target.database);
    env.insert(QString::fromLatin1(kEnvUser), target.user);
    env.insert(QString::fromLatin1(kEnvPassword), target.password);
    child.setProcessEnvironment(env);
    // The child's messages go straight to this process's error output, leaving its standard output
    // for the number alone.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak-columns"),
                 target.postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite"), QString::fromLatin1(side),
                 QString::number(rows)});
    // Waits up to 15 minutes. The call also returns false when the program could not be started,
    // so that case gives -1 too.
    if (!child.waitForFinished(900000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const long kib = child.readAllStandardOutput().trimmed().toLong(&ok);
    return ok ? kib : -1;
}

void Populate(AdminConnection& admin, bool postgres)
{
    // CAS_CONT and ADJ_GUID are in the list but not filled here. The numbers vary with i by
    // remainders: i = 5001 gives employee 1000001, contract 'C-1' and an amount of 1000.0 * 101.
    const QString columns =
        QStringLiteral("INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, "
                       "COD_EMPL, NRO_CONT, COD_PROT, "
                       "COD_REGI, VAL_ANTI, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, TOT_ANTI, CES_CONS, PAG_MENS) ");
    const QString n = QString::number(kLarge);
    if (postgres) {
        // The history the database writes of each new advance is not what is measured here.
        admin.Execute(QStringLiteral("ALTER TABLE NM_ANTCE DISABLE TRIGGER USER"));
        admin.Execute(
            columns
            + QStringLiteral("SELECT 'ADMIN   ', TIMESTAMP '2026-12-22 09:15:30.125', 'A', 1, i, TIMESTAMP '2026-12-22 "
                             "09:15:30.125' - (i % 300) * INTERVAL '1 day', "
                             "2026, 1000000 + i % 5000, 'C-' || (i % 5000), 10, 0, 1000.0 * (i % 700), 'A', 'N', 'N', "
                             "rpad(' DESCRIPCION PARA ANTICIPOS/REMANENTES', 100), 150000.5, 1000000, 'N' FROM "
                             "generate_series(1, %1) AS g(i)")
                  .arg(n));
        admin.Execute(QStringLiteral("ALTER TABLE NM_ANTCE ENABLE TRIGGER USER"));
        // VACUUM cannot run inside a transaction block, so this branch has no Begin. It also does
        // the clean-up after a bulk insert now, which the first reads would otherwise partly pay
        // for.
        admin.Execute(QStringLiteral("VACUUM ANALYZE NM_ANTCE"));
        return;
    }
    admin.Begin();
    // arg replaces only a percent sign followed directly by a digit, so the formats of strftime
    // and printf and the "i % 300" remainders pass through untouched. Writing a remainder without
    // the space, as in "i %300", would break that.
    admin.Execute(
        columns
        + QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "SELECT 'ADMIN   ', '2026-12-22 09:15:30.125', 'A', 1, i, strftime('%Y-%m-%d %H:%M:%f', "
                         "'2026-12-22 09:15:30.125', '-' || (i % 300) || ' days'), "
                         "2026, 1000000 + i % 5000, 'C-' || (i % 5000), 10, 0, 1000.0 * (i % 700), 'A', 'N', 'N', "
                         "printf('%-100s', ' DESCRIPCION PARA ANTICIPOS/REMANENTES'), 150000.5, 1000000, 'N' FROM n")
              .arg(n));
    admin.Commit();
}

bool RunEngine(bool postgres, int rounds)
{
    const auto backend = postgres ? test::Backend::Postgres : test::Backend::Sqlite;
    const char* engine = postgres ? "PostgreSQL" : "SQLite";
    if (!test::BackendUnavailable(backend).isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(test::BackendUnavailable(backend)));
        return false;
    }
    // Declared before the connection and the loop, so it is destroyed after them, when nothing
    // here still has the database open.
    test::TestDatabase db(backend);
    db.InstallSchema();
    const test::TestUser user = db.MakeUser();
    std::printf("\npreparing %s advance rows on %s...\n", Thousands(kLarge).c_str(), engine);
    std::fflush(stdout);
    Populate(*db.Admin(), postgres);
    Target target{postgres, postgres ? db.PgDatabase() : db.SqliteFile(), user.code, user.password};

    SDCOMConnection connection;
    connection.SetAppServer(std::shared_ptr<IAppServer>(ConnectAppServer(ConfigOf(target))));
    const std::unique_ptr<Loop> loop = MakeLoop(target);

    bench::Table table(std::string("Rows by column and type on ") + engine
                       + ": the advances' list, 21 columns (medians of " + std::to_string(rounds)
                       + " interleaved runs)");
    bench::Growth growth(std::string("opening the list on ") + engine + ", time per row", "us");
    bench::Growth memoryGrowth(std::string("opening the list on ") + engine + ", peak memory per row", "KiB");
    struct Sizes {
        Spread dataset, typed, floor;
        long memDataset = 0, memTyped = 0;
    } at[2];
    std::printf("  %-50s %10s %10s %10s\n", "runs", "min", "median", "max");
    for (int s = 0; s < 2; ++s) {
        const int rows = s == 0 ? kSmall : kLarge;
        // Index 0 is the dataset, 1 the typed loop and 2 the floor, the same in sides and times.
        std::size_t counted[3] = {0, 0, 0};
        const std::function<double()> sides[3] = {
            [&] {
                // Declared outside the timed call, so freeing the rows is not part of the time;
                // the typed side does the same with kept.
                std::unique_ptr<SClientDataSet> ds;
                const double t = Seconds([&] { ds = OpenDataSet(connection, rows); });
                counted[0] = std::size_t(ds->RecordCount());
                return t;
            },
            [&] {
                TypedRows kept;
                const double t = Seconds([&] { kept = loop->Read(rows); });
                counted[1] = kept.size();
                return t;
            },
            [&] { return Seconds([&] { counted[2] = loop->Floor(rows); }); },
        };
        for (const auto& side : sides) side();  // warm: the pages cached, the statements prepared
        std::vector<double> times[3];
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < 3; ++k) {
                // With three sides the orders are 0 1 2, then 1 2 0, then 2 0 1, which spreads
                // drift in the machine's speed over all of them.
                const int i = (r + k) % 3;  // each side first in turn
                times[i].push_back(sides[i]());
            }
        // Compares the count of the last run of each side. A mismatch is reported but does not
        // stop the tables.
        for (int k = 0; k < 3; ++k)
            if (counted[k] != std::size_t(rows)) std::fprintf(stderr, "unexpected count %zu of %d\n", counted[k], rows);
        at[s].dataset = SpreadOf(times[0]);
        at[s].typed = SpreadOf(times[1]);
        at[s].floor = SpreadOf(times[2]);
        std::vector<double> mem[2];
        // At most three children per side, since each one starts, connects and loads the list
        // anew. A failed child enters the spread as -1.
        for (int r = 0; r < std::min(rounds, 3); ++r) {
            mem[0].push_back(double(PeakKiB(target, "dataset", rows)));
            mem[1].push_back(double(PeakKiB(target, "typed", rows)));
        }
        const Spread memDataset = SpreadOf(mem[0]), memTyped = SpreadOf(mem[1]);
        at[s].memDataset = long(memDataset.median);
        at[s].memTyped = long(memTyped.median);

        const std::string n = Thousands(rows);
        const auto line = [](const std::string& what, const Spread& v, int decimals) {
            std::printf("  %-50s %10.*f %10.*f %10.*f\n", what.c_str(), decimals, v.min, decimals, v.median, decimals,
                        v.max);
        };
        line(n + " rows, open (s): dataset", at[s].dataset, 3);
        line(n + " rows, open (s): typed-column loop", at[s].typed, 3);
        line(n + " rows, open (s): engine floor", at[s].floor, 3);
        line(n + " rows, peak memory (KiB): dataset", memDataset, 0);
        line(n + " rows, peak memory (KiB): typed-column loop", memTyped, 0);

        table.Add("open " + n + " rows: dataset vs typed-column loop", "s", at[s].dataset.median, at[s].typed.median,
                  bench::Goal::RatioAtMost(1.2));
        table.Add("open " + n + " rows: dataset vs engine floor", "s", at[s].dataset.median, at[s].floor.median,
                  bench::Goal::RatioAtMost(1.5));
        table.Add("peak memory, " + n + " rows: dataset vs typed loop (own processes)", "KiB", double(at[s].memDataset),
                  double(at[s].memTyped), bench::Goal::RatioAtMost(1.5));
    }
    // Seconds become microseconds for the whole opening, and the row counts go along with them: 2
    // s for 1,000,000 rows is 2 us per row.
    growth.Add("dataset", kSmall, at[0].dataset.median * 1e6, kLarge, at[1].dataset.median * 1e6);
    growth.Add("typed-column loop", kSmall, at[0].typed.median * 1e6, kLarge, at[1].typed.median * 1e6);
    growth.Add("engine floor", kSmall, at[0].floor.median * 1e6, kLarge, at[1].floor.median * 1e6);
    memoryGrowth.Add("dataset", kSmall, double(at[0].memDataset), kLarge, double(at[1].memDataset));
    memoryGrowth.Add("typed-column loop", kSmall, double(at[0].memTyped), kLarge, double(at[1].memTyped));
    table.Print();
    growth.Print();
    memoryGrowth.Print();
    std::printf("  (read checksum %llu)\n", static_cast<unsigned long long>(loop->sink % 1000));
    return true;
}

}  // namespace

bool Run(const Options& options)
{
    bool ok = true;
    // RunEngine stands before the && so that it runs whatever ok holds; an unavailable engine does
    // not keep the other from being measured.
    if (options.sqlite) ok = RunEngine(false, options.rounds) && ok;
    if (options.postgres) ok = RunEngine(true, options.rounds) && ok;
    return ok;
}

// Exits with 2 for an unknown side, 1 when connecting or loading throws, and 0 otherwise; PeakKiB
// turns the first two into -1.
int PeakChild(const char* engine, const char* side, const char* rows)
{
    const QByteArray which(side);
    if (which != "dataset" && which != "typed") return 2;
    // An engine name other than "postgres" means SQLite.
    const Target target{QByteArray(engine) == "postgres", qEnvironmentVariable(kEnvDatabase),
                        qEnvironmentVariable(kEnvUser), qEnvironmentVariable(kEnvPassword)};
    const int count = std::atoi(rows);
    try {
        // Connected first, as the window is before it opens the list; then one load, kept until
        // its peak is read.
        SDCOMConnection connection;
        std::unique_ptr<Loop> loop;
        if (which == "dataset")
            connection.SetAppServer(std::shared_ptr<IAppServer>(ConnectAppServer(ConfigOf(target))));
        else loop = MakeLoop(target);
        // Taken after connecting, so the connection's own memory is left out. As both readings are
        // peaks, a load that fits within the earlier peak counts as 0.
        const long before = bench::PeakResidentKiB();
        std::size_t read = 0;
        std::unique_ptr<SClientDataSet> ds;
        TypedRows kept;
        // loop is set only for the typed side, so it also tells which side to run.
        if (loop) {
            kept = loop->Read(count);
            read = kept.size();
        } else {
            ds = OpenDataSet(connection, count);
            read = std::size_t(ds->RecordCount());
        }
        if (read != std::size_t(count)) std::fprintf(stderr, "unexpected count %zu of %d\n", read, count);
        // The only text on standard output: the parent parses it whole as a number, and an extra
        // line would make it report -1.
        std::printf("%ld\n", bench::PeakResidentKiB() - before);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace typedcolumns
