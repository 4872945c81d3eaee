#include "PgDriver.h"
#include "ServerOptions.h"
#include <libpq-fe.h>
#include <poll.h>
#include <sodium.h>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <poll.h>
#include <memory>
#include <vector>

namespace zentra {

namespace {

constexpr int kPreparedLimit = 128;

// Type OIDs of pg_type that the product's columns and expressions produce.
enum : Oid {
    kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700,
    kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114,
    kTimestampTz = 1184, kNumeric = 1700,
};

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct PgFailure {
    QByteArray sqlstate;
    QString text;
};

PgFailure Describe(const PGresult* r, PGconn* conn)
{
    PgFailure f;
    if (!r) {
        f.text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return f;
    }
    f.sqlstate = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
    f.text = primary ? QString::fromUtf8(primary)
                     : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    if (detail) f.text += QStringLiteral(" (") + QString::fromUtf8(detail) + QLatin1Char(')');
    return f;
}

bool IsOk(const PGresult* r)
{
    const ExecStatusType s = PQresultStatus(r);
    return r && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY);
}

QByteArray ToText(const QVariant& value, bool* isNull)
{
    *isNull = false;
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: *isNull = true; return {};
    case QMetaType::Bool: return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar: return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d)) return QByteArrayLiteral("NaN");
        if (std::isinf(d)) return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        return DoubleToSqlText(d).toLatin1();
    }
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        if (!when.isValid()) { *isNull = true; return {}; }
        return DateTimeToSqlText(when).toLatin1();
    }
    case QMetaType::QDate: {
        const QDate day = value.toDate();
        if (!day.isValid()) { *isNull = true; return {}; }
        return DateTimeToSqlText(QDateTime(day, QTime(0, 0))).toLatin1();
    }
    case QMetaType::QByteArray: return value.toByteArray();
    default: return value.toString().toUtf8();
    }
}

FieldType TypeOf(Oid type, int modifier, int* size)
{
    *size = 0;
    switch (type) {
    case kInt2: return FieldType::SmallInt;
    case kInt4: return FieldType::Integer;
    case kInt8:
    case kOid: return FieldType::LargeInt;
    case kFloat4:
    case kFloat8:
    case kNumeric: return FieldType::Float;
    case kDate:
    case kTimestamp:
    case kTimestampTz: return FieldType::DateTime;
    case kVarchar:
    case kBpchar:
        if (modifier >= 4) *size = modifier - 4;  // the type modifier carries a 4-byte header
        return type == kBpchar ? FieldType::FixedChar : FieldType::String;
    case kBool: return FieldType::Unknown;
    default: return FieldType::String;
    }
}

// A decimal integer as PostgreSQL writes one (an optional sign, digits).
qint64 ParseInteger(const char* text, int length)
{
    int i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (negative || (length > 0 && text[0] == '+')) i = 1;
    quint64 v = 0;
    for (; i < length; ++i) v = v * 10 + quint64(text[i] - '0');
    return negative ? -qint64(v) : qint64(v);
}

double ParseDouble(const char* text, int length)
{
    double v = 0;
    const auto [end, error] = std::from_chars(text, text + length, v);
    if (error == std::errc() && end == text + length) return v;
    // What from_chars leaves: a leading '+', or a value beyond the range of a double.
    return QByteArray::fromRawData(text, length).toDouble();
}

// One value of a text result into its column: by the column's type, as the product reads it.
void AppendValue(ResultRows& rows, int c, Oid type, const char* text, int length)
{
    switch (type) {
    case kBool: return rows.AppendValue(c, QVariant(text[0] == 't'));
    case kInt2:
    case kInt4: return rows.AppendInt32(c, static_cast<int>(ParseInteger(text, length)));
    case kInt8:
    case kOid: return rows.AppendInt64(c, ParseInteger(text, length));
    case kFloat4:
    case kFloat8:
    case kNumeric: return rows.AppendDouble(c, ParseDouble(text, length));
    case kDate:
    case kTimestamp:
    case kTimestampTz: {
        qint64 msecs = 0;
        if (SqlTextToWallMsecs(QByteArrayView(text, length), &msecs)) return rows.AppendMsecs(c, msecs);
        return rows.AppendValue(c, QVariant(QString::fromLatin1(text, length)));
    }
    default: return rows.AppendText(c, text, length);
    }
}

