/*
 * Drives IAppServer::ApplyUpdate and EjecutarSQL on each engine the suites are instantiated with,
 * and reads the tables back to see what was really stored. The fixture opens two connections for
 * one test user: `server` does the work under test, while `other` reads the result or makes a
 * competing change first. A test turns a row it has read into a RowDelta holding the original
 * values, edits it with Change and applies it. When the row was read therefore decides the
 * outcome: originals that are out of date by then must end in a conflict.
 */
#include "ServerTestData.h"
#include "TestDatabase.h"
#include <functional>

namespace zentra::test {
namespace {

const char kAdvanceSql[] = "SELECT * FROM NM_ANTCE WHERE COD_EMPR = :E AND RMT_ANTI = :R";

class UpdateFixture : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before Db() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        user = Db().MakeUser();
        server = Db().Connect(user);
        other = Db().Connect(user);
        // This is the insert that InsertModifyDeleteReachTheTable checks; the other tests use the
        // row as their starting point.
        server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 7));
    }
    ResultSet Advance(IAppServer& s, int rmt = 7) { return Select(s, S(kAdvanceSql), {1, rmt}); }
    // Reads through `server` at the moment of the call, so the originals are only as fresh as that
    // call. Row 0 must exist: the advance may not have been deleted yet.
    RowDelta Stored(UpdateKind kind) { return DeltaFromRow(kind, S("NM_ANTCE"), Advance(*server), 0, AdvanceKeys()); }

    TestUser user;
    // Declared after `user`, so both connections are destroyed before the user they were opened
    // for.
    std::unique_ptr<IAppServer> server, other;
};

class ApplyUpdate : public OnEngines<UpdateFixture> {};

TEST_P(ApplyUpdate, InsertModifyDeleteReachTheTable)
{
    // Reading through the second connection shows that the write is visible outside the one that
    // made it.
    const ResultSet inserted = Advance(*other);
    ASSERT_EQ(inserted.rows.size(), 1);
    EXPECT_EQ(inserted.rows[0][Column(inserted, S("NRO_CONT"))].toString(), S("2022-014"));

    RowDelta edit = Stored(UpdateKind::Modify);
    Change(edit, S("VAL_ANTI"), 1000000.0);
    // An invalid QVariant stands for NULL, and the read below must give an invalid value again,
    // not an empty text.
    Change(edit, S("OBS_ERVA"), QVariant());
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), edit), 1);
    const ResultSet modified = Advance(*other);
    EXPECT_EQ(modified.rows[0][Column(modified, S("VAL_ANTI"))].toDouble(), 1000000.0);
    EXPECT_FALSE(modified.rows[0][Column(modified, S("OBS_ERVA"))].isValid());

    // Stored is called afresh because the edit above changed the row; the delete needs 1000000 as
    // its original VAL_ANTI.
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), Stored(UpdateKind::Delete)), 1);
    EXPECT_TRUE(Advance(*other).rows.isEmpty());
}

TEST_P(ApplyUpdate, UnchangedRowWithAwkwardOriginalsSaves)
{
    // Originals hold 0.1 + 0.2 (as the engine itself computes it), a date with milliseconds, NULLs
    // and trailing blanks.
    Select(*server, S("UPDATE NM_ANTCE SET VAL_ANTI = 0.1 + 0.2, TOT_ANTI = 1.0 / 3.0"));
    // Nothing was changed, yet one row must be reported. As a double, 0.1 + 0.2 is
    // 0.30000000000000004; an original that lost its last digits on the way could fail to match
    // its own row and pass for another user's change.
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), Stored(UpdateKind::Modify)), 1);
    RowDelta edit = Stored(UpdateKind::Modify);
    Change(edit, S("PAG_MENS"), S("S"));
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), edit), 1);
    EXPECT_EQ(Scalar(*other, S("SELECT PAG_MENS FROM NM_ANTCE WHERE RMT_ANTI = 7")).toString(), S("S"));
}

struct ConflictCase {
    const char* name;
    UpdateKind kind;
    // Neither 2.5 nor 3.5 equals the 5.0 in `mine`, so the final read tells whose value survived.
    // Both are exact in binary, which lets the doubles be compared with EXPECT_EQ.
    double theirValue;
};
void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }

const ConflictCase kConflicts[] = {{"Modify", UpdateKind::Modify, 2.5}, {"Delete", UpdateKind::Delete, 3.5}};

