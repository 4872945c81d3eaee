/*
 * Creates a throw-away database per object, either a SQLite file in its own temporary folder or a
 * randomly named PostgreSQL database, and removes it on destruction. TestDatabase holds one of the
 * two and derives from it the settings used for administration and for user sessions. The schema
 * has to be installed before users are added, and users must exist before a server is connected as
 * them. Cluster settings come from environment variables, read anew on each query.
 */
#include "TestDatabase.h"
#include "PgSession.h"
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <stdexcept>

namespace zentra::test {

const char* BackendName(Backend backend) { return backend == Backend::Sqlite ? "Sqlite" : "Postgres"; }

void PrintTo(Backend backend, std::ostream* out) { *out << BackendName(backend); }

std::string BackendParamName(const testing::TestParamInfo<Backend>& info) { return BackendName(info.param); }

std::optional<PgCluster> TestPgCluster()
{
    // The password is not part of this check, so a cluster that needs none still counts as
    // available.
    if (qEnvironmentVariableIsEmpty("ZENTRA_TEST_PGHOST") || qEnvironmentVariableIsEmpty("ZENTRA_TEST_PGPORT")
        || qEnvironmentVariableIsEmpty("ZENTRA_TEST_PGUSER"))
        return std::nullopt;
    PgCluster c;
    c.host = qEnvironmentVariable("ZENTRA_TEST_PGHOST");
    c.port = qEnvironmentVariable("ZENTRA_TEST_PGPORT").toInt();
    c.user = qEnvironmentVariable("ZENTRA_TEST_PGUSER");
    c.password = qEnvironmentVariable("ZENTRA_TEST_PGPASSWORD");
    return c;
}

bool CiMode() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

QString BackendUnavailable(Backend backend)
{
    if (backend == Backend::Sqlite || TestPgCluster()) return {};
    return QStringLiteral("PostgreSQL not available: ZENTRA_TEST_PGHOST/PGPORT/PGUSER are not set "
                          "(scripts/test starts a throw-away server; by hand: source "
                          "scripts/pg-throwaway; zentra_pg_start)");
}

QString RandomText(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
    QString out;
    // sizeof counts the terminating zero, so 63 - 1 = 62 characters, and bounded() excludes its
    // upper limit: indexes run from 0 to 61.
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    return out;
}

TempSqliteFile::TempSqliteFile()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zentra-test-XXXXXX"));
    if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
    // Otherwise the local QTemporaryDir would delete the folder when this constructor ends; from
    // here on the destructor of TempSqliteFile has that duty.
    dir.setAutoRemove(false);
    m_folder = dir.path();
    m_path = m_folder + QStringLiteral("/zentra.db");
}

TempSqliteFile::~TempSqliteFile() { QDir(m_folder).removeRecursively(); }

TempPgDatabase::TempPgDatabase(const PgCluster& cluster) : m_cluster(cluster)
{
    m_name = QStringLiteral("zt_") + RandomText(12).toLower();
    // CREATE DATABASE has to be sent from an existing database, so the session uses the cluster's
    // "postgres" one. If Must throws, construction fails and the destructor does not run.
    const PgSession session(m_cluster, QStringLiteral("postgres"));
    session.Must(QStringLiteral("CREATE DATABASE ") + session.Identifier(m_name));
}

TempPgDatabase::~TempPgDatabase()
{
    try {
        // The database goes before the roles, because PostgreSQL refuses to drop a role that still
        // owns objects or holds privileges in it. FORCE ends sessions still connected. Exec is
        // used instead of Must so that one refused drop does not stop the following ones.
        const PgSession session(m_cluster, QStringLiteral("postgres"));
        session.Exec(QStringLiteral("DROP DATABASE IF EXISTS ") + session.Identifier(m_name)
                     + QStringLiteral(" WITH (FORCE)"));
        for (const QString& role : m_roles)
            session.Exec(QStringLiteral("DROP ROLE IF EXISTS ") + session.Identifier(role));
    } catch (const std::exception&) {
        // The cluster is throw-away; a leftover database must not hide the test's own result.
    }
}

