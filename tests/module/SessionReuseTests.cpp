// One start verifies a password once: the module, loaded with the session its host verified in
// the same process, takes that verified server instead of checking the password again; a load
// with another user, password or database is verified on its own, and a wrong password refused.
#include "Application.h"
#include "Globals.h"
#include "MessageService.h"
#include "ModuleHostTest.h"
#include "SessionRegistry.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace zentra;

using zentra::test::S;
using zentra::test::Thrown;

namespace {

class SessionReuse : public test::ModuleHostTest {
protected:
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
};

TEST_F(SessionReuse, TheModuleTakesTheSessionItsHostVerified)
{
    const std::shared_ptr<IAppServer> host = HostLogin(db->ConfigFor(user));
    const qint64 before = LoginVerificationCount();
    TfrmFormaMaestro* form = module.Load(*db, user);
    ASSERT_NE(form, nullptr) << messages.messages.join(u'\n').toStdString();
    EXPECT_EQ(LoginVerificationCount(), before) << "the password was verified again";
    EXPECT_EQ(form->DCOMCnction->SharedAppServer().get(), host.get());
    EXPECT_TRUE(form->dtsFrm->DataSet()->Active());
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();

    // Unloaded and loaded again in the same run: still the host's session.
    module.Unload();
    ASSERT_NE(module.Load(*db, user), nullptr);
    EXPECT_EQ(LoginVerificationCount(), before);
}

enum class Other { User, Database, WrongPassword, HostsPasswordElsewhere };

struct OtherLoadCase {
    const char* what;
    Other other;
    const char* refusal;  // null: the window opens
};
void PrintTo(const OtherLoadCase& c, std::ostream* os) { *os << c.what; }

const OtherLoadCase kOtherLoads[] = {
    {"another user", Other::User, nullptr},
    {"another database, same user", Other::Database, nullptr},
    {"the host's user with a wrong password", Other::WrongPassword, "Usuario o contraseña incorrectos."},
    {"the host's password for another database", Other::HostsPasswordElsewhere, "Usuario o contraseña incorrectos."},
};

class OtherLoad : public SessionReuse, public testing::WithParamInterface<OtherLoadCase> {};

TEST_P(OtherLoad, IsVerifiedOnItsOwn)
{
    const OtherLoadCase& c = GetParam();
    const std::shared_ptr<IAppServer> host = HostLogin(db->ConfigFor(user));
    const test::TestUser clerk = db->MakeUser(S("OP"), {1});
    test::TestDatabase elsewhere(test::Backend::Sqlite);
    const test::TestUser otherAdmin = elsewhere.InstallDemo();
    QString database = db->SqliteFile(), code = user.code, password = user.password;
    switch (c.other) {
    case Other::User:
        code = clerk.code;
        password = clerk.password;
        break;
    case Other::Database:
        database = elsewhere.SqliteFile();
        code = otherAdmin.code;
        password = otherAdmin.password;
        break;
    case Other::WrongPassword: password += S("x"); break;
    case Other::HostsPasswordElsewhere: database = elsewhere.SqliteFile(); break;
    }
    messages.messages.clear();
    gStCodiUsua = code;
    const qint64 before = LoginVerificationCount();
    TfrmFormaMaestro* form = module.Load(database, code, password);
    EXPECT_EQ(LoginVerificationCount(), before + 1);
    if (c.refusal) {
        EXPECT_EQ(form, nullptr);
        EXPECT_TRUE(messages.messages.contains(S(c.refusal))) << messages.messages.join(u'\n').toStdString();
    } else {
        ASSERT_NE(form, nullptr) << messages.messages.join(u'\n').toStdString();
        EXPECT_NE(form->DCOMCnction->SharedAppServer().get(), host.get());
        EXPECT_EQ(form->DCOMCnction->AppServer()->UserCode(), code);
    }
    module.Unload();
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherLoad, testing::ValuesIn(kOtherLoads), test::CaseParamName<OtherLoadCase>);

}  // namespace