QString LostText(const QString& where)
{
    return QStringLiteral("Se perdió la conexión con el servidor de base de datos %1. "
                          "Lo que no se había guardado se descartó; vuelva a intentar.")
        .arg(where);
}

}  // namespace

PgDriver::PgDriver(const PgLogin& login)
{
    QList<ServerHost> servers{{login.host, login.port}};
    servers += login.moreHosts;
    QStringList where;
    QByteArrayList hosts, ports;
    for (const ServerHost& s : servers) {
        const QString name = s.host.isEmpty() ? QStringLiteral("localhost") : s.host;
        where << (name.contains(QLatin1Char(':')) ? QLatin1Char('[') + name + QLatin1Char(']') : name)
                     + QLatin1Char(':') + QString::number(s.port);
        hosts << s.host.toUtf8();
        ports << QByteArray::number(s.port);
    }
    m_where = where.join(QLatin1Char(',')) + QLatin1Char('/') + login.database;
    // libpq's multi-host form: an empty item is its default host, as a lone empty host is.
    const QByteArray host = servers.size() == 1 ? hosts.first() : hosts.join(',');
    const QByteArray port = ports.join(',');
    const QByteArray database = login.database.toUtf8();
    const QByteArray user = login.user.toUtf8();
    QByteArray password = login.password.toUtf8();
    std::vector<const char*> keys, values;
    auto add = [&](const char* key, const char* value) {
        keys.push_back(key);
        values.push_back(value);
    };
    if (!host.isEmpty()) add("host", host.constData());
    add("port", port.constData());
    add("dbname", database.constData());
    add("user", user.constData());
    if (!password.isEmpty()) add("password", password.constData());
    add("client_encoding", "UTF8");
    add("application_name", "zentra");
    add("connect_timeout", "10");
    // Only a primary takes the session: after a failover, reconnecting finds the promoted standby.
    add("target_session_attrs", "read-write");
    // ISO dates are what the reader parses; extra_float_digits gives exact, shortest doubles.
    QByteArray options = "-c DateStyle=ISO,YMD -c extra_float_digits=3";
    if (login.lockTimeoutMs > 0) options += " -c lock_timeout=" + QByteArray::number(login.lockTimeoutMs);
    if (login.statementTimeoutMs > 0)
        options += " -c statement_timeout=" + QByteArray::number(login.statementTimeoutMs);
    add("options", options.constData());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    sodium_memzero(password.data(), static_cast<size_t>(password.size()));

    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        const bool usedPassword = PQconnectionUsedPassword(m_conn);
        const bool needsPassword = PQconnectionNeedsPassword(m_conn);
        PQfinish(m_conn);
        m_conn = nullptr;
        // The server checks the password before it looks for the database.
        if (text.contains(QLatin1String("database \"")) && text.contains(QLatin1String("does not exist")))
            throw DbError(QStringLiteral("No existe la base de datos %1 en el servidor PostgreSQL.")
                              .arg(m_where),
                          ErrorCode::ConnectionLost, text);
        // The password was accepted, but every server that answered was a standby (libpq's own
        // words, which its translations leave in English).
        if (text.contains(QLatin1String("session is read-only")) || text.contains(QLatin1String("hot standby mode")))
            throw DbError(QStringLiteral("Ningún servidor de %1 acepta grabaciones: los que responden son réplicas "
                                         "en espera. Si el servidor principal falló, el administrador debe "
                                         "promover una réplica.")
                              .arg(m_where),
                          ErrorCode::ConnectionLost, text);
        if (usedPassword || needsPassword || text.contains(QLatin1String("authentication failed"))
            || text.contains(QLatin1String("role \"")))
            throw Error(QStringLiteral("Usuario o contraseña incorrectos."), ErrorCode::Login);
        throw DbError(QStringLiteral("No se pudo conectar con el servidor PostgreSQL %1. Revise que el "
                                     "servidor esté en marcha y que su dirección y su puerto sean los "
                                     "correctos, y vuelva a intentar.")
                          .arg(m_where),
                      ErrorCode::ConnectionLost, text);
    }
    // The server's notices would go to stderr; the product writes no log. One of them matters.
    PQsetNoticeReceiver(m_conn, &PgDriver::OnNotice, this);
}

