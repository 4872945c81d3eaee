// One start verifies a password once: the module, loaded with the session its host verified in
// the same process, takes that verified server instead of checking the password again; a load
// with another user, password or database is verified on its own, and a wrong password refused.
#include "Application.h"
#include "Globals.h"
#include "MessageService.h"
#include "ModuleLibrary.h"
#include "SessionRegistry.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace zentra;

using zentra::test::S;
using zentra::test::Thrown;

namespace {

class SessionReuse : public testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<test::TestDatabase>(test::Backend::Sqlite);
        admin = db->InstallDemo();
    }
    void TearDown() override { module.Unload(); }
    // What the launcher does at its login: the session through the process's registry, then the
    // session globals of the verified user.
    std::shared_ptr<IAppServer> HostLogin(const ServerConfig& config)
    {
        std::shared_ptr<IAppServer> session = SessionRegistry::Process().Connect(config);
        ResetSessionGlobals();
        gStCodiUsua = session->UserCode();
        gStPassUsua = config.password;
        gStCodiEmpr = S("1");
        gStTipoUsuario = session->UserType();
        Application().SetTag(1);
        return session;
    }

    RecordingMessageService messages;
    std::unique_ptr<test::TestDatabase> db;
    test::TestUser admin;
    test::ModuleLibrary module;
};

TEST_F(SessionReuse, TheModuleTakesTheSessionItsHostVerified)
{
    const std::shared_ptr<IAppServer> host = HostLogin(db->ConfigFor(admin));
    const qint64 before = LoginVerificationCount();
    TfrmFormaMaestro* form = module.Load(*db, admin);
    ASSERT_NE(form, nullptr) << messages.messages.join(u'\n').toStdString();
    EXPECT_EQ(LoginVerificationCount(), before) << "the password was verified again";
    EXPECT_EQ(form->DCOMCnction->SharedAppServer().get(), host.get());
    EXPECT_TRUE(form->dtsFrm->DataSet()->Active());
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();

    // Unloaded and loaded again in the same run: still the host's session.
    module.Unload();
    ASSERT_NE(module.Load(*db, admin), nullptr);
    EXPECT_EQ(LoginVerificationCount(), before);
}

TEST_F(SessionReuse, AnotherLoadIsVerifiedOnItsOwn)
{
    const std::shared_ptr<IAppServer> host = HostLogin(db->ConfigFor(admin));
    const test::TestUser clerk = db->MakeUser(S("OP"), {1});
    test::TestDatabase elsewhere(test::Backend::Sqlite);
    const test::TestUser otherAdmin = elsewhere.InstallDemo();
    struct Case {
        const char* what;
        QString database, user, password;
        const char* refusal;  // null: the window opens
    };
    const Case cases[] = {
        {"another user", db->SqliteFile(), clerk.code, clerk.password, nullptr},
        {"another database, same user", elsewhere.SqliteFile(), otherAdmin.code, otherAdmin.password, nullptr},
        {"the host's user with a wrong password", db->SqliteFile(), admin.code, admin.password + S("x"),
         "Usuario o contraseña incorrectos."},
        {"the host's password for another database", elsewhere.SqliteFile(), admin.code, admin.password,
         "Usuario o contraseña incorrectos."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.messages.clear();
        gStCodiUsua = c.user;
        const qint64 before = LoginVerificationCount();
        TfrmFormaMaestro* form = module.Load(c.database, c.user, c.password);
        EXPECT_EQ(LoginVerificationCount(), before + 1);
        if (c.refusal) {
            EXPECT_EQ(form, nullptr);
            EXPECT_TRUE(messages.messages.contains(S(c.refusal))) << messages.messages.join(u'\n').toStdString();
        } else {
            ASSERT_NE(form, nullptr) << messages.messages.join(u'\n').toStdString();
            EXPECT_NE(form->DCOMCnction->SharedAppServer().get(), host.get());
            EXPECT_EQ(form->DCOMCnction->AppServer()->UserCode(), c.user);
        }
        module.Unload();
    }
}

}  // namespace