TestDatabase::TestDatabase(Backend backend) : m_backend(backend)
{
    if (backend == Backend::Sqlite) {
        // m_file must be set before AdminConfig() reads its path. The connection opened next is
        // discarded at once; it is there to create the file, which Admin() later opens without
        // CreateNew.
        m_file = std::make_unique<TempSqliteFile>();
        AdminConnection::Open(AdminConfig(), AdminConnection::SqliteFile::CreateNew);
        return;
    }
    const std::optional<PgCluster> cluster = TestPgCluster();
    if (!cluster) throw std::runtime_error(BackendUnavailable(backend).toStdString());
    m_pg = std::make_unique<TempPgDatabase>(*cluster);
}

TestDatabase::~TestDatabase() = default;

const QString& TestDatabase::SqliteFile() const
{
    // Static, so that the returned reference stays valid when there is no file.
    static const QString none;
    return m_file ? m_file->Path() : none;
}

const QString& TestDatabase::PgDatabase() const
{
    static const QString none;
    return m_pg ? m_pg->Name() : none;
}

ServerConfig TestDatabase::AdminConfig() const
{
    ServerConfig c;
    if (m_backend == Backend::Sqlite) {
        c.engine = QStringLiteral("SQLITE");
        c.database = m_file->Path();
        return c;
    }
    c.engine = QStringLiteral("POSTGRESQL");
    c.database = m_pg->Name();
    c.host = m_pg->Cluster().host;
    c.port = m_pg->Cluster().port;
    c.user = m_pg->Cluster().user;
    c.password = m_pg->Cluster().password;
    return c;
}

ServerConfig TestDatabase::ConfigFor(const TestUser& user) const
{
    // Only the login changes; engine, database, host and port stay those of the administrator.
    ServerConfig c = AdminConfig();
    c.user = user.code;
    c.password = user.password;
    return c;
}

std::unique_ptr<AdminConnection> TestDatabase::Admin() const { return AdminConnection::Open(AdminConfig()); }

void TestDatabase::InstallSchema() { Admin()->ApplySchema(); }

QString TestDatabase::NewCode(const QString& wanted)
{
    // SQLite codes need no clean-up of their own, as they vanish with the file. On PostgreSQL the
    // code is adopted before the role is created, so it is dropped even if creation fails halfway;
    // DROP ROLE IF EXISTS tolerates a missing one.
    if (m_backend == Backend::Sqlite) return wanted.isEmpty() ? QStringLiteral("U") + RandomText(7).toUpper() : wanted;
    const QString code = wanted.isEmpty() ? QStringLiteral("T") + RandomText(7).toUpper() : wanted;
    m_pg->AdoptRole(code);
    return code;
}

TestUser TestDatabase::InstallDemo()
{
    TestUser admin{NewCode(m_backend == Backend::Sqlite ? QString::fromLatin1(kDemoAdminCode) : QString()),
                   RandomText(16), QStringLiteral("AD")};
    // The zentra:: qualifier is required: inside this member, a plain InstallDemo would find the
    // member itself.
    zentra::InstallDemo(*Admin(), admin.password, admin.code, HashStrength::Minimal);
    return admin;
}

TestUser TestDatabase::MakeUser(const QString& type, const QList<int>& companies, const QString& code)
{
    TestUser user{NewCode(code), RandomText(16), type};
    NewUser wanted;
    wanted.code = user.code;
    wanted.name = QStringLiteral("USUARIO DE PRUEBA ") + user.code;
    wanted.type = type;
    wanted.password = user.password;
    wanted.companies = companies;
    wanted.strength = HashStrength::Minimal;
    Admin()->AddUser(wanted);
    return user;
}

std::unique_ptr<IAppServer> TestDatabase::Connect(const TestUser& user) const
{
    return ConnectAppServer(ConfigFor(user));
}

FreshServer ConnectFreshServer(Backend backend, bool withDemo)
{
    FreshServer fresh;
    fresh.db = std::make_unique<TestDatabase>(backend);
    fresh.db->InstallSchema();
    if (withDemo) fresh.db->InstallDemo();
    fresh.user = fresh.db->MakeUser();
    // FreshServer declares server after db, so on destruction the server goes first and the
    // database is removed after it.
    fresh.server = fresh.db->Connect(fresh.user);
    return fresh;
}

void BackendFixture::SetUp()
{
    // On a missing backend the macro returns from SetUp, leaving m_db null; gtest then does not
    // run the test body.
    ZENTRA_REQUIRE_BACKEND(Engine());
    m_db = std::make_unique<TestDatabase>(Engine());
    m_db->InstallSchema();
}

}  // namespace zentra::test