void PgDriver::OnNotice(void* self, const PGresult* notice)
{
    // Fields that the server's lc_messages does not translate: the cancelled wait for the
    // synchronous standby (warning 01000, or 57P01 when the session is being terminated).
    const char* function = PQresultErrorField(notice, PG_DIAG_SOURCE_FUNCTION);
    if (function && qstrcmp(function, "SyncRepWaitForLSN") == 0)
        static_cast<PgDriver*>(self)->m_unreplicated = true;
}

QString PgDriver::TakeReplicationWarning()
{
    if (!m_unreplicated) return {};
    m_unreplicated = false;
    return QStringLiteral("Quedó guardado en el servidor principal %1, pero el servidor de respaldo todavía no "
                          "confirmó la copia: si el principal fallara antes de que el respaldo se ponga al día, "
                          "lo guardado se perdería. Avise al administrador de la base de datos.")
        .arg(m_where);
}

PgDriver::~PgDriver() { PQfinish(m_conn); }

void PgDriver::ThrowLost(const QString& message)
{
    m_mustReset = true;
    const QString text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    throw DbError(message, ErrorCode::ConnectionLost, text);
}

void PgDriver::EnsureConnected()
{
    if (!m_mustReset && PQstatus(m_conn) == CONNECTION_OK) return;
    // One attempt per request; what the server had prepared went with the old session.
    m_prepared.clear();
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK) ThrowLost(LostText(m_where));
    m_mustReset = false;
}

namespace {

// The SQLSTATEs that say what the user can do about it; any other failure is msg::ServerRefused.
QString UsersWords(const QByteArray& sqlstate, const QString& where, ErrorCode* code)
{
    *code = ErrorCode::Server;
    if (sqlstate == "23505") {
        *code = ErrorCode::DuplicateKey;
        return msg::Duplicate();
    }
    if (sqlstate == "40001" || sqlstate == "40P01") {
        *code = ErrorCode::Busy;
        return QStringLiteral("La base de datos está ocupada por otro usuario (conflicto entre operaciones "
                              "simultáneas); no se guardó nada, intente de nuevo.");
    }
    // lock_timeout and statement_timeout: another session held what this one waited for.
    if (sqlstate == "55P03" || sqlstate == "57014") {
        *code = ErrorCode::Busy;
        return msg::Busy();
    }
    if (sqlstate == "53100") return msg::DiskFull(where);
    if (sqlstate == "25006") return msg::ReadOnly(where);
    if (sqlstate == "22003") return msg::OutOfRange();
    // Class 54 is the server's program limits (54001 statement too complex, …); 2201B a regular
    // expression it cannot use.
    if (sqlstate.startsWith("54") || sqlstate == "2201B") return msg::TooComplex();
    return msg::ServerRefused();
}

}  // namespace

// One statement of a pipeline and, once it was read, what came of it.
struct PgDriver::Step {
    enum class Kind { Begin, Statement, Commit };
    Kind kind = Kind::Statement;
    bool deferred = false;           // held by Defer: its failure is DeferredFailure
    QString key;                     // the rendered text: the prepared statement's name is kept by it
    QByteArray text;                 // the same, UTF-8
    std::vector<QByteArray> storage; // the values as text
    std::vector<char> isNull;
    QByteArray name;                 // prepared statement; empty: sent unnamed
    bool prepare = false;            // prepared in this pipeline first
    ResultSet* rows = nullptr;
    // outcome
    bool ran = false;
    qint64 changed = 0;
    std::optional<DbError> failure;
};

PgDriver::Step PgDriver::MakeStep(const ParsedSql& sql, const QVariantList& values) const
{
    Step step;
    step.key = m_dialect.Render(sql);
    step.text = step.key.toUtf8();
    const std::size_t n = static_cast<std::size_t>(values.size());
    step.storage.resize(n);
    step.isNull.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        bool isNull = false;
        step.storage[i] = ToText(values[static_cast<qsizetype>(i)], &isNull);
        step.isNull[i] = isNull;
    }
    return step;
}

