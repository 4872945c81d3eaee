#include "PgDriver.h"
#include "ServerOptions.h"
#include <libpq-fe.h>
#include <poll.h>
#include <sodium.h>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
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

QVariant FromText(Oid type, const char* text, int length)
{
    switch (type) {
    case kBool: return QVariant(text[0] == 't');
    case kInt2:
    case kInt4: return QVariant(QByteArray::fromRawData(text, length).toInt());
    case kInt8:
    case kOid: return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    case kFloat4:
    case kFloat8:
    case kNumeric: {
        const QByteArray t = QByteArray::fromRawData(text, length);
        if (t == "NaN") return QVariant(std::nan(""));
        if (t == "Infinity") return QVariant(HUGE_VAL);
        if (t == "-Infinity") return QVariant(-HUGE_VAL);
        return QVariant(t.toDouble());
    }
    case kDate:
    case kTimestamp:
    case kTimestampTz: {
        const QByteArrayView t(text, length);
        const QDateTime when = SqlTextToDateTime(t);
        return when.isValid() ? QVariant(when) : QVariant(QString::fromLatin1(t));
    }
    default: return QVariant(QString::fromUtf8(text, length));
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
    if (login.statementTimeoutMs > 0) options += " -c statement_timeout=" + QByteArray::number(login.statementTimeoutMs);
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

PGresult* PgDriver::Check(PGresult* raw)
{
    if (IsOk(raw)) return raw;
    Result result(raw);
    const PgFailure f = Describe(raw, m_conn);
    // 57P0x: the server or an administrator ended the session.
    if (!raw || PQstatus(m_conn) == CONNECTION_BAD || f.sqlstate.startsWith("08")
        || f.sqlstate.startsWith("57P0"))
        ThrowLost(LostText(m_where));
    ErrorCode code = ErrorCode::Server;
    const QString message = UsersWords(f.sqlstate, m_where, &code);
    throw DbError(message, code, f.text);
}

QByteArray PgDriver::PreparedName(const QString& text, int nParams)
{
    auto it = m_prepared.constFind(text);
    if (it != m_prepared.constEnd()) return *it;
    if (m_prepared.size() >= kPreparedLimit) {
        // Prepared statements belong to the session, not to the transaction: safe at any time.
        PQclear(Check(PQexec(m_conn, "DEALLOCATE ALL")));
        m_prepared.clear();
    }
    const QByteArray name = "zs" + QByteArray::number(++m_nextName);
    PQclear(Check(PQprepare(m_conn, name.constData(), text.toUtf8().constData(), nParams, nullptr)));
    m_prepared.insert(text, name);
    return name;
}

qint64 PgDriver::Run(const ParsedSql& sql, const QVariantList& values, ResultSet* rows)
{
    CheckStatement(sql, values);
    EnsureConnected();
    const QString& text = m_dialect.Render(sql);
    const int n = static_cast<int>(values.size());
    std::vector<QByteArray> storage(n);
    std::vector<const char*> params(n, nullptr);
    for (int i = 0; i < n; ++i) {
        bool isNull = false;
        storage[i] = ToText(values[i], &isNull);
        if (!isNull) params[i] = storage[i].constData();
    }

    PGresult* raw;
    if (n > 0) {
        // Statements with parameters are the ones run again and again: prepare them once.
        const QByteArray name = PreparedName(text, n);
        raw = PQexecPrepared(m_conn, name.constData(), n, params.data(), nullptr, nullptr, 0);
        if (!IsOk(raw)) {
            const QByteArray state = raw ? QByteArray(PQresultErrorField(raw, PG_DIAG_SQLSTATE)) : QByteArray();
            // A plan made stale by a change of the tables, or a statement the server forgot.
            if (state == "0A000" || state == "26000") m_prepared.remove(text);
        }
    } else {
        raw = PQexecParams(m_conn, text.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    }
    Result result(Check(raw));

    if (rows && PQresultStatus(result.get()) == PGRES_TUPLES_OK) {
        const int ncol = PQnfields(result.get());
        const int nrow = PQntuples(result.get());
        rows->columns.resize(ncol);
        std::vector<Oid> types(ncol);
        for (int c = 0; c < ncol; ++c) {
            types[c] = PQftype(result.get(), c);
            ResultColumn& col = rows->columns[c];
            col.name = QString::fromUtf8(PQfname(result.get(), c));
            col.type = TypeOf(types[c], PQfmod(result.get(), c), &col.size);
        }
        rows->rows.clear();
        rows->rows.reserve(nrow);
        for (int r = 0; r < nrow; ++r) {
            QVariantList row;
            row.reserve(ncol);
            for (int c = 0; c < ncol; ++c) {
                if (PQgetisnull(result.get(), r, c))
                    row.append(QVariant());
                else
                    row.append(FromText(types[c], PQgetvalue(result.get(), r, c),
                                        PQgetlength(result.get(), r, c)));
            }
            rows->rows.append(std::move(row));
        }
    } else if (rows) {
        *rows = ResultSet();
    }
    const char* changed = PQcmdTuples(result.get());
    return changed && *changed ? QByteArray(changed).toLongLong() : 0;
}

void PgDriver::RunScript(const QString& script)
{
    CheckScript(script);
    EnsureConnected();
    PQclear(Check(PQexec(m_conn, script.toUtf8().constData())));
}

void PgDriver::Begin()
{
    EnsureConnected();
    PQclear(Check(PQexec(m_conn, "BEGIN")));
}

PGresult* PgDriver::WaitForCommit()
{
    if (!PQsendQuery(m_conn, "COMMIT")) return nullptr;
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
            // would fail, so nothing is ever reported saved that was not.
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
    // The last result is COMMIT's; a lost connection leaves none, or an error.
    PGresult* last = nullptr;
    while (PGresult* r = PQgetResult(m_conn)) {
        PQclear(last);
        last = r;
    }
    return last;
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
    // A session the server ended before the COMMIT was sent committed nothing; one that goes
    // while the COMMIT is on its way may have committed before the answer was lost.
    if (SessionEnded()) ThrowLost(LostText(m_where));
    m_unreplicated = false;
    PGresult* raw = WaitForCommit();
    if (m_unreplicated && !IsOk(raw)) {
        // The server said the commit stands before it ended the session: saved, not lost.
        PQclear(raw);
        m_mustReset = true;
        return;
    }
    if (!IsOk(raw) && (!raw || PQstatus(m_conn) != CONNECTION_OK)) {
        PQclear(raw);
        ThrowLost(msg::CommitInDoubt(m_where));
    }
    Result result(Check(raw));
    // COMMIT of a failed transaction answers ROLLBACK without an error.
    if (qstrcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
        throw DbError(msg::ServerRefused(), ErrorCode::Server, QStringLiteral("la transacción había fallado y se deshizo"));
}

void PgDriver::Rollback() noexcept
{
    if (m_conn && InTransaction()) PQclear(PQexec(m_conn, "ROLLBACK"));
}

bool PgDriver::InTransaction() const
{
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

QString PgDriver::QuoteIdentifier(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(m_conn, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!quoted) throw DbError(msg::ServerRefused(), ErrorCode::Server, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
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
    if (!quoted) throw DbError(msg::ServerRefused(), ErrorCode::Server, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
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
