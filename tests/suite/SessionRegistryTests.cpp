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

class SessionsFixture : public zentra::test::BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function. Without this
        // check the lines below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        user = Db().MakeUser();
        config = Db().ConfigFor(user);
    }
    zentra::test::TestUser user;
    ServerConfig config;
};

class Sessions : public zentra::test::OnEngines<SessionsFixture> {};

TEST_P(Sessions, TheSameSessionIsVerifiedOnce)
{
    SessionRegistry registry;
    // The counter is not tied to a registry, so earlier tests may have raised it already. Only the
    // difference from this reading means anything.
    const qint64 before = LoginVerificationCount();
    const std::shared_ptr<IAppServer> first = registry.Connect(config);
    EXPECT_EQ(LoginVerificationCount(), before + 1);
    // The engine's name in lower case must still count as the same session, so the spelling of the
    // engine may not lead to a second verification.
    ServerConfig spelled = config;
    spelled.engine = config.engine.toLower();
    // The variable first keeps the server alive through the loop. The registry does not own it, so
    // without that pointer Connect would have to verify again and Find would return null.
    for (const ServerConfig& again : {config, spelled}) {
        EXPECT_EQ(registry.Connect(again), first);
        EXPECT_EQ(registry.Find(again), first);
    }
    EXPECT_EQ(LoginVerificationCount(), before + 1) << "handed out again, not verified again";
    EXPECT_EQ(first->UserCode(), user.code);
}

// Each value names the one way in which the wanted session departs from the host's. The first two
// lead to valid sessions of their own, the last two to refused logins.
enum class Other { User, Database, WrongPassword, NoPassword };

struct OtherSessionCase {
    const char* what;
    Other other;
    bool refused;
};
void PrintTo(const OtherSessionCase& c, std::ostream* os) { *os << c.what; }

const OtherSessionCase kOtherSessions[] = {
    {"another user", Other::User, false},
    {"another database", Other::Database, false},
    {"a wrong password", Other::WrongPassword, true},
    {"no password", Other::NoPassword, true},
};

class OtherSession : public zentra::test::OnEnginesWithCases<SessionsFixture, OtherSessionCase> {};

TEST_P(OtherSession, IsVerifiedOnItsOwn)
{
    const OtherSessionCase& c = TheCase();
    SessionRegistry registry;
    const std::shared_ptr<IAppServer> host = registry.Connect(config);
    const zentra::test::TestUser other = Db().MakeUser(S("OP"));
    // A second database on the same engine, with its own schema and user, so that its session can
    // really be opened and not just looked up.
    zentra::test::TestDatabase elsewhere(Engine());
    elsewhere.InstallSchema();
    const zentra::test::TestUser there = elsewhere.MakeUser();
    ServerConfig wanted = config;
    switch (c.other) {
    case Other::User: wanted = Db().ConfigFor(other); break;
    case Other::Database: wanted = elsewhere.ConfigFor(there); break;
    case Other::WrongPassword: wanted.password += S("x"); break;
    case Other::NoPassword: wanted.password.clear(); break;
    }
    // Find only looks up and returns null for a session that is not held. It runs before the
    // counter is read, so the count below covers Connect alone.
    EXPECT_EQ(registry.Find(wanted), nullptr);
    const qint64 before = LoginVerificationCount();
    // Both outcomes are checked in one place. A connection fails the test if the row says refused,
    // and an Error fails it if the row does not. With a wrong password, for example, Connect
    // throws, c.refused is true and the code must be Login.
    try {
        const std::shared_ptr<IAppServer> server = registry.Connect(wanted);
        EXPECT_FALSE(c.refused) << "connected";
        EXPECT_NE(server, host);
        EXPECT_EQ(server->UserCode(), wanted.user);
    } catch (const Error& e) {
        EXPECT_TRUE(c.refused) << e.Message().toStdString();
        EXPECT_EQ(e.Code(), ErrorCode::Login);
    }
    // A refused login counts as a verification as well, so the difference is one whichever way the
    // attempt ended.
    EXPECT_EQ(LoginVerificationCount(), before + 1);
    // The failed or foreign login must leave the existing entry alone. The variable host still
    // owns its server, so the same pointer has to come back.
    EXPECT_EQ(registry.Connect(config), host) << "the host's session is still the one verified";
}