DbError PgDriver::Failure(PGresult* raw)
{
    Result result(raw);
    const PgFailure f = Describe(raw, m_conn);
    // 57P0x: the server or an administrator ended the session.
    if (!raw || PQstatus(m_conn) == CONNECTION_BAD || f.sqlstate.startsWith("08") || f.sqlstate.startsWith("57P0"))
        ThrowLost(LostText(m_where));
    ErrorCode code = ErrorCode::Server;
    const QString message = UsersWords(f.sqlstate, m_where, &code);
    return DbError(message, code, f.text);
}

PGresult* PgDriver::Check(PGresult* raw)
{
    if (IsOk(raw)) return raw;
    throw Failure(raw);
}

void PgDriver::Send(std::vector<Step>& steps)
{
    // Statements with parameters are the ones run again and again: each is prepared once, in the
    // pipeline that first runs it.
    QHash<QString, QByteArray> preparing;
    int needed = 0;
    for (const Step& s : steps)
        if (!s.storage.empty() && !m_prepared.contains(s.key)) ++needed;
    if (m_prepared.size() + needed > kPreparedLimit) {
        // Prepared statements belong to the session, not to the transaction: safe at any time.
        Step clear;
        clear.text = "DEALLOCATE ALL";
        steps.insert(steps.begin(), std::move(clear));
        m_prepared.clear();
    }
    for (Step& s : steps) {
        if (s.storage.empty()) continue;
        if (const auto it = m_prepared.constFind(s.key); it != m_prepared.constEnd()) {
            s.name = *it;
        } else if (const auto p = preparing.constFind(s.key); p != preparing.constEnd()) {
            s.name = *p;
        } else {
            s.name = "zs" + QByteArray::number(++m_nextName);
            s.prepare = true;
            preparing.insert(s.key, s.name);
        }
    }
    if (PQpipelineStatus(m_conn) == PQ_PIPELINE_OFF && !PQenterPipelineMode(m_conn)) ThrowLost(LostText(m_where));
    // Sends never wait for the server to read: a large pipeline cannot stall against its answers.
    PQsetnonblocking(m_conn, 1);
    for (Step& s : steps) {
        const int n = static_cast<int>(s.storage.size());
        std::vector<const char*> params(static_cast<std::size_t>(n), nullptr);
        for (int i = 0; i < n; ++i)
            if (!s.isNull[static_cast<std::size_t>(i)])
                params[static_cast<std::size_t>(i)] = s.storage[static_cast<std::size_t>(i)].constData();
        int sent = 1;
        if (s.prepare) sent = PQsendPrepare(m_conn, s.name.constData(), s.text.constData(), n, nullptr);
        if (sent && s.name.isEmpty())
            sent = PQsendQueryParams(m_conn, s.text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        else if (sent)
            sent = PQsendQueryPrepared(m_conn, s.name.constData(), n, params.data(), nullptr, nullptr, 0);
        if (!sent) {
            PQsetnonblocking(m_conn, 0);
            ThrowLost(LostText(m_where));
        }
    }
    int flushed = PQpipelineSync(m_conn) ? PQflush(m_conn) : -1;
    while (flushed == 1) {
        pollfd socket{PQsocket(m_conn), POLLIN | POLLOUT, 0};
        if (poll(&socket, 1, -1) < 0 && errno != EINTR) break;
        if ((socket.revents & POLLIN) && !PQconsumeInput(m_conn)) break;
        flushed = PQflush(m_conn);
    }
    PQsetnonblocking(m_conn, 0);
    if (flushed != 0) ThrowLost(LostText(m_where));
}

PGresult* PgDriver::WaitForResult(bool commit)
{
    if (!commit) return PQgetResult(m_conn);
    const int limitMs = PgCommitWaitMs();
    QElapsedTimer waited;
    waited.start();
    bool cancelled = false;
    while (PQisBusy(m_conn)) {
        int timeout = -1;
        if (!cancelled) timeout = static_cast<int>(std::max<qint64>(0, limitMs - waited.elapsed()));
        pollfd socket{PQsocket(m_conn), POLLIN, 0};
        const int ready = poll(&socket, 1, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (ready == 0 && !cancelled) {
            // A commit this slow waits for the synchronous standby, which may be down. That wait
            // comes after the commit itself, so cancelling it leaves the commit standing (the
            // server warns, see OnNotice); a cancel that came before would roll back and COMMIT
            // would fail, so nothing is ever reported saved that was not. The wait is timed from
            // the COMMIT's turn: what went ahead of it in the pipeline had answered.
            cancelled = true;
            if (PGcancel* cancel = PQgetCancel(m_conn)) {
                char why[256];
                PQcancel(cancel, why, sizeof why);
                PQfreeCancel(cancel);
            }
            continue;
        }
        if (ready > 0 && !PQconsumeInput(m_conn)) break;
    }
    return PQgetResult(m_conn);
}

namespace {

// A failure that ends the session: the server or an administrator ended it (57P0x), or the link
// broke (08xxx, or no answer at all).
bool EndsSession(const PGresult* r, const PGconn* conn)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    if (state && (qstrncmp(state, "57P0", 4) == 0 || qstrncmp(state, "08", 2) == 0)) return true;
    return !r || PQstatus(conn) == CONNECTION_BAD;
}

// Whether the server itself said why (its SQLSTATE): else the link broke and what it had already
// done is unknown.
bool ServerSaidWhy(const PGresult* r)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state && *state;
}

qint64 Changed(PGresult* r)
{
    const char* changed = PQcmdTuples(r);
    return changed && *changed ? QByteArray(changed).toLongLong() : 0;
}

}  // namespace

