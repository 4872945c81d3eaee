/*
 * Exercises connecting to the server and what decides whether a connection is let through:
 * credentials, the schema version, the user's companies, the engine's name and the file system
 * under a SQLite file. Suites built on the backend fixtures run on the engines that AllBackends
 * gives, each with a database of its own, while the plain tests fill a ServerConfig or call the
 * check directly. A refusal is caught with Thrown, so that its code and Spanish message can be
 * compared.
 */
#include <QFileInfo>
#include "AppServerImpl.h"
#include "Schema.h"
#include "ServerAdmin.h"
#include "ServerTestData.h"
#include "SqliteDriver.h"
#include "TestDatabase.h"
#include "UserCompanies.h"

namespace zentra::test {
namespace {

class Login : public BackendTest {};

enum class Who { TheUser, Nobody, WithoutARow, NoCode };

struct CredentialCase {
    const char* what;
    Who who;
    const char* password;  // null: the user's own
};
// GoogleTest finds this by the argument's type and names a failing case by its text instead of
// dumping its bytes.
void PrintTo(const CredentialCase& c, std::ostream* os) { *os << c.what; }

const CredentialCase kWrongCredentials[] = {
    {"wrong password", Who::TheUser, "Contraseña-Equivocada-1"},
    {"empty password", Who::TheUser, ""},
    {"unknown user", Who::Nobody, "Contraseña-Cualquiera-2"},
    {"no row in the users table", Who::WithoutARow, nullptr},
    {"no user at all", Who::NoCode, "Contraseña-Sin-Usuario-3"},
};

class WrongCredentials : public OnEnginesWithCases<BackendFixture, CredentialCase> {};

TEST_P(WrongCredentials, GiveOneMessageWithoutThePassword)
{
    const CredentialCase& c = TheCase();
    const TestUser user = Db().MakeUser();
    const TestUser withoutRow = Db().MakeUser();
    // The row goes but the password kept in withoutRow stays the one the user was made with, so
    // the missing row is what must cause the refusal in that case.
    Db().Admin()->Execute(S("DELETE FROM GN_USUAR WHERE COD_USUA = :U"), {withoutRow.code});
    const QString code = c.who == Who::TheUser ? user.code
        : c.who == Who::Nobody                 ? S("NADIE")
        : c.who == Who::WithoutARow            ? withoutRow.code
                                               : QString();
    // A null password falls back to that of the user without a row, and the one case with null is
    // that user's. The empty text is not null, so it is sent as it is.
    const QString password = c.password ? S(c.password) : withoutRow.password;
    const Error e = Thrown([&] { ConnectAppServer(Db().ConfigFor({code, password, {}})); });
    EXPECT_EQ(e.Code(), ErrorCode::Login);
    EXPECT_EQ(e.Message(), S("Usuario o contraseña incorrectos."));
    // Every string contains the empty one, so the check for a leaked password would fail for the
    // empty password if it were not skipped.
    if (!password.isEmpty()) {
        EXPECT_FALSE(e.Message().contains(password));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, WrongCredentials,
                         testing::Combine(AllBackends(), testing::ValuesIn(kWrongCredentials)),
                         BackendCaseName<CredentialCase>);

TEST_P(Login, RightCredentialsGiveTheUsersCodeAndType)
{
    const TestUser user = Db().MakeUser(S("OP"));
    auto server = Db().Connect(user);
    EXPECT_EQ(server->UserCode(), user.code);
    EXPECT_EQ(server->UserType(), S("OP"));
    // The engine is the server's own matter: its clients cannot ask.
    const auto* impl = dynamic_cast<const AppServerImpl*>(server.get());
    // Stops the test here on a null, as the next line goes through the pointer.
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->Engine(), GetParam() == Backend::Sqlite ? S("SQLITE") : S("POSTGRESQL"));
}

TEST_P(Login, SchemaIsAppliedOnceAndRecorded)
{
    const TestUser user = Db().MakeUser();
    // This first session ends with the statement, so the second connects to a database whose
    // schema is already applied. A version recorded twice would make the list longer than the
    // known versions.
    Db().Connect(user);
    auto server = Db().Connect(user);
    const ResultSet versions = Select(*server, S("SELECT NUM_VERS FROM GN_VERSI ORDER BY NUM_VERS"));
    QVariantList recorded;
    for (const QVariantList& row : versions.rows) recorded.append(row[0].toInt());
    EXPECT_EQ(recorded, KnownSchemaVersions());
    EXPECT_EQ(recorded.last().toInt(), LatestSchemaVersion());
}

TEST_P(Login, DatabaseOfANewerProgramIsRefused)
{
    const TestUser user = Db().MakeUser();
    // One above the latest version this program knows: if that were 3, the row would say 4 and the
    // connection must be refused.
    Db().Admin()->Execute(S("INSERT INTO GN_VERSI (NUM_VERS) VALUES (:V)"), {LatestSchemaVersion() + 1});
    const Error e = Thrown([&] { Db().Connect(user); });
    EXPECT_TRUE(e.Message().contains(S("Actualice el programa"))) << e.Message().toStdString();
}

TEST_P(Login, CompaniesComeFromTheUsersCompanies)
{
    auto server = Db().Connect(Db().MakeUser(S("AD"), {2, 5}));
    // The user was given companies 2 and 5, so 1 must be refused.
    EXPECT_FALSE(UserMayOpenCompany(*server, 1));
    EXPECT_TRUE(UserMayOpenCompany(*server, 2));
    EXPECT_EQ(CompaniesOfUser(*server), (QList<int>{2, 5}));
}

INSTANTIATE_TEST_SUITE_P(Engines, Login, AllBackends(), BackendParamName);

struct EngineNameCase {
    const char* name;
};
void PrintTo(const EngineNameCase& c, std::ostream* os) { *os << c.name; }

const EngineNameCase kEngineNames[] = {{"sqlite"}, {"SQLite3"}, {"postgres"}, {"PG"}, {"PostgreSQL"}};

class EngineName : public testing::TestWithParam<EngineNameCase> {};

TEST_P(EngineName, IsTakenInAnyCase)
{
    EXPECT_NO_THROW(NormalizeEngine(S(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineName, testing::ValuesIn(kEngineNames), CaseParamName<EngineNameCase>);

TEST(Connect, AnUnknownEngineIsRefusedByItsName)
{
    ServerConfig c;
    c.engine = S("ORACLE");
    c.database = S("x");
    c.user = S("ADMIN");
    EXPECT_TRUE(Thrown([&] { ConnectAppServer(c); }).Message().contains(S("ORACLE")));
}

// SQLite's plain open creates a missing file, so a mistyped path could leave an empty database
// behind. The last check makes sure the attempt left none.
TEST(Connect, MissingSqliteFileIsNotCreated)
{
    TempSqliteFile file;
    ServerConfig c;
    c.engine = S("SQLITE");
    c.database = file.Path();
    c.user = S("ADMIN");
    c.password = S("irrelevante");
    const Error e = Thrown([&] { ConnectAppServer(c); });
    EXPECT_EQ(e.Code(), ErrorCode::ConnectionLost);
    EXPECT_TRUE(e.Message().startsWith(S("No existe la base de datos"))) << e.Message().toStdString();
    EXPECT_FALSE(QFileInfo::exists(file.Path()));
}

TEST(Connect, DatabaseWithoutTheSchemaIsExplained)
{
    // No user is made and no demo installed here, so the connection meets a database without
    // tables and must say so rather than blame the password.
    TestDatabase db(Backend::Sqlite);
    const Error e = Thrown([&] { db.Connect({S("ADMIN"), S("x"), {}}); });
    EXPECT_TRUE(e.Message().contains(S("no tiene las tablas"))) << e.Message().toStdString();
}

struct FileSystemCase {
    const char* name;
    long type;
    bool refused;
};
void PrintTo(const FileSystemCase& c, std::ostream* os) { *os << c.name; }

// Written without the cast, the two constants ending in u would not fit a 32-bit long, and the
// braces would reject them as narrowing.
const FileSystemCase kFileSystems[] = {
    {"Nfs", 0x6969, true},           {"Smb", 0x517B, true}, {"Cifs", static_cast<long>(0xFF534D42u), true},
    {"Smb2", static_cast<long>(0xFE534D42u), true}, {"Ext4", 0xEF53, false}, {"Tmpfs", 0x01021994, false},
};

class SqliteFileSystem : public testing::TestWithParam<FileSystemCase> {};

TEST_P(SqliteFileSystem, OnANetworkOneIsRefused)
{
    const FileSystemCase& c = GetParam();
    // Stands in for asking the system, so no network drive is needed. It ignores the path and
    // answers the case's type; returning true says that the type could be told.
    auto probe = [&](const QString&, long* type) {
        *type = c.type;
        return true;
    };
    if (c.refused) {
        const Error e = Thrown([&] { RefuseNetworkFileSystem(S("/mnt/red/zentra.db"), probe); });
        EXPECT_TRUE(e.Message().contains(S("unidad de red")));
        EXPECT_TRUE(e.Message().contains(S("PostgreSQL")));
    } else {
        EXPECT_NO_THROW(RefuseNetworkFileSystem(S("/mnt/red/zentra.db"), probe));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SqliteFileSystem, testing::ValuesIn(kFileSystems), CaseParamName<FileSystemCase>);

TEST(Connect, AFileSystemThatCannotBeToldIsNotRefused)
{
    // Returning false says the type is unknown, and the number behind the pointer is left
    // unwritten. The path must then be let through.
    EXPECT_NO_THROW(RefuseNetworkFileSystem(S("/x/y.db"), [](const QString&, long*) { return false; }));
}

}  // namespace
}  // namespace zentra::test