INSTANTIATE_TEST_SUITE_P(Engines, OtherSession,
                         testing::Combine(zentra::test::AllBackends(), testing::ValuesIn(kOtherSessions)),
                         zentra::test::BackendCaseName<OtherSessionCase>);

TEST_P(Sessions, NoServerOutlivesWhoeverConnectedIt)
{
    SessionRegistry registry;
    // A weak pointer can tell whether the server still exists without keeping it alive itself.
    std::weak_ptr<IAppServer> watched;
    {
        // This is the only owner in the test, and it goes at the end of the inner block. The
        // checks after the block therefore see what the registry does on its own.
        const std::shared_ptr<IAppServer> host = registry.Connect(config);
        watched = host;
        EXPECT_EQ(registry.Fingerprints().size(), 1);
    }
    EXPECT_TRUE(watched.expired()) << "the registry kept the server alive";
    EXPECT_TRUE(registry.Fingerprints().isEmpty());
    EXPECT_EQ(registry.Find(config), nullptr);
    const qint64 before = LoginVerificationCount();
    // The returned pointer is dropped at once, since only the rise of the counter matters here.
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
    // The text is looked for in both forms in which it could have been stored: as UTF-8, and as
    // the raw UTF-16 of the QString, which takes two bytes for each unit.
    for (const QString& secret : {config.password, config.user, config.database}) {
        SCOPED_TRACE(secret.toStdString());
        EXPECT_FALSE(fingerprint.contains(secret.toUtf8()));
        EXPECT_FALSE(
            fingerprint.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)));
    }
    // Within one registry the fingerprint depends only on the configuration, so computing it again
    // must give the one kept by Connect. Lookups rely on this.
    EXPECT_EQ(registry.Fingerprint(config), fingerprint);
    EXPECT_NE(another.Fingerprint(config), fingerprint) << "each registry has its own key";
    ServerConfig differing = config;
    // Each round starts from a fresh copy, so exactly one field differs at a time and a field left
    // out of the hash is caught. The plus sign turns each lambda into a plain function pointer,
    // because the list needs a single element type.
    for (auto change :
         {+[](ServerConfig& c) { c.password += QLatin1Char('x'); },
          +[](ServerConfig& c) { c.user += QLatin1Char('X'); }, +[](ServerConfig& c) { c.port += 1; },
          +[](ServerConfig& c) { c.host = S("otro"); }, +[](ServerConfig& c) { c.database += QLatin1Char('2'); },
          +[](ServerConfig& c) { c.engine = S("POSTGRESQL"); },
          +[](ServerConfig& c) {
              c.moreHosts.append({S("respaldo"), 5432});
          }}) {
        differing = config;
        change(differing);
        EXPECT_NE(registry.Fingerprint(differing), fingerprint);
    }
    // A password that runs into the user is another session, not the same bytes.
    ServerConfig shifted = config;
    // One character moves from the password to the user. With user "OP" and password "abc" this
    // gives "OPa" and "bc", and both pairs join to "OPabc". The fingerprints can differ only if
    // the hash also takes in where each field ends.
    shifted.user = config.user + config.password.left(1);
    shifted.password = config.password.mid(1);
    EXPECT_NE(registry.Fingerprint(shifted), fingerprint);
    ServerConfig unknown = config;
    // An engine that is not known gives an empty fingerprint instead of a hash.
    unknown.engine = S("ORACLE");
    EXPECT_TRUE(registry.Fingerprint(unknown).isEmpty());
}

}  // namespace
