#pragma once
// Real databases for tests, on either engine, removed when the test ends.
//
//   class MyTest : public zentra::test::BackendTest {};   // a fresh database with schema per test
//   TEST_P(MyTest, Saves) {
//       auto server = Db().Connect(Db().MakeUser());       // an IAppServer as a user
//       ...
//   }
//   INSTANTIATE_TEST_SUITE_P(Engines, MyTest, zentra::test::AllBackends(),
//                            zentra::test::BackendParamName);
//
// A table of cases on both engines, each case a test of its own ("<case>_Sqlite", "<case>_Postgres"):
//   struct Case { const char* name; ... };
//   class MyCases : public zentra::test::OnEnginesWithCases<zentra::test::BackendFixture, Case> {};
//   TEST_P(MyCases, Holds) { ... TheCase() ... }
//   INSTANTIATE_TEST_SUITE_P(Engines, MyCases, testing::Combine(zentra::test::AllBackends(),
//                            testing::ValuesIn(kCases)), zentra::test::BackendCaseName<Case>);
//
// Or without a fixture: auto fresh = ConnectFreshServer(backend, /*withDemo=*/true);
//
// PostgreSQL is the throw-away cluster named by ZENTRA_TEST_PGHOST, ZENTRA_TEST_PGPORT,
// ZENTRA_TEST_PGUSER (a superuser) and ZENTRA_TEST_PGPASSWORD (scripts/test starts it). Each test
// gets its own database there (CREATE DATABASE with a random name, dropped at the end), and its
// users are roles with random codes, dropped at the end too (roles belong to the whole cluster).
// Without those variables a PostgreSQL case skips with "PostgreSQL not available: …"; under
// CI=true it fails instead.
#include "AppServer.h"
#include "DemoData.h"
#include "ServerAdmin.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace zentra::test {

enum class Backend { Sqlite, Postgres };

const char* BackendName(Backend backend);  // "Sqlite" / "Postgres"
void PrintTo(Backend backend, std::ostream* out);
inline auto AllBackends() { return testing::Values(Backend::Sqlite, Backend::Postgres); }
std::string BackendParamName(const testing::TestParamInfo<Backend>& info);
// "<case>_Sqlite" / "<case>_Postgres", after the case's name (CaseName).
template <typename Case>
std::string BackendCaseName(const testing::TestParamInfo<std::tuple<Backend, Case>>& info)
{
    return CaseName(std::get<1>(info.param)) + '_' + BackendName(std::get<0>(info.param));
}

// A fixture written for whichever engine Engine() answers; OnEngines and OnEnginesWithCases give it
// from the test's parameter: the engine alone, or the engine and a case of a table (TheCase()).
template <typename Fixture>
class OnEngines : public Fixture, public testing::WithParamInterface<Backend> {
protected:
    Backend Engine() const override { return GetParam(); }
};

template <typename Fixture, typename Case>
class OnEnginesWithCases : public Fixture, public testing::WithParamInterface<std::tuple<Backend, Case>> {
protected:
    Backend Engine() const override { return std::get<0>(this->GetParam()); }
    const Case& TheCase() const { return std::get<1>(this->GetParam()); }
};

struct PgCluster {
    QString host;
    int port = 5432;
    QString user;
    QString password;
};
// The cluster of the ZENTRA_TEST_PG* variables; nullopt when they are not set.
std::optional<PgCluster> TestPgCluster();
bool CiMode();  // env CI == "true"
// Empty when the backend can be used; otherwise why not ("PostgreSQL not available: …").
QString BackendUnavailable(Backend backend);

// In a test body or SetUp(): skips the test (fails it under CI=true) when the backend is missing.
#define ZENTRA_REQUIRE_BACKEND(backend)                                                   \
    do {                                                                                  \
        const QString zentraWhy_ = ::zentra::test::BackendUnavailable(backend);           \
        if (!zentraWhy_.isEmpty()) {                                                      \
            if (::zentra::test::CiMode()) GTEST_FAIL() << zentraWhy_.toStdString();       \
            GTEST_SKIP() << zentraWhy_.toStdString();                                     \
        }                                                                                 \
    } while (0)

