// The sessions verified in a process, on each engine: the very same session is verified once and
// handed out again; any other one verifies on its own; nothing of the password is kept, and no
// server outlives its owner.
#include "Error.h"
#include "SessionRegistry.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace zentra;
using zentra::test::Backend;

using zentra::test::S;
using zentra::test::Thrown;

namespace {

class Sessions : public zentra::test::BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        user = Db().MakeUser();
        config = Db().ConfigFor(user);
    }
    zentra::test::TestUser user;
    ServerConfig config;
};

TEST_P(Sessions, TheSameSessionIsVerifiedOnce)
{
    SessionRegistry registry;
    const qint64 before = LoginVerificationCount();
    const std::shared_ptr<IAppServer> first = registry.Connect(config);
    EXPECT_EQ(LoginVerificationCount(), before + 1);
    ServerConfig spelled = config;
    spelled.engine = config.engine.toLower();
    for (const ServerConfig& again : {config, spelled}) {
        EXPECT_EQ(registry.Connect(again), first);
        EXPECT_EQ(registry.Find(again), first);
    }
    EXPECT_EQ(LoginVerificationCount(), before + 1) << "handed out again, not verified again";
    EXPECT_EQ(first->UserCode(), user.code);
}

TEST_P(Sessions, AnyOtherSessionIsVerifiedOnItsOwn)
{
    SessionRegistry registry;
    const std::shared_ptr<IAppServer> host = registry.Connect(config);
    const zentra::test::TestUser other = Db().MakeUser(S("OP"));
    zentra::test::TestDatabase elsewhere(GetParam());
    elsewhere.InstallSchema();
    const zentra::test::TestUser there = elsewhere.MakeUser();
    struct Case {
        const char* what;
        ServerConfig config;
        bool refused;
    };
    ServerConfig wrongPassword = config;
    wrongPassword.password += S("x");
    ServerConfig noPassword = config;
    noPassword.password.clear();
    const Case cases[] = {
        {"another user", Db().ConfigFor(other), false},
        {"another database", elsewhere.ConfigFor(there), false},
        {"a wrong password", wrongPassword, true},
        {"no password", noPassword, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(registry.Find(c.config), nullptr);
        const qint64 before = LoginVerificationCount();
        try {
            const std::shared_ptr<IAppServer> server = registry.Connect(c.config);
            EXPECT_FALSE(c.refused) << "connected";
            EXPECT_NE(server, host);
            EXPECT_EQ(server->UserCode(), c.config.user);
        } catch (const Error& e) {
            EXPECT_TRUE(c.refused) << e.Message().toStdString();
            EXPECT_EQ(e.Code(), ErrorCode::Login);
        }
        EXPECT_EQ(LoginVerificationCount(), before + 1);
    }
    EXPECT_EQ(registry.Connect(config), host) << "the host's session is still the one verified";
}

TEST_P(Sessions, NoServerOutlivesWhoeverConnectedIt)
{
    SessionRegistry registry;
    std::weak_ptr<IAppServer> watched;
    {
        const std::shared_ptr<IAppServer> host = registry.Connect(config);
        watched = host;
        EXPECT_EQ(registry.Fingerprints().size(), 1);
    }
    EXPECT_TRUE(watched.expired()) << "the registry kept the server alive";
    EXPECT_TRUE(registry.Fingerprints().isEmpty());
    EXPECT_EQ(registry.Find(config), nullptr);
    const qint64 before = LoginVerificationCount();
    registry.Connect(config);
    EXPECT_EQ(LoginVerificationCount(), before + 1) << "verified again once the first was gone";
}

INSTANTIATE_TEST_SUITE_P(Engines, Sessions, zentra::test::AllBackends(), zentra::test::BackendParamName);

// What the registry keeps of a session is a keyed hash: never the password, nor anything that
// could be checked against a guessed password without this registry's own random key.
TEST(SessionRegistry, KeepsAKeyedFingerprintOnly)
{
    zentra::test::TestDatabase db(Backend::Sqlite);
    db.InstallSchema();
    const zentra::test::TestUser user = db.MakeUser();
    const ServerConfig config = db.ConfigFor(user);
    SessionRegistry registry, another;
    const std::shared_ptr<IAppServer> server = registry.Connect(config);
    const QList<QByteArray> kept = registry.Fingerprints();
    ASSERT_EQ(kept.size(), 1);
    const QByteArray& fingerprint = kept.first();
    EXPECT_EQ(fingerprint.size(), 32);
    for (const QString& secret : {config.password, config.user, config.database}) {
        SCOPED_TRACE(secret.toStdString());
        EXPECT_FALSE(fingerprint.contains(secret.toUtf8()));
        EXPECT_FALSE(fingerprint.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)));
    }
    EXPECT_EQ(registry.Fingerprint(config), fingerprint);
    EXPECT_NE(another.Fingerprint(config), fingerprint) << "each registry has its own key";
    ServerConfig differing = config;
    for (auto change : {+[](ServerConfig& c) { c.password += QLatin1Char('x'); }, +[](ServerConfig& c) { c.user += QLatin1Char('X'); },
                        +[](ServerConfig& c) { c.port += 1; }, +[](ServerConfig& c) { c.host = S("otro"); },
                        +[](ServerConfig& c) { c.database += QLatin1Char('2'); }, +[](ServerConfig& c) { c.engine = S("POSTGRESQL"); },
                        +[](ServerConfig& c) { c.moreHosts.append({S("respaldo"), 5432}); }}) {
        differing = config;
        change(differing);
        EXPECT_NE(registry.Fingerprint(differing), fingerprint);
    }
    // A password that runs into the user is another session, not the same bytes.
    ServerConfig shifted = config;
    shifted.user = config.user + config.password.left(1);
    shifted.password = config.password.mid(1);
    EXPECT_NE(registry.Fingerprint(shifted), fingerprint);
    ServerConfig unknown = config;
    unknown.engine = S("ORACLE");
    EXPECT_TRUE(registry.Fingerprint(unknown).isEmpty());
}

}  // namespace
