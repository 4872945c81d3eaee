// Administration asked of each engine's driver: what PostgreSQL does with its own logins and
// databases, and SQLite's plain refusal of what it does not have.
#include "AdminDriver.h"
#include "PgSession.h"
#include "ServerAdmin.h"
#include "ServerTestData.h"
#include "SqlDriver.h"
#include "TestDatabase.h"

namespace zentra::test {
namespace {

// Administration calls go straight to the engine driver that AdminDriver::Of finds behind an open
// AdminConnection. The SQLite half checks identifier quoting and then runs one parameterized test
// over a table of calls that must be refused. The PostgreSQL half uses the PgAdmin fixture and
// checks new logins and databases through separate PgSession connections, so the server's answer
// decides and not the driver's. Roles and databases live in the cluster and outside the test
// database, which is why those tests use random names and drop what they created.
TEST(DriverAdmin, SqliteQuotesIdentifiersAndHasNoLogins)
{
    TestDatabase db(Backend::Sqlite);
    auto admin = db.Admin();
    SqlDriver& driver = AdminDriver::Of(*admin);
    EXPECT_FALSE(driver.HasLogins());
    EXPECT_EQ(driver.QuoteIdentifier(S("NM_ANTCE")), S("\"NM_ANTCE\""));
    EXPECT_EQ(driver.QuoteIdentifier(S("a\"b")), S("\"a\"\"b\""));
    // A round trip through the engine: the driver must turn raro "nombre" into "raro ""nombre""",
    // the spelling the query below writes by hand. A different quoting would create another table
    // or fail to parse.
    admin->RunScript(S("CREATE TABLE ") + driver.QuoteIdentifier(S("raro \"nombre\"")) + S(" (X INTEGER)"));
    EXPECT_EQ(admin->Query(S("SELECT COUNT(*) FROM \"raro \"\"nombre\"\"\"")).rows.value(0).value(0).toInt(), 0);
}

enum class Refused { CurrentLogin, PasswordVerifier, Login, Database };

struct RefusedCase {
    const char* what;
    Refused call;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

const RefusedCase kRefusedOnSqlite[] = {
    {"current login", Refused::CurrentLogin},
    {"password verifier", Refused::PasswordVerifier},
    {"login", Refused::Login},
    {"database", Refused::Database},
};

class SqliteDriverAdmin : public testing::TestWithParam<RefusedCase> {};

TEST_P(SqliteDriverAdmin, SaysWhatDoesNotApply)
{
    TestDatabase db(Backend::Sqlite);
    auto admin = db.Admin();
    SqlDriver& driver = AdminDriver::Of(*admin);
    const Error e = Thrown([&] {
        switch (GetParam().call) {
        case Refused::CurrentLogin: driver.CurrentLogin(); break;
        case Refused::PasswordVerifier: driver.EncryptPassword(S("ANA"), S("Clave-1")); break;
        case Refused::Login: driver.CreateLogin(S("ANA"), S("Clave-1")); break;
        case Refused::Database: driver.CreateDatabase(S("otra")); break;
        }
    });
    EXPECT_EQ(e.Code(), ErrorCode::General);
    EXPECT_TRUE(e.Message().contains(S("no aplica a SQLITE"))) << e.Message().toStdString();
    // The password and login cases pass Clave-1 as an argument, so a message that echoed its
    // arguments would show it.
    EXPECT_FALSE(e.Message().contains(S("Clave-1")));
}

INSTANTIATE_TEST_SUITE_P(Cases, SqliteDriverAdmin, testing::ValuesIn(kRefusedOnSqlite), CaseParamName<RefusedCase>);

class PgAdmin : public testing::Test {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
        db = std::make_unique<TestDatabase>(Backend::Postgres);
        admin = db->Admin();
    }
    // Whether `role` logs in to the test database with `password`.
    bool LogsIn(const QString& role, const QString& password)
    {
        // Any runtime_error while connecting counts as a failed login, so a false result means
        // little alone; the test also expects true for the same role with its current password.
        try {
            PgSession session(*TestPgCluster(), db->PgDatabase(), role, password);
            return session.Exec(S("SELECT 1")).ok;
        } catch (const std::runtime_error&) {
            return false;
        }
    }
    // Declared before admin so that it is destroyed after it: the administrator's connection
    // closes before its TestDatabase goes.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<AdminConnection> admin;
};

TEST_F(PgAdmin, LoginsAreCreatedAndTheirPasswordsReplacedAsVerifiers)
{
    SqlDriver& driver = AdminDriver::Of(*admin);
    EXPECT_TRUE(driver.HasLogins());
    EXPECT_EQ(driver.CurrentLogin(), TestPgCluster()->user);
    EXPECT_EQ(driver.QuoteIdentifier(S("Mixto")), S("\"Mixto\""));

    const QString verifier = QString::fromLatin1(driver.EncryptPassword(S("ANA"), S("Clave-Secreta-1")));
    EXPECT_TRUE(verifier.startsWith(S("SCRAM-SHA-256$"))) << verifier.toStdString();
    EXPECT_FALSE(verifier.contains(S("Clave-Secreta-1")));

    // A mixed-case code stays exactly as given.
    const QString role = S("Za") + RandomText(6);
    driver.CreateLogin(role, S("Primera-Clave-1"));
    EXPECT_TRUE(LogsIn(role, S("Primera-Clave-1")));
    // A second CreateLogin for an existing role is no error: it replaces the password, so the
    // first one must stop working.
    driver.CreateLogin(role, S("Segunda-Clave-2"));
    EXPECT_FALSE(LogsIn(role, S("Primera-Clave-1")));
    EXPECT_TRUE(LogsIn(role, S("Segunda-Clave-2")));
    // The quotes matter: PostgreSQL folds an unquoted name to lower case, and the mixed-case role
    // would not be found.
    admin->RunScript(S("DROP ROLE ") + driver.QuoteIdentifier(role));
}

TEST_F(PgAdmin, ADatabaseIsCreatedOnTheServer)
{
    const QString name = S("zt_nueva_") + RandomText(8).toLower();
    AdminDriver::Of(*admin).CreateDatabase(name);
    // A session on the postgres database, because PostgreSQL refuses to drop the database a
    // session is connected to.
    const PgSession cluster(*TestPgCluster(), S("postgres"));
    EXPECT_EQ(cluster.Must(S("SELECT COUNT(*) FROM pg_database WHERE datname = ") + cluster.Literal(name)).Value(),
              S("1"));
    cluster.Must(S("DROP DATABASE ") + cluster.Identifier(name));
    EXPECT_THROW(AdminDriver::Of(*admin).CreateDatabase(db->PgDatabase()), Error)
        << "an existing database is not replaced";
}

}  // namespace
}  // namespace zentra::test