void PgDriver::Read(std::vector<Step>& steps)
{
    bool commitInPipeline = false;
    for (const Step& s : steps) commitInPipeline = commitInPipeline || s.kind == Step::Kind::Commit;
    // Once the session is gone: whether what was sent may have been done all the same.
    bool lost = false, inDoubt = false;
    const auto endSession = [&](PGresult* r) {
        lost = true;
        inDoubt = commitInPipeline && !ServerSaidWhy(r);
        PQclear(r);
    };
    for (Step& s : steps) {
        const bool commit = s.kind == Step::Kind::Commit;
        if (s.prepare) {
            PGresult* r = PQgetResult(m_conn);
            const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
            if (status == PGRES_COMMAND_OK) {
                m_prepared.insert(s.key, s.name);
                PQclear(r);
            } else if (status == PGRES_PIPELINE_ABORTED) {
                PQclear(r);
            } else if (EndsSession(r, m_conn)) {
                endSession(r);
                break;
            } else {
                s.failure = Failure(r);
            }
            // The end of the prepare's results.
            while (PGresult* end = PQgetResult(m_conn)) PQclear(end);
        }
        if (s.rows) {
            PQsetSingleRowMode(m_conn);
            *s.rows = ResultSet();
        }
        bool any = false;
        std::vector<Oid> types;
        while (PGresult* r = WaitForResult(commit && !any)) {
            any = true;
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
                if (s.rows && !s.failure) {
                    const int ncol = PQnfields(r);
                    if (types.empty() && s.rows->columns.isEmpty()) {
                        s.rows->columns.resize(ncol);
                        types.resize(static_cast<std::size_t>(ncol));
                        for (int c = 0; c < ncol; ++c) {
                            types[static_cast<std::size_t>(c)] = PQftype(r, c);
                            ResultColumn& col = s.rows->columns[c];
                            col.name = QString::fromUtf8(PQfname(r, c));
                            col.type = TypeOf(types[static_cast<std::size_t>(c)], PQfmod(r, c), &col.size);
                        }
                        s.rows->rows = ResultRows(s.rows->columns);
                    }
                    ResultRows& out = s.rows->rows;
                    const int nrow = PQntuples(r);
                    for (int row = 0; row < nrow; ++row) {
                        for (int c = 0; c < ncol; ++c) {
                            if (PQgetisnull(r, row, c)) out.AppendNull(c);
                            else
                                AppendValue(out, c, types[static_cast<std::size_t>(c)], PQgetvalue(r, row, c),
                                            PQgetlength(r, row, c));
                        }
                        out.EndRow();
                    }
                }
                if (status == PGRES_TUPLES_OK && !s.failure) {
                    s.ran = true;
                    s.changed = Changed(r);
                }
                PQclear(r);
            } else if (status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
                if (!s.failure) {
                    s.ran = true;
                    s.changed = Changed(r);
                    // COMMIT of a failed transaction answers ROLLBACK without an error.
                    if (commit && qstrcmp(PQcmdStatus(r), "ROLLBACK") == 0)
                        s.failure = DbError(msg::ServerRefused(), ErrorCode::Server,
                                            QStringLiteral("la transacción había fallado y se deshizo"));
                }
                PQclear(r);
            } else if (status == PGRES_PIPELINE_ABORTED) {
                PQclear(r);
            } else if (EndsSession(r, m_conn)) {
                endSession(r);
                break;
            } else {
                const QByteArray state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                // A plan made stale by a change of the tables, or a statement the server forgot.
                if (state == "0A000" || state == "26000") m_prepared.remove(s.key);
                if (s.failure) PQclear(r);
                else s.failure = Failure(r);
                if (s.rows) *s.rows = ResultSet();
            }
        }
        if (!lost && !any && PQstatus(m_conn) == CONNECTION_BAD) endSession(nullptr);
        if (lost) break;
    }
    if (!lost) {
        PGresult* sync = PQgetResult(m_conn);
        if (!sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC) endSession(sync);
        else PQclear(sync);
    }
    if (!lost) {
        PQexitPipelineMode(m_conn);
        return;
    }
    // The server said the commit stands before it ended the session: saved, not lost.
    if (commitInPipeline && m_unreplicated) {
        m_mustReset = true;
        for (Step& s : steps)
            if (s.kind == Step::Kind::Commit) {
                s.ran = true;
                s.failure.reset();
            }
        return;
    }
    ThrowLost(inDoubt ? msg::CommitInDoubt(m_where) : LostText(m_where));
}

