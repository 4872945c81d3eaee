// What a save holds until its transaction ends, asked of the server by intent: the contract being
// saved for, and a company's numbering without a counter. Another save that asks for the same waits
// until the first ends (here: is told busy once the session's short limit runs out), on either
// engine; what else waits is the engine's way (SQLite lets one writer at a time, PostgreSQL only
// the one that asks for the same). Outside a transaction nothing is held.
#include "ServerMessages.h"
#include "ServerOptions.h"
#include "ServerTestData.h"
#include "TestDatabase.h"
#include <functional>
#include <optional>

namespace zentra::test {
namespace {

// Short waits for the sessions a test opens, given back at its end.
class ShortWaits {
public:
    ShortWaits() : m_busy(SqliteBusyTimeoutMs()), m_lock(PgLockTimeoutMs())
    {
        SetSqliteBusyTimeoutMs(200);
        SetPgLockTimeoutMs(200);
    }
    ~ShortWaits()
    {
        SetSqliteBusyTimeoutMs(m_busy);
        SetPgLockTimeoutMs(m_lock);
    }

private:
    int m_busy, m_lock;
};

using Hold = std::function<void(IAppServer&)>;

Hold Contract(int company, double employee, const char* contract)
{
    return [=](IAppServer& s) { s.LockContractForSave(company, employee, S(contract)); };
}
Hold Numbering(int company)
{
    return [=](IAppServer& s) { s.SerializeNumbering(company); };
}

// A save that holds `hold` and writes one concept line: the error it ended with, or none.
std::optional<Error> Save(IAppServer& server, const Hold& hold)
{
    try {
        server.BeginTransaction();
        hold(server);
        QVariant sql = QVariantList{S("INSERT INTO NM_DANTC (COD_EMPR, RMT_ANTI, COD_CONC) VALUES (1, 99, 120)")}, rows;
        QString error;
        if (server.EjecutarSQL(sql, rows, error) == QVariant(1)) throw Error(error);
        server.CommitTransaction();
    } catch (const Error& e) {
        server.RollbackTransaction();
        return e;
    }
    return std::nullopt;
}

class SaveHoldsFixture : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        user = Db().MakeUser(S("OP"), {1, 2});
        Db().Admin()->RunScript(
            S("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (1, 1001, 'C-1', 1);\n"
              "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (1, 1002, 'K-1', 1);\n"));
    }
    int Lines() { return Db().Admin()->Query(S("SELECT COUNT(*) FROM NM_DANTC")).rows.value(0).value(0).toInt(); }
    TestUser user;
};

class SaveHolds : public OnEngines<SaveHoldsFixture> {};

struct HoldCase {
    const char* what;
    Hold first;
    bool firstInTransaction;
    Hold second;
    bool waitsOnSqlite, waitsOnPostgres;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.what; }

const HoldCase kHolds[] = {
    {"the same contract", Contract(1, 1001, "C-1"), true, Contract(1, 1001, "C-1"), true, true},
    {"another contract", Contract(1, 1001, "C-1"), true, Contract(1, 1002, "K-1"), true, false},
    {"the same company's numbering", Numbering(1), true, Numbering(1), true, true},
    {"another company's numbering", Numbering(1), true, Numbering(2), true, false},
    {"a contract and a numbering", Contract(1, 1001, "C-1"), true, Numbering(1), true, false},
    {"the contract asked outside a transaction", Contract(1, 1001, "C-1"), false, Contract(1, 1001, "C-1"), false,
     false},
    {"the numbering asked outside a transaction", Numbering(1), false, Numbering(1), false, false},
};

class HeldBySaves : public OnEnginesWithCases<SaveHoldsFixture, HoldCase> {};

TEST_P(HeldBySaves, AnotherSaveWaitsForWhatTheFirstHoldsUntilItEnds)
{
    const HoldCase& c = TheCase();
    const bool waits = Engine() == Backend::Sqlite ? c.waitsOnSqlite : c.waitsOnPostgres;
    const ShortWaits shortWaits;
    Db().Admin()->Execute(S("DELETE FROM NM_DANTC"));
    auto first = Db().Connect(user);
    auto second = Db().Connect(user);
    if (c.firstInTransaction) first->BeginTransaction();
    c.first(*first);

    const std::optional<Error> refused = Save(*second, c.second);
    if (waits) {
        ASSERT_TRUE(refused.has_value()) << "the second save went through while the first held the same";
        EXPECT_EQ(refused->Code(), ErrorCode::Busy);
        EXPECT_EQ(refused->Message(), msg::Busy());
    } else {
        EXPECT_FALSE(refused.has_value()) << refused->Message().toStdString();
    }
    EXPECT_FALSE(second->InTransaction());
    EXPECT_EQ(Lines(), waits ? 0 : 1) << "a save told busy keeps nothing";

    if (c.firstInTransaction) first->CommitTransaction();
    if (waits) {
        const std::optional<Error> again = Save(*second, c.second);
        EXPECT_FALSE(again.has_value()) << "once the first ended: " << again->Message().toStdString();
        EXPECT_EQ(Lines(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, HeldBySaves, testing::Combine(AllBackends(), testing::ValuesIn(kHolds)),
                         BackendCaseName<HoldCase>);

TEST_P(SaveHolds, EachHoldIsOneRequestOnEitherEngine)
{
    auto server = Db().Connect(user);
    const qint64 before = server->RequestCount();
    server->BeginTransaction();
    server->LockContractForSave(1, 1001, S("C-1"));
    server->SerializeNumbering(1);
    server->CommitTransaction();
    EXPECT_EQ(server->RequestCount() - before, 4);
}

INSTANTIATE_TEST_SUITE_P(Engines, SaveHolds, AllBackends(), BackendParamName);

}  // namespace
}  // namespace zentra::test
