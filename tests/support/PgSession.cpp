/*
 * Opens a libpq connection, runs SQL text on it and copies each result into Qt values, so nothing
 * returned depends on libpq memory. The connection belongs to the object from a successful
 * construction until its destructor. A refused statement is reported as data by one call and as an
 * exception by its stricter counterpart.
 */
#include "PgSession.h"
#include <libpq-fe.h>
#include <stdexcept>

namespace zentra::test {

PgSession::PgSession(const PgCluster& cluster, const QString& database, const QString& user,
                     const QString& password)
{
    // These arrays must outlive the connect call, since the values table below holds bare pointers
    // into them.
    const QByteArray host = cluster.host.toUtf8(), port = QByteArray::number(cluster.port),
                     db = database.toUtf8(), role = user.toUtf8(), secret = password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", nullptr};
    const char* values[] = {host.constData(), port.constData(), db.constData(), role.constData(),
                            secret.constData(), "10", nullptr};
    // The final 0 makes libpq take dbname literally instead of expanding it as a connection
    // string.
    m_conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The message is copied before PQfinish frees it. The connection is closed here because a
        // constructor that throws never reaches its destructor.
        const std::string why = PQerrorMessage(m_conn);
        PQfinish(m_conn);
        throw std::runtime_error("PostgreSQL test cluster refused the connection: " + why);
    }
    // Replaces libpq's default processor, which prints server notices to stderr.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
}

PgSession::PgSession(const PgCluster& cluster, const QString& database)
    : PgSession(cluster, database, cluster.user, cluster.password)
{
}

PgSession::~PgSession() { PQfinish(m_conn); }

PgOutcome PgSession::Exec(const QString& sql) const
{
    PGresult* r = PQexec(m_conn, sql.toUtf8().constData());
    PgOutcome out;
    const ExecStatusType status = PQresultStatus(r);
    out.ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!out.ok) {
        out.sqlstate = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        out.error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    } else {
        // PQcmdTuples gives text: "3" after updating three rows, "" after CREATE TABLE, which
        // converts to 0. A SELECT reports its row count here too.
        out.changed = QByteArray(PQcmdTuples(r)).toLongLong();
        for (int row = 0; row < PQntuples(r); ++row) {
            QStringList values;
            for (int col = 0; col < PQnfields(r); ++col)
                values.append(PQgetisnull(r, row, col) ? QString() : QString::fromUtf8(PQgetvalue(r, row, col)));
            out.rows.append(values);
        }
    }
    PQclear(r);
    return out;
}

PgOutcome PgSession::Must(const QString& sql) const
{
    PgOutcome out = Exec(sql);
    if (!out.ok) throw std::runtime_error("PostgreSQL test cluster: " + out.error.toStdString());
    return out;
}

QString PgSession::Identifier(const QString& name) const { return Escaped(name, PQescapeIdentifier); }

QString PgSession::Literal(const QString& text) const { return Escaped(text, PQescapeLiteral); }

QString PgSession::Escaped(const QString& text, char* (*escape)(pg_conn*, const char*, size_t)) const
{
    const QByteArray utf8 = text.toUtf8();
    // The result includes the quotes: O'Neil becomes 'O''Neil' as a literal and "O'Neil" as an
    // identifier. libpq allocates it, hence PQfreemem.
    char* quoted = escape(m_conn, utf8.constData(), static_cast<size_t>(utf8.size()));
    const QString out = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return out;
}

}  // namespace zentra::test