void PgDriver::Pipeline(std::vector<Step>& steps)
{
    EnsureConnected();
    std::vector<Step> all;
    all.reserve(steps.size() + m_deferred.size() + 1);
    if (m_beginPending) {
        Step begin;
        begin.kind = Step::Kind::Begin;
        begin.text = "BEGIN";
        all.push_back(std::move(begin));
    }
    for (Step& d : m_deferred) all.push_back(std::move(d));
    const std::size_t ahead = all.size();
    for (Step& s : steps) all.push_back(std::move(s));
    m_beginPending = false;
    m_deferred.clear();
    try {
        Send(all);
        Read(all);
    } catch (...) {
        for (std::size_t i = 0; i < steps.size(); ++i) steps[i] = std::move(all[ahead + i]);
        throw;
    }
    // What went ahead failed: the request that carried it fails with that failure.
    for (std::size_t i = 0; i < ahead; ++i)
        if (all[i].failure) throw DeferredFailure(*all[i].failure);
    for (std::size_t i = 0; i < steps.size(); ++i) steps[i] = std::move(all[ahead + i]);
}

std::vector<SqlDriver::Outcome> PgDriver::RunMany(const std::vector<Request>& requests)
{
    std::vector<Step> steps;
    steps.reserve(requests.size());
    for (const Request& r : requests) {
        CheckStatement(*r.sql, *r.values);
        steps.push_back(MakeStep(*r.sql, *r.values));
        steps.back().rows = r.rows;
    }
    Pipeline(steps);
    std::vector<Outcome> outcomes(requests.size());
    bool failed = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (failed) {
            if (requests[i].rows) *requests[i].rows = ResultSet();
            continue;
        }
        outcomes[i].ran = steps[i].ran && !steps[i].failure;
        outcomes[i].changed = steps[i].changed;
        outcomes[i].failure = steps[i].failure;
        failed = steps[i].failure.has_value() || !steps[i].ran;
    }
    return outcomes;
}

qint64 PgDriver::Run(const ParsedSql& sql, const QVariantList& values, ResultSet* rows)
{
    const std::vector<Outcome> outcome = RunMany({Request{&sql, &values, rows ? rows : nullptr}});
    if (outcome.front().failure) throw *outcome.front().failure;
    if (!outcome.front().ran) ThrowLost(LostText(m_where));
    return outcome.front().changed;
}

void PgDriver::Defer(const ParsedSql& sql, const QVariantList& values)
{
    CheckStatement(sql, values);
    if (!InTransaction()) {
        Run(sql, values, nullptr);
        return;
    }
    m_deferred.push_back(MakeStep(sql, values));
    m_deferred.back().deferred = true;
}

void PgDriver::RunScript(const QString& script)
{
    CheckScript(script);
    // A script is several statements in one text, which a pipeline does not take: what waits goes first.
    if (m_beginPending || !m_deferred.empty()) {
        std::vector<Step> none;
        Pipeline(none);
    }
    EnsureConnected();
    PQclear(Check(PQexec(m_conn, script.toUtf8().constData())));
}

