#pragma once
// A plain libpq session, as psql would open one: tests use it to act as a role from outside the
// product (an application user typing its own SQL) and to administer the test cluster.
#include "TestDatabase.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstddef>

struct pg_conn;

namespace zentra::test {

// What one statement did: either it ran (rows changed, rows returned as text, NULL as a null
// QString) or the server refused it (its SQLSTATE and text).
struct PgOutcome {
    bool ok = false;
    QByteArray sqlstate;
    QString error;
    qint64 changed = 0;
    QVector<QStringList> rows;
    // The first value of the first row, empty when there is none.
    QString Value() const { return rows.isEmpty() || rows[0].isEmpty() ? QString() : rows[0][0]; }
};

class PgSession {
public:
    // Throws std::runtime_error when the server refuses the login.
    PgSession(const PgCluster& cluster, const QString& database, const QString& user, const QString& password);
    // The cluster's administrator on `database`.
    PgSession(const PgCluster& cluster, const QString& database);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // One or more statements as psql would send them (no parameters); the outcome of the last.
    PgOutcome Exec(const QString& sql) const;
    // Like Exec, but throws std::runtime_error when the server refuses.
    PgOutcome Must(const QString& sql) const;
    QString Identifier(const QString& name) const;
    QString Literal(const QString& text) const;

private:
    QString Escaped(const QString& text, char* (*escape)(pg_conn*, const char*, size_t)) const;
    pg_conn* m_conn = nullptr;
};

}  // namespace zentra::test