// A path for a SQLite database in a private temporary folder; the file is not created. The folder
// (with the file and its -wal/-shm companions) is removed on destruction.
class TempSqliteFile {
public:
    TempSqliteFile();
    ~TempSqliteFile();
    TempSqliteFile(const TempSqliteFile&) = delete;
    TempSqliteFile& operator=(const TempSqliteFile&) = delete;
    const QString& Path() const { return m_path; }
    const QString& Folder() const { return m_folder; }

private:
    QString m_folder;
    QString m_path;
};

// An empty database of random name in the test cluster; dropped (connections forced out) on
// destruction, together with the roles handed to AdoptRole.
class TempPgDatabase {
public:
    explicit TempPgDatabase(const PgCluster& cluster);  // throws std::runtime_error
    ~TempPgDatabase();
    TempPgDatabase(const TempPgDatabase&) = delete;
    TempPgDatabase& operator=(const TempPgDatabase&) = delete;
    const QString& Name() const { return m_name; }
    const PgCluster& Cluster() const { return m_cluster; }
    void AdoptRole(const QString& role) { m_roles.append(role); }

private:
    PgCluster m_cluster;
    QString m_name;
    QStringList m_roles;
};

struct TestUser {
    QString code;
    QString password;
    QString type;
};

// One fresh database on one engine (empty until InstallSchema or InstallDemo).
class TestDatabase {
public:
    // Throws std::runtime_error when the backend is not available: check with
    // ZENTRA_REQUIRE_BACKEND first.
    explicit TestDatabase(Backend backend);
    ~TestDatabase();

    Backend GetBackend() const { return m_backend; }
    // The administrator's view: SQLite file, or the cluster's superuser on this database.
    ServerConfig AdminConfig() const;
    // What a session of `user` would pass to ConnectAppServer.
    ServerConfig ConfigFor(const TestUser& user) const;
    std::unique_ptr<AdminConnection> Admin() const;
    const QString& SqliteFile() const;  // empty on PostgreSQL
    const QString& PgDatabase() const;  // empty on SQLite

    void InstallSchema();
    // The demo data set; returns its administrator (code ADMIN on SQLite, a random code on
    // PostgreSQL so parallel tests do not share a role) with a random password.
    TestUser InstallDemo();
    // A user with a random password (and on PostgreSQL a random code unless `code` is given;
    // then the role is still dropped at the end). The schema must be installed.
    TestUser MakeUser(const QString& type = QStringLiteral("AD"), const QList<int>& companies = {1, 2},
                      const QString& code = {});
    std::unique_ptr<IAppServer> Connect(const TestUser& user) const;

private:
    QString NewCode(const QString& wanted);
    Backend m_backend;
    std::unique_ptr<TempSqliteFile> m_file;
    std::unique_ptr<TempPgDatabase> m_pg;
};

// A random text of letters and digits (passwords, names).
QString RandomText(int length);

// Fresh database with the schema (and the demo data when asked), a user of type AD allowed on
// companies 1 and 2, and a server connected as that user.
struct FreshServer {
    std::unique_ptr<TestDatabase> db;
    TestUser user;
    std::unique_ptr<IAppServer> server;
};
FreshServer ConnectFreshServer(Backend backend, bool withDemo = false);

// SetUp checks the engine and makes Db() with the schema on it.
class BackendFixture : public testing::Test {
protected:
    virtual Backend Engine() const = 0;
    void SetUp() override;
    TestDatabase& Db() { return *m_db; }
    std::unique_ptr<TestDatabase> m_db;
};

// Parameterised over the backends.
using BackendTest = OnEngines<BackendFixture>;

}  // namespace zentra::test