void PgDriver::Begin()
{
    EnsureConnected();
    m_deferred.clear();
    m_beginPending = true;
}

bool PgDriver::SessionEnded()
{
    // What the server sent meanwhile (its farewell, the end of the stream) is read without waiting.
    pollfd ready{PQsocket(m_conn), POLLIN, 0};
    while (PQstatus(m_conn) == CONNECTION_OK && ::poll(&ready, 1, 0) > 0)
        if (!PQconsumeInput(m_conn)) break;
    return PQstatus(m_conn) != CONNECTION_OK;
}

void PgDriver::Commit()
{
    // Nothing was sent since BEGIN: there is nothing to commit.
    if (m_beginPending && m_deferred.empty()) {
        m_beginPending = false;
        return;
    }
    // A session the server ended before the COMMIT was sent committed nothing; one that goes
    // while the COMMIT is on its way may have committed before the answer was lost.
    if (m_mustReset || SessionEnded()) {
        m_beginPending = false;
        m_deferred.clear();
        ThrowLost(LostText(m_where));
    }
    // What was held goes first, on its own: the COMMIT's wait for the standby is timed and may be
    // cancelled (WaitForResult), and is kept apart from the answers of the statements before it.
    if (!m_deferred.empty()) {
        std::vector<Step> none;
        Pipeline(none);
    }
    m_unreplicated = false;
    std::vector<Step> commit(1);
    commit.front().kind = Step::Kind::Commit;
    commit.front().text = "COMMIT";
    Pipeline(commit);
    if (commit.front().failure) throw *commit.front().failure;
}

void PgDriver::Rollback() noexcept
{
    m_deferred.clear();
    if (m_beginPending) {
        m_beginPending = false;
        return;
    }
    if (m_conn && !m_mustReset && InTransaction()) PQclear(PQexec(m_conn, "ROLLBACK"));
}

bool PgDriver::InTransaction() const
{
    if (m_beginPending) return true;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

QString PgDriver::QuoteIdentifier(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(m_conn, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!quoted)
        throw DbError(msg::ServerRefused(), ErrorCode::Server, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    const QString out = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return out;
}

QString PgDriver::CurrentLogin()
{
    ResultSet rows;
    Run(ParsedSql(QStringLiteral("SELECT CAST(CURRENT_USER AS VARCHAR)")), {}, &rows);
    return rows.rows.value(0).value(0).toString();
}

void PgDriver::CreateLogin(const QString& role, const QString& password)
{
    ResultSet found;
    Run(ParsedSql(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_roles WHERE rolname = :R")), {role}, &found);
    const bool exists = found.rows.value(0).value(0).toLongLong() > 0;
    const QByteArray secret = QuoteLiteral(EncryptPassword(role, password));
    RunScript((exists ? QStringLiteral("ALTER ROLE ") : QStringLiteral("CREATE ROLE ")) + QuoteIdentifier(role)
              + QStringLiteral(" LOGIN PASSWORD ") + QString::fromUtf8(secret));
}

void PgDriver::CreateDatabase(const QString& name)
{
    RunScript(QStringLiteral("CREATE DATABASE ") + QuoteIdentifier(name));
}

QByteArray PgDriver::QuoteLiteral(const QByteArray& text) const
{
    char* quoted = PQescapeLiteral(m_conn, text.constData(), static_cast<size_t>(text.size()));
    if (!quoted)
        throw DbError(msg::ServerRefused(), ErrorCode::Server, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    QByteArray out(quoted);
    PQfreemem(quoted);
    return out;
}

QByteArray PgDriver::EncryptPassword(const QString& role, const QString& password) const
{
    QByteArray secret = password.toUtf8();
    char* verifier = PQencryptPasswordConn(m_conn, secret.constData(), role.toUtf8().constData(),
                                           "scram-sha-256");
    sodium_memzero(secret.data(), static_cast<size_t>(secret.size()));
    if (!verifier)
        throw DbError(msg::ServerRefused(), ErrorCode::Server, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    QByteArray out(verifier);
    PQfreemem(verifier);
    return out;
}

int PgDriver::BackendPid() const { return PQbackendPID(m_conn); }

}  // namespace zentra