class ChangedByAnotherUser : public OnEnginesWithCases<UpdateFixture, ConflictCase> {};

TEST_P(ChangedByAnotherUser, IsAConflictAndStaysAsTheyLeftIt)
{
    const ConflictCase& c = TheCase();
    // Has to be read before `theirs` is applied; read later, it would hold the new value as its
    // original and there would be no conflict.
    RowDelta mine = Stored(c.kind);
    Change(mine, S("VAL_ANTI"), 5.0);

    RowDelta theirs = DeltaFromRow(UpdateKind::Modify, S("NM_ANTCE"), Advance(*other), 0, AdvanceKeys());
    Change(theirs, S("VAL_ANTI"), c.theirValue);
    ASSERT_EQ(other->ApplyUpdate(S("DtsPNmAntce"), theirs), 1);

    const Error e = Thrown([&] { server->ApplyUpdate(S("DtsPNmAntce"), mine); });
    EXPECT_EQ(e.Code(), ErrorCode::Conflict);
    EXPECT_EQ(e.Message(), S("El registro fue modificado o eliminado por otro usuario. Vuelva a consultar "
                             "los datos."));
    EXPECT_EQ(Scalar(*other, S("SELECT VAL_ANTI FROM NM_ANTCE WHERE RMT_ANTI = 7")).toDouble(), c.theirValue);
}

INSTANTIATE_TEST_SUITE_P(Engines, ChangedByAnotherUser, testing::Combine(AllBackends(), testing::ValuesIn(kConflicts)),
                         BackendCaseName<ConflictCase>);

TEST_P(ApplyUpdate, RowRemovedByAnotherUserIsAConflict)
{
    // Taken while the row still exists. The late modify must neither succeed nor bring the deleted
    // row back.
    const RowDelta mine = Stored(UpdateKind::Modify);
    ASSERT_EQ(other->ApplyUpdate(S("DtsPNmAntce"), Stored(UpdateKind::Delete)), 1);
    EXPECT_EQ(Thrown([&] { server->ApplyUpdate(S("DtsPNmAntce"), mine); }).Code(), ErrorCode::Conflict);
    EXPECT_TRUE(Advance(*other).rows.isEmpty());
}

enum class Taking { Insert, Update, ExecutedInsert, ExecutedUpdate };

struct TakenKeyCase {
    const char* what;
    Taking how;
};
void PrintTo(const TakenKeyCase& c, std::ostream* os) { *os << c.what; }

const TakenKeyCase kTakenKeys[] = {
    {"insert of a stored key", Taking::Insert},
    {"update onto a stored key", Taking::Update},
    {"EjecutarSQL insert", Taking::ExecutedInsert},
    {"EjecutarSQL update", Taking::ExecutedUpdate},
};

class TakenKey : public OnEnginesWithCases<UpdateFixture, TakenKeyCase> {};

TEST_P(TakenKey, IsToldInOurWordsNotTheEngines)
{
    // The second row gives the update cases something to move: number 8 onto the taken 7. It must
    // also outlive each refusal, as the last check shows.
    ASSERT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 8)), 1);
    const QString expected = S("Ya existe un registro con esa clave; no se guardó el cambio.");
    // EjecutarSQL reports a refusal through `error` and still returns 1, whereas ApplyUpdate
    // throws. The two lambdas reduce both ways to one text to compare.
    auto execute = [&](const char* text) {
        QVariant sql = QVariantList{S(text)}, rows;
        QString error;
        EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(1));
        return error;
    };
    auto applied = [&](const RowDelta& delta) {
        const Error e = Thrown([&] { server->ApplyUpdate(S("DtsPNmAntce"), delta); });
        EXPECT_EQ(e.Code(), ErrorCode::DuplicateKey);
        return e.Message();
    };
    QString refusal;
    switch (TheCase().how) {
    case Taking::Insert: refusal = applied(NewAdvance(1, 7)); break;
    case Taking::Update: {
        RowDelta d = DeltaFromRow(UpdateKind::Modify, S("NM_ANTCE"), Advance(*server, 8), 0, AdvanceKeys());
        // Only the new value becomes 7; the original stays 8, so the stored row 8 is found and
        // then collides with row 7.
        Change(d, S("RMT_ANTI"), 7);
        refusal = applied(d);
        break;
    }
    case Taking::ExecutedInsert:
        // The CR LF breaks must reach the engine harmlessly: a syntax error would produce another
        // message than the duplicate key one.
        refusal = execute("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI)\r\nVALUES (1, 7)\r\n");
        break;
    case Taking::ExecutedUpdate:
        refusal = execute("UPDATE NM_ANTCE\r\nSET RMT_ANTI = 7\r\nWHERE RMT_ANTI = 8\r\n");
        break;
    }
    EXPECT_EQ(refusal.toStdString(), expected.toStdString());
    EXPECT_EQ(Advance(*other, 7).rows.size(), 1);
    EXPECT_EQ(Advance(*other, 8).rows.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, TakenKey, testing::Combine(AllBackends(), testing::ValuesIn(kTakenKeys)),
                         BackendCaseName<TakenKeyCase>);

