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

TEST_P(Login, WrongCredentialsGiveOneMessageWithoutThePassword)
{
    const TestUser user = Db().MakeUser();
    const TestUser withoutRow = Db().MakeUser();
    Db().Admin()->Execute(S("DELETE FROM GN_USUAR WHERE COD_USUA = :U"), {withoutRow.code});
    struct Case {
        const char* what;
        QString code;
        QString password;
    };
    const Case cases[] = {
        {"wrong password", user.code, S("Contraseña-Equivocada-1")},
        {"empty password", user.code, QString()},
        {"unknown user", S("NADIE"), S("Contraseña-Cualquiera-2")},
        {"no row in the users table", withoutRow.code, withoutRow.password},
        {"no user at all", QString(), S("Contraseña-Sin-Usuario-3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Error e = Thrown([&] { ConnectAppServer(Db().ConfigFor({c.code, c.password, {}})); });
        EXPECT_EQ(e.Code(), ErrorCode::Login);
        EXPECT_EQ(e.Message(), S("Usuario o contraseña incorrectos."));
        if (!c.password.isEmpty()) {
            EXPECT_FALSE(e.Message().contains(c.password));
        }
    }
}

TEST_P(Login, RightCredentialsGiveTheUsersCodeAndType)
{
    const TestUser user = Db().MakeUser(S("OP"));
    auto server = Db().Connect(user);
    EXPECT_EQ(server->UserCode(), user.code);
    EXPECT_EQ(server->UserType(), S("OP"));
    // The engine is the server's own matter: its clients cannot ask.
    const auto* impl = dynamic_cast<const AppServerImpl*>(server.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->Engine(), GetParam() == Backend::Sqlite ? S("SQLITE") : S("POSTGRESQL"));
}

TEST_P(Login, SchemaIsAppliedOnceAndRecorded)
{
    const TestUser user = Db().MakeUser();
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
    Db().Admin()->Execute(S("INSERT INTO GN_VERSI (NUM_VERS) VALUES (:V)"), {LatestSchemaVersion() + 1});
    const Error e = Thrown([&] { Db().Connect(user); });
    EXPECT_TRUE(e.Message().contains(S("Actualice el programa"))) << e.Message().toStdString();
}

TEST_P(Login, CompaniesComeFromTheUsersCompanies)
{
    auto server = Db().Connect(Db().MakeUser(S("AD"), {2, 5}));
    EXPECT_FALSE(UserMayOpenCompany(*server, 1));
    EXPECT_TRUE(UserMayOpenCompany(*server, 2));
    EXPECT_EQ(CompaniesOfUser(*server), (QList<int>{2, 5}));
}

INSTANTIATE_TEST_SUITE_P(Engines, Login, AllBackends(), BackendParamName);

TEST(Connect, EngineNamesInAnyCase)
{
    for (const char* name : {"sqlite", "SQLite3", "postgres", "PG", "PostgreSQL"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(NormalizeEngine(S(name)));
    }
    ServerConfig c;
    c.engine = S("ORACLE");
    c.database = S("x");
    c.user = S("ADMIN");
    EXPECT_TRUE(Thrown([&] { ConnectAppServer(c); }).Message().contains(S("ORACLE")));
}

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
    TestDatabase db(Backend::Sqlite);
    const Error e = Thrown([&] { db.Connect({S("ADMIN"), S("x"), {}}); });
    EXPECT_TRUE(e.Message().contains(S("no tiene las tablas"))) << e.Message().toStdString();
}

TEST(Connect, SqliteOnANetworkFileSystemIsRefused)
{
    struct Case {
        long type;
        bool refused;
    };
    const Case cases[] = {{0x6969, true}, {0x517B, true}, {static_cast<long>(0xFF534D42u), true},
                          {static_cast<long>(0xFE534D42u), true}, {0xEF53, false}, {0x01021994, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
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
    EXPECT_NO_THROW(RefuseNetworkFileSystem(S("/x/y.db"), [](const QString&, long*) { return false; }));
}

}  // namespace
}  // namespace zentra::test