TEST_P(ApplyUpdate, KeylessLinesTouchOneOfTwoEqualRows)
{
    const char* insert = "INSERT INTO NM_DANTC (ACT_USUA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) "
                         "VALUES ('ADMIN', 1, 7, 120, 0, 500000)";
    Select(*server, S(insert));
    Select(*server, S(insert));
    const char* lines = "SELECT * FROM NM_DANTC WHERE COD_EMPR = :E AND RMT_ANTI = :R ORDER BY VAL_CONC";
    const ResultSet rs = Select(*server, S(lines), {1, 7});
    ASSERT_EQ(rs.rows.size(), 2);

    // The empty key list leaves nothing to tell the two equal rows apart, yet exactly one may
    // change. From 500000 and 500000 the table must go to 250000 and 500000, in that order because
    // the query sorts by VAL_CONC.
    RowDelta edit = DeltaFromRow(UpdateKind::Modify, S("NM_DANTC"), rs, 0, {});
    Change(edit, S("VAL_CONC"), 250000.0);
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmDAntc"), edit), 1);
    const ResultSet after = Select(*other, S(lines), {1, 7});
    ASSERT_EQ(after.rows.size(), 2);
    EXPECT_EQ(after.rows[0][Column(after, S("VAL_CONC"))].toDouble(), 250000.0);
    EXPECT_EQ(after.rows[1][Column(after, S("VAL_CONC"))].toDouble(), 500000.0);

    // Row 1 of `after` is the one still at 500000.
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmDAntc"), DeltaFromRow(UpdateKind::Delete, S("NM_DANTC"), after, 1, {})), 1);
    EXPECT_EQ(Select(*other, S(lines), {1, 7}).rows.size(), 1);
}

struct ProviderCase {
    const char* what;
    const char* provider;
    const char* table;
    const char* column;  // renamed first field, or null
};
void PrintTo(const ProviderCase& c, std::ostream* os) { *os << c.what; }

const ProviderCase kProviderRefusals[] = {
    {"provider without a main table", "DtsPTemporal", "NM_ANTCE", nullptr},
    {"another table than the provider's", "DtsPNmAntce", "NM_DANTC", nullptr},
    {"table name that is not an identifier", "DtsPNmAntce", "NM_ANTCE; DELETE FROM NM_ANTCE", nullptr},
    {"column name that is not an identifier", "DtsPNmAntce", "NM_ANTCE", "VAL_ANTI = 0 --"},
};

class ProviderWrites : public OnEnginesWithCases<UpdateFixture, ProviderCase> {};

TEST_P(ProviderWrites, RefusesWhatTheProviderDoesNotWrite)
{
    const ProviderCase& c = TheCase();
    // The delta would be a valid delete as it stands, so what the case replaces is the only reason
    // for a refusal.
    RowDelta d = Stored(UpdateKind::Delete);
    d.table = S(c.table);
    if (c.column) d.fields[0].name = S(c.column);
    EXPECT_EQ(Thrown([&] { server->ApplyUpdate(S(c.provider), d); }).Code(), ErrorCode::General);
    // The row is still there, so the SQL placed in a table or column name was not run.
    EXPECT_EQ(Advance(*other).rows.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProviderWrites, testing::Combine(AllBackends(), testing::ValuesIn(kProviderRefusals)),
                         BackendCaseName<ProviderCase>);

TEST_P(ApplyUpdate, TableNameIgnoresCase)
{
    // The counterpart to the refusals above: a name differing only in case is still the provider's
    // own table.
    RowDelta d = Stored(UpdateKind::Delete);
    d.table = S("nm_antce");
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), d), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ApplyUpdate, AllBackends(), BackendParamName);

}  // namespace
}  // namespace zentra::test
