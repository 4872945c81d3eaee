// The client dataset against a real database on each engine: states and events, field rules,
// durable posts with update-where-all, and one transaction per save.
#include "DataSetFixture.h"
#include "DtmGnLibre.h"
#include "Error.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <QDateTime>
#include <functional>

using namespace zentra;
using zentra::test::Backend;
using zentra::test::Thrown;

namespace zt {
namespace {

// Builds a new DataSetFixture before each test, so no rows carry over between tests. Engine() is
// left open here and is supplied by the engine wrappers that the suites below derive from.
class DataSetFixtureTest : public testing::Test {
protected:
    virtual zentra::test::Backend Engine() const = 0;
    void SetUp() override
    {
        // Checked before the fixture is built, because its constructor already installs the schema
        // on that engine.
        ZENTRA_REQUIRE_BACKEND(Engine());
        fx = std::make_unique<DataSetFixture>(Engine());
    }
    std::unique_ptr<DataSetFixture> fx;
};

class DataSetTest : public zentra::test::OnEngines<DataSetFixtureTest> {};

// Records the events of a dataset as names, in order.
struct EventLog {
    QStringList events;
    // Assigning replaces whatever handler the dataset had, and only what happens after this call
    // is recorded. Attach it once the dataset stands in its starting state, or the steps that led
    // there end up in the log too.
    void Attach(SClientDataSet* ds)
    {
        // Makes one handler for each event name. The names are string literals, so keeping the
        // bare pointer in the handler is fine.
        auto rec = [this](const char* name) {
            return [this, name](SClientDataSet*) { events << QString::fromLatin1(name); };
        };
        ds->BeforeOpen = rec("BeforeOpen");
        ds->AfterOpen = rec("AfterOpen");
        ds->BeforeClose = rec("BeforeClose");
        ds->AfterClose = rec("AfterClose");
        ds->BeforeInsert = rec("BeforeInsert");
        ds->OnNewRecord = rec("OnNewRecord");
        ds->AfterInsert = rec("AfterInsert");
        ds->BeforeEdit = rec("BeforeEdit");
        ds->AfterEdit = rec("AfterEdit");
        ds->BeforePost = rec("BeforePost");
        ds->AfterPost = rec("AfterPost");
        ds->BeforeCancel = rec("BeforeCancel");
        ds->AfterCancel = rec("AfterCancel");
        ds->BeforeDelete = rec("BeforeDelete");
        ds->AfterDelete = rec("AfterDelete");
        ds->BeforeScroll = rec("BeforeScroll");
        ds->AfterScroll = rec("AfterScroll");
        ds->OnCalcFields = rec("OnCalcFields");
    }
};

// Leaves the dataset in Insert with the record not yet posted; the caller posts it. COD_EMPR is
// fixed at 1, so `rmt` alone decides whether the key collides with a stored row.
void NewAdvance(SClientDataSet* ds, int rmt, double value)
{
    ds->Append();
    ds->FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(1);
    ds->FieldByName(QStringLiteral("RMT_ANTI"))->SetAsInteger(rmt);
    ds->FieldByName(QStringLiteral("VAL_ANTI"))->SetAsFloat(value);
}

// One row of the event table: `prepare` brings a new dataset to the starting state, `act` makes
// the single call under test, and `expected` is the complete list of events in order, so an extra
// event fails as well as a missing one.
struct Transition {
    const char* name;
    std::function<void(SClientDataSet*)> prepare;  // runs before the log starts
    std::function<void(SClientDataSet*)> act;
    std::vector<const char*> expected;
    DataSetState stateAfter;
};

// The transitions share one database, so the order of the table matters. It starts with advances 1
// and 2, "post insert" stores number 3, and "delete" removes the first, which leaves two rows:
// enough for "next" to have somewhere to go. A new transition that stores or deletes rows must
// keep that true for those after it.
TEST_P(DataSetTest, EventOrderOfEveryTransition)
{
    fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, 1, 10)"));
    fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, 2, 20)"));
    const auto open = [](SClientDataSet* ds) { ds->Open(); };
    const auto none = [](SClientDataSet*) {};
    const std::vector<Transition> table = {
        {"open", none, open, {"BeforeOpen", "OnCalcFields", "AfterOpen", "AfterScroll"}, DataSetState::Browse},
        {"close", open, [](SClientDataSet* ds) { ds->Close(); }, {"BeforeClose", "AfterClose"}, DataSetState::Inactive},
        {"insert",
         open,
         [](SClientDataSet* ds) { ds->Insert(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "OnCalcFields", "AfterInsert", "AfterScroll"},
         DataSetState::Insert},
        {"edit",
         open,
         [](SClientDataSet* ds) { ds->Edit(); },
         {"BeforeEdit", "OnCalcFields", "AfterEdit"},
         DataSetState::Edit},
        {"post insert",
         [](SClientDataSet* ds) {
             ds->Open();
             NewAdvance(ds, 3, 30);
         },
         [](SClientDataSet* ds) { ds->Post(); },
         {"BeforePost", "AfterPost"},
         DataSetState::Browse},
        {"post edit",
         [](SClientDataSet* ds) {
             ds->Open();
             ds->Edit();
             ds->FieldByName(QStringLiteral("VAL_ANTI"))->SetAsFloat(11);
         },
         [](SClientDataSet* ds) { ds->Post(); },
         {"BeforePost", "AfterPost"},
         DataSetState::Browse},
        {"cancel insert",
         [](SClientDataSet* ds) {
             ds->Open();
             ds->Insert();
         },
         [](SClientDataSet* ds) { ds->Cancel(); },
         {"BeforeCancel", "OnCalcFields", "AfterCancel", "AfterScroll"},
         DataSetState::Browse},
        {"cancel edit",
         [](SClientDataSet* ds) {
             ds->Open();
             ds->Edit();
         },
         [](SClientDataSet* ds) { ds->Cancel(); },
         {"BeforeCancel", "OnCalcFields", "AfterCancel"},
         DataSetState::Browse},
        {"delete",
         open,
         [](SClientDataSet* ds) { ds->Delete(); },
         {"BeforeDelete", "BeforeScroll", "OnCalcFields", "AfterDelete", "AfterScroll"},
         DataSetState::Browse},
        {"next",
         open,
         [](SClientDataSet* ds) { ds->Next(); },
         {"BeforeScroll", "OnCalcFields", "AfterScroll"},
         DataSetState::Browse},
        {"next at the end",
         [](SClientDataSet* ds) {
             // With no row to move to, not even BeforeScroll fires. "first" below differs: it
             // fires the scroll events although a dataset just opened is already on its first row.
             ds->Open();
             ds->Last();
         },
         [](SClientDataSet* ds) { ds->Next(); },
         {},
         DataSetState::Browse},
        {"first",
         open,
         [](SClientDataSet* ds) { ds->First(); },
         {"BeforeScroll", "OnCalcFields", "AfterScroll"},
         DataSetState::Browse},
    };
    for (const Transition& t : table) {
        SCOPED_TRACE(t.name);
        // A new dataset for each transition, so handlers and state do not carry over; stored rows
        // do.
        auto ds = fx->Advances(&fx->connection);
        EventLog log;
        t.prepare(ds.get());
        log.Attach(ds.get());
        t.act(ds.get());
        QStringList expected;
        for (const char* e : t.expected) expected << QString::fromLatin1(e);
        EXPECT_EQ(log.events, expected);
        EXPECT_EQ(ds->State(), t.stateAfter);
        // Leaves a pending insert or edit behind. It comes after both checks because Cancel fires
        // events of its own, which would otherwise be added to the log.
        if (ds->State() != DataSetState::Browse) ds->Cancel();
    }
}

// The handler assigns a field and then throws, so the test can tell a buffer that was kept from
// one that was reset: both the 700 entered before the post and the text assigned inside the
// handler must still be there, with no row stored.
TEST_P(DataSetTest, BeforeEventThrowKeepsStateAndBufferAndSendsNothing)
{
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    NewAdvance(ds.get(), 7, 700);
    ds->BeforePost = [](SClientDataSet* d) {
        d->FieldByName(QStringLiteral("OBS_ERVA"))->SetAsString(QStringLiteral("ASSIGNED"));
        throw Error(QStringLiteral("refused"));
    };
    EXPECT_THROW(ds->Post(), Error);
    EXPECT_EQ(ds->State(), DataSetState::Insert);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("VAL_ANTI"))->AsFloat(), 700.0);
    // OBS_ERVA is fixed text of width 100; trimming keeps blank padding out of the comparison.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("OBS_ERVA"))->AsString().trimmed(), QStringLiteral("ASSIGNED"));
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE")), 0);

    // Refused edit and refused new record leave the dataset where it was.
    ds->BeforePost = nullptr;
    // Posts the very buffer that the refused attempt left behind, which gives the stored record 7
    // that the remaining checks stand on.
    ds->Post();
    ds->BeforeEdit = [](SClientDataSet*) { throw Error(QStringLiteral("no edit")); };
    EXPECT_THROW(ds->Edit(), Error);
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    // OnNewRecord fires after BeforeInsert and BeforeScroll, when the insert is already under way.
    // A throw here therefore has to undo the started record: state, row count and current record
    // must all be as before.
    ds->OnNewRecord = [](SClientDataSet*) { throw Error(QStringLiteral("no insert")); };
    const int before = ds->RecordCount();
    EXPECT_THROW(ds->Insert(), Error);
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(ds->RecordCount(), before);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("RMT_ANTI"))->AsInteger(), 7);
}

TEST_P(DataSetTest, PostIsDurableAndVisibleFromASecondConnection)
{
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    NewAdvance(ds.get(), 5, 1234.5);
    // The 250 milliseconds are there to show that the fraction of a second survives the round
    // trip.
    ds->FieldByName(QStringLiteral("FEC_LIQU"))->SetAsDateTime(QDateTime(QDate(2026, 12, 22), QTime(8, 30, 15, 250)));
    ds->Post();
    // Reads through the other connection with nothing called after Post, so the row is found only
    // if Post itself committed it.
    auto seen = fx->Advances(&fx->other);
    seen->Open();
    ASSERT_EQ(seen->RecordCount(), 1);
    EXPECT_EQ(seen->FieldByName(QStringLiteral("VAL_ANTI"))->AsFloat(), 1234.5);
    EXPECT_EQ(seen->FieldByName(QStringLiteral("FEC_LIQU"))->AsDateTime(),
              QDateTime(QDate(2026, 12, 22), QTime(8, 30, 15, 250)));
    // Fixed-width text is stored blank-padded, so both engines hold the same thing.
    EXPECT_EQ(seen->FieldByName(QStringLiteral("TIP_ANTI"))->Value(), QVariant());
}

// An update looks for its row by the values originally read. Here 10 was read, the other session
// stores 11, and a WHERE that still asks for 10 finds no row, which is reported as Conflict. The
// edit stays open with the user's 99, and the 11 stays stored.
TEST_P(DataSetTest, UpdateWhereAllDetectsAChangeByAnotherUserAndKeepsTheUsersValues)
{
    fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, 1, 10)"));
    auto mine = fx->Advances(&fx->connection);
    mine->Open();
    mine->Edit();
    mine->FieldByName(QStringLiteral("VAL_ANTI"))->SetAsFloat(99);
    // Has to fall between Open, which reads the original 10, and Post, which compares with it.
    fx->Exec(QStringLiteral("UPDATE NM_ANTCE SET VAL_ANTI = 11 WHERE RMT_ANTI = 1"));
    try {
        mine->Post();
        // FAIL records the failure and returns from the test; it does not throw, so the catch
        // below cannot hide it.
        FAIL() << "a conflicting update was saved";
    } catch (const Error& e) {
        EXPECT_EQ(e.Code(), ErrorCode::Conflict);
    }
    EXPECT_EQ(mine->State(), DataSetState::Edit);
    EXPECT_EQ(mine->FieldByName(QStringLiteral("VAL_ANTI"))->AsFloat(), 99.0);
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("VAL_ANTI = 11")), 1);
}

// The opposite of the conflict test: nobody else touches the row, so the original values must find
// it again. A value altered on its way to the client and back would match nothing and look like
// another user's change. The amount 0.30000000000000004, for instance, would become 0.3 if it were
// sent with fifteen digits.
TEST_P(DataSetTest, UnchangedOriginalsOfEveryKindMatchTheirRow)
{
    // Floats that are not exact in decimal, a date with milliseconds, NULLs and trailing blanks.
    fx->Exec(
        QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI, TOT_ANTI, FEC_LIQU, OBS_ERVA, NRO_CONT) "
                       "VALUES (1, 1, 0.30000000000000004, NULL, '2026-01-31 23:59:58.123', 'ABC   ', 'K-1 ')"));
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    ds->Edit();
    // Changes a column the INSERT left out, so every value given there goes back as an unchanged
    // original.
    ds->FieldByName(QStringLiteral("CES_CONS"))->SetAsFloat(5);
    ASSERT_NO_THROW(ds->Post());
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("CES_CONS = 5")), 1);
    // Saving without any change still checks the row.
    ds->Edit();
    ASSERT_NO_THROW(ds->Post());
}

// Posting the lines inside the advance's BeforePost must not commit them on their own. The first
// post throws after the lines were posted, and both tables stay empty; the second runs the same
// handler to its end, and both rows are stored.
TEST_P(DataSetTest, NestedPostJoinsTheOuterSaveAndRollsBackWithIt)
{
    auto adv = fx->Advances(&fx->connection);
    auto lines = fx->Lines(&fx->connection);
    adv->Open();
    lines->SQL().Clear();
    lines->SQL().Add(QStringLiteral("SELECT * FROM NM_DANTC WHERE COD_EMPR = :CODEMPR AND RMT_ANTI = :rmtanti"));
    // The values 1 and 9 fill the two parameters in order and are the same key that the handler
    // gives the line and NewAdvance gives the advance.
    DtmGnLibre.ReConsultar(lines.get(), {1, 9}, 1);
    // Captured by reference, so changing it later switches the handler already attached to its
    // succeeding path.
    bool failAfterLines = true;
    adv->BeforePost = [&](SClientDataSet*) {
        lines->Append();
        lines->FieldByName(QStringLiteral("COD_EMPR"))->SetValue(1);
        lines->FieldByName(QStringLiteral("RMT_ANTI"))->SetValue(9);
        lines->FieldByName(QStringLiteral("COD_CONC"))->SetValue(120);
        lines->FieldByName(QStringLiteral("VAL_CONC"))->SetValue(500.0);
        lines->Post();
        // The inner post has finished and the outer save is still open, so one level remains.
        EXPECT_EQ(fx->connection.SaveDepth(), 1);
        if (failAfterLines) throw Error(QStringLiteral("refused after the lines"));
    };
    NewAdvance(adv.get(), 9, 500);
    EXPECT_THROW(adv->Post(), Error);
    EXPECT_EQ(fx->Count(QStringLiteral("NM_DANTC")), 0);
    // The line had been posted without error, so the dataset held it; after the rollback it must
    // drop it again, or it would show a row the database does not have.
    EXPECT_EQ(lines->RecordCount(), 0) << "the lines dataset shows what is stored";
    EXPECT_EQ(adv->State(), DataSetState::Insert);

    failAfterLines = false;
    // The advance is still in Insert, so the same record is posted again without being re-entered.
    // The handler appends its line afresh, and since the first one was rolled back, one line is
    // stored and not two.
    adv->Post();
    EXPECT_EQ(fx->Count(QStringLiteral("NM_DANTC")), 1);
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE")), 1);
}

// Catching the error of a nested post does not rescue the outer save. The advance's handler
// returns normally here, yet its Post must throw, because the line that belonged to it was never
// stored.
TEST_P(DataSetTest, AnInnerFailureCaughtByTheOuterSaveStillCancelsIt)
{
    auto adv = fx->Advances(&fx->connection);
    auto lines = fx->Lines(&fx->connection);
    adv->Open();
    lines->SQL().Add(QStringLiteral("SELECT * FROM NM_DANTC"));
    lines->Open();
    adv->BeforePost = [&](SClientDataSet*) {
        lines->Append();
        lines->FieldByName(QStringLiteral("COD_EMPR"))->SetValue(1);
        lines->BeforePost = [](SClientDataSet*) { throw Error(QStringLiteral("line refused")); };
        try {
            lines->Post();
        } catch (const Error&) {
            lines->Cancel();  // swallowed: the advance must still not be saved half-way
        }
    };
    NewAdvance(adv.get(), 3, 30);
    // This error comes from the outer save itself, as the handler let none through. The advance
    // stays in Insert with its values, ready to be posted again.
    EXPECT_THROW(adv->Post(), Error);
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE")), 0);
    EXPECT_EQ(adv->State(), DataSetState::Insert);
}

// Attempt 1 sets number 1, which is taken, so the server answers DuplicateKey; the save is rolled
// back, OnPostError asks for Retry, and BeforePost runs again with PostAttempt() at 2 and picks
// number 2, which is stored. The 0 given to NewAdvance never reaches the table, since BeforePost
// replaces it each time.
TEST_P(DataSetTest, PostErrorMayRetryTheWholeSaveAfterItsRollback)
{
    fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, 1, 10)"));
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    std::vector<int> attempts;
    ds->BeforePost = [&](SClientDataSet* d) {
        // Recorded on each run of the handler, so {1, 2} proves that a retry repeats BeforePost
        // and not just the sending.
        attempts.push_back(d->PostAttempt());
        // The first attempt takes a number that is already stored.
        d->FieldByName(QStringLiteral("RMT_ANTI"))->SetAsInteger(d->PostAttempt() == 1 ? 1 : 2);
    };
    std::vector<ErrorCode> asked;
    ds->OnPostError = [&](SClientDataSet* d, const Error& e) {
        asked.push_back(e.Code());
        EXPECT_EQ(fx->connection.SaveDepth(), 0) << "asked after the rollback";
        // Retry is given for the first attempt only; answering it every time could repeat a
        // failing save without end.
        return d->PostAttempt() == 1 ? DataAction::Retry : DataAction::Fail;
    };
    NewAdvance(ds.get(), 0, 20);
    ds->Post();
    EXPECT_EQ(attempts, (std::vector<int>{1, 2}));
    EXPECT_EQ(asked, (std::vector<ErrorCode>{ErrorCode::DuplicateKey}));
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("RMT_ANTI = 2 AND VAL_ANTI = 20")), 1);

    // A post inside another save leaves its failure to the outer one.
    auto outer = fx->Advances(&fx->connection);
    outer->Open();
    // Emptied so that what it holds at the end can only come from the nested post. The OnPostError
    // handler of `ds` is still attached.
    asked.clear();
    outer->BeforePost = [&](SClientDataSet*) {
        ds->Append();
        // Without this the earlier handler would choose the number itself; now the taken key 1
        // goes out as assigned.
        ds->BeforePost = nullptr;
        ds->FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(1);
        ds->FieldByName(QStringLiteral("RMT_ANTI"))->SetAsInteger(1);
        ds->Post();
    };
    NewAdvance(outer.get(), 9, 90);
    // The duplicate key surfaces from the outer post, and the inner handler is never asked: a
    // retry needs the transaction rolled back first, and that belongs to the outer save.
    EXPECT_THROW(outer->Post(), Error);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("RMT_ANTI = 9")), 0);
}

// SQL that a handler sends directly, not through a dataset, belongs to the save as well. The
// UPDATE to 77 succeeds, the insert after it fails on the taken key (1, 4), and the stored amount
// must be 10 again.
TEST_P(DataSetTest, FailingPostRollsBackWhatItsBeforeEventWrote)
{
    fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, 4, 10)"));
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    ds->BeforePost = [&](SClientDataSet* d) {
        // Goes through the dataset's own connection. Sent through fx->Exec it would run in the
        // other session, outside this save.
        QVariant sql = QVariantList{QStringLiteral("UPDATE NM_ANTCE SET VAL_ANTI = 77 WHERE RMT_ANTI = 4")};
        QVariant rows;
        QString error;
        // In a lambda, ASSERT_EQ leaves only the lambda: the test is marked as failed, but the
        // post goes on.
        ASSERT_EQ(d->RemoteServer()->AppServer()->EjecutarSQL(sql, rows, error).toInt(), 0) << error.toStdString();
    };
    NewAdvance(ds.get(), 4, 20);  // the key is taken: the insert fails
    try {
        ds->Post();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Code(), ErrorCode::DuplicateKey);
    }
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("VAL_ANTI = 10")), 1);
}

// The SQL writes :Cod_Empr, the test sets COD_EMPR and later reads val_anti, so names must match
// whatever their case. Both rows share number 1 and differ only in company, so the amount 20 shows
// that the parameter was applied.
TEST_P(DataSetTest, ParametersByNameInAnyCaseAndExtraColumnsIgnored)
{
    fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, 1, 10)"));
    fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (2, 1, 20)"));
    auto ds = fx->Advances(&fx->connection);
    ds->SQL().Clear();
    ds->SQL().Add(QStringLiteral("SELECT * FROM NM_ANTCE WHERE COD_EMPR = :Cod_Empr"));
    ds->ParamByName(QStringLiteral("COD_EMPR")).SetAsInteger(2);
    ds->Open();
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("val_anti"))->AsFloat(), 20.0);
    EXPECT_EQ(ds->FindField(QStringLiteral("PAG_MENS")), nullptr) << "only the persistent fields are held";
}

// A value that the named field must refuse; `name` identifies the case in the test output.
struct MisfitCase {
    const char* name;
    const char* field;
    QVariant value;
};
// GoogleTest finds this by argument type and prints the case by its name instead of dumping its
// bytes.
void PrintTo(const MisfitCase& c, std::ostream* os) { *os << c.name; }

// Each value misses its field by one rule: thirteen characters for a width of 12, 40000 where a
// 16-bit integer ends at 32767, a day that February lacks. QStringLiteral takes its length from
// the literal, so the texts with a NUL keep it and what follows it.
const MisfitCase kMisfits[] = {
    {"ThirteenCharactersInATwelveWideText", "NRO_CONT", QStringLiteral("1234567890123")},
    {"BeyondSixteenBits", "COD_EMPR", 40000},
    {"AFractionForAnInteger", "COD_EMPR", 1.5},
    {"NoSuchDay", "FEC_LIQU", QStringLiteral("31/02/2026")},
    {"LettersForAnAmount", "VAL_ANTI", QStringLiteral("abc")},
    {"ANulInsideAText", "NRO_CONT", QStringLiteral(u"ANTES\u0000DESPUES")},  // an engine would cut the text at the NUL
    {"ANulAtTheEndOfAText", "OBS_ERVA", QStringLiteral(u"OBS\u0000")},
};

class ValueThatDoesNotFit : public zentra::test::OnEnginesWithCases<DataSetFixtureTest, MisfitCase> {};

// The refusal comes from SetValue, long before a post, and the field keeps the value it had.
// Checking this in the client makes the outcome the same on each engine, whatever the engine would
// do with such a value.
TEST_P(ValueThatDoesNotFit, IsRefusedBeforeTheServer)
{
    const MisfitCase& c = TheCase();
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    ds->Append();
    SField* f = ds->FieldByName(QString::fromLatin1(c.field));
    const QVariant before = f->Value();
    try {
        f->SetValue(c.value);
        // ADD_FAILURE lets the test continue, so the value is still compared and the insert
        // cancelled.
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.Code(), ErrorCode::Validation);
    }
    EXPECT_EQ(f->Value(), before);
    ds->Cancel();
}

// Runs each misfit on each engine.
INSTANTIATE_TEST_SUITE_P(Engines, ValueThatDoesNotFit,
                         testing::Combine(zentra::test::AllBackends(), testing::ValuesIn(kMisfits)),
                         zentra::test::BackendCaseName<MisfitCase>);

// Calculated fields are worked out when a row is first read, not for the whole result. Of 200
// rows, opening calculates the current one; reading rows 0 to 29 adds 29 more, as row 0 is already
// done, which makes 30. Reading row 5 again adds none.
TEST_P(DataSetTest, OnlyRecordsThatAreReadAreCalculated)
{
    for (int i = 1; i <= 200; ++i)
        fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, %1, %1)").arg(i));
    auto ds = fx->Advances(&fx->connection);
    int calculations = 0;
    // Runs with the row being calculated as the current one, so VAL_ANTI here belongs to that row,
    // even when RowValue asked for another.
    ds->OnCalcFields = [&](SClientDataSet* d) {
        ++calculations;
        d->FieldByName(QStringLiteral("DtfDoble"))
            ->SetAsFloat(2 * d->FieldByName(QStringLiteral("VAL_ANTI"))->AsFloat());
    };
    ds->Open();
    EXPECT_EQ(calculations, 1);
    SField* doubled = ds->FieldByName(QStringLiteral("DtfDoble"));
    for (int r = 0; r < 30; ++r)
        EXPECT_EQ(ds->RowValue(r, doubled).toDouble(),
                  2.0 * ds->RowValue(r, ds->FieldByName(QStringLiteral("VAL_ANTI"))).toDouble());
    EXPECT_EQ(calculations, 30);
    ds->RowValue(5, doubled);
    EXPECT_EQ(calculations, 30) << "a row read once is not calculated again";
}

// The two ways a grid can ask for a cell; both have to calculate the row, so both can meet the
// error.
struct CalculationCase {
    const char* what;
    bool displayText;  // else the value
};
void PrintTo(const CalculationCase& c, std::ostream* os) { *os << c.what; }

const CalculationCase kCalculations[] = {{"value of a calculated field", false},
                                         {"display text of a calculated field", true}};

class FailedCalculation : public zentra::test::OnEnginesWithCases<DataSetFixtureTest, CalculationCase> {};

// A grid reading another row while a record is being edited: a calculation that throws there
// leaves the record, its calculated values and the state as they were.
TEST_P(FailedCalculation, OfAnotherRowLeavesTheEditedRecordAlone)
{
    for (int i = 1; i <= 3; ++i)
        fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, %1, %1)").arg(i));
    auto ds = fx->Advances(&fx->connection);
    // These fields are persistent and exist before Open, so the pointers can be taken now and used
    // by the handler during Open itself.
    SField* value = ds->FieldByName(QStringLiteral("VAL_ANTI"));
    SField* doubled = ds->FieldByName(QStringLiteral("DtfDoble"));
    ds->OnCalcFields = [&](SClientDataSet*) {
        // Throws for the second row only, whose amount is 2; rows 0 and 2 calculate normally.
        if (value->AsFloat() == 2) throw Error(QStringLiteral("sin datos para calcular"));
        doubled->SetAsFloat(2 * value->AsFloat());
    };
    ds->Open();
    ds->Edit();
    // The assignment calculates the record again: 2 * 999 gives the 1998 expected below.
    value->SetAsFloat(999);
    if (TheCase().displayText) {
        EXPECT_THROW(ds->RowDisplayText(1, doubled), Error);
    } else {
        EXPECT_THROW(ds->RowValue(1, doubled), Error);
    }
    // To calculate row 1 the fields have to stand for that row for a moment. These checks show
    // that they stand for the edited record again after the throw: still in Edit, 999 and 1998.
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(value->AsFloat(), 999);
    EXPECT_EQ(doubled->AsFloat(), 1998);
    // Another row can still be read after the failure: the third holds 3, and its double is 6.
    EXPECT_EQ(ds->RowDisplayText(2, value), QStringLiteral("3"));
    EXPECT_EQ(ds->RowValue(2, doubled).toDouble(), 6);
    EXPECT_EQ(ds->RowValue(0, value).toDouble(), 999) << "the grid shows the record being edited";
    ds->Cancel();
    // Back to the stored amount: nothing was posted.
    EXPECT_EQ(value->AsFloat(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, FailedCalculation,
                         testing::Combine(zentra::test::AllBackends(), testing::ValuesIn(kCalculations)),
                         zentra::test::BackendCaseName<CalculationCase>);

// The four calls tried without a connection. Refresh and Open write nothing, but they need the
// server as much as the others do.
enum class Write { Post, Delete, Refresh, Open };

struct WriteCase {
    const char* what;
    Write write;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

const WriteCase kWrites[] = {
    {"post", Write::Post}, {"delete", Write::Delete}, {"refresh", Write::Refresh}, {"open", Write::Open}};

class WithoutItsConnection : public zentra::test::OnEnginesWithCases<DataSetFixtureTest, WriteCase> {};

// The connection and the lookup dataset are not owned: once they are gone the fetched rows stay
// readable, every write is refused with the same message, and the lookup reads NULL.
TEST_P(WithoutItsConnection, TheRowsStayReadableAndEveryWriteIsRefused)
{
    // Two rows, so that there is still one to move to after the connection is gone.
    for (int i = 1; i <= 2; ++i)
        fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, %1, %1)").arg(i));
    // A connection of the test's own, so it can be destroyed while the fixture's lives on. It
    // shares the app server of fx->connection, which therefore outlasts it.
    auto connection = std::make_unique<SDCOMConnection>();
    connection->SetAppServer(fx->connection.SharedAppServer());
    auto ds = fx->Advances(connection.get());
    auto companies = std::make_unique<SClientDataSet>(nullptr, QStringLiteral("CdsEmpresas"));
    companies->SetRemoteServer(&fx->connection);
    companies->SetProviderName(QStringLiteral("DtsPTemporal"));
    companies->SetCommandText(QStringLiteral("SELECT 1 AS COD_EMPR, 'UNO' AS NOM_EMPR"));
    companies->Open();
    // Takes NOM_EMPR from the row of `companies` with the same COD_EMPR: company 1 gives UNO.
    auto* name = new SField(ds.get(), QStringLiteral("DtfEmpresa"), FieldType::String, 20, zentra::FieldKind::Lookup);
    name->SetLookup(companies.get(), QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"),
                    QStringLiteral("COD_EMPR"));
    ds->Open();
    // Read once while everything is in place, so that the NULL further down can only come from the
    // missing lookup dataset.
    EXPECT_EQ(name->AsString(), QStringLiteral("UNO"));

    // The dataset and the lookup field must notice both removals and return null, not a pointer to
    // something destroyed.
    connection.reset();
    companies.reset();
    EXPECT_EQ(ds->RemoteServer(), nullptr);
    EXPECT_EQ(name->LookupDataSet(), nullptr);
    // Moving needs only the rows already fetched. It also makes the second record current, whose
    // lookup is worked out anew and finds no dataset to search.
    ds->Next();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("RMT_ANTI"))->AsInteger(), 2);
    EXPECT_TRUE(name->IsNull()) << "computed again without its lookup dataset";
    const QString refusal = QStringLiteral("'QryNmAntce' no tiene conexión con el servidor.");
    // Only the final message counts, whichever step inside the lambda throws it; a case that
    // throws nothing cannot produce this text.
    EXPECT_EQ(Thrown([&] {
                  switch (TheCase().write) {
                  case Write::Post:
                      ds->Edit();
                      ds->FieldByName(QStringLiteral("VAL_ANTI"))->SetAsFloat(5);
                      ds->Post();
                      break;
                  case Write::Delete: ds->Delete(); break;
                  case Write::Refresh: ds->Refresh(); break;
                  case Write::Open:
                      // Closed first, so that Open has to go to the server for its rows.
                      ds->Close();
                      ds->Open();
                      break;
                  }
              }).Message(),
              refusal)
        << "went through without a connection";
    if (TheCase().write == Write::Refresh) {
        EXPECT_FALSE(ds->Active()) << "a refresh closes first";
    }
    // The rows were stored with amounts 1 and 2, so a 5 could only come from the refused post, and
    // a total of 2 shows that the delete removed nothing. Count uses the fixture's other
    // connection, which is still there.
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("VAL_ANTI = 5")), 0);
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE")), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, WithoutItsConnection,
                         testing::Combine(zentra::test::AllBackends(), testing::ValuesIn(kWrites)),
                         zentra::test::BackendCaseName<WriteCase>);

// These tests have no cases of their own, so the engine is their only parameter.
INSTANTIATE_TEST_SUITE_P(Engines, DataSetTest, zentra::test::AllBackends(), zentra::test::BackendParamName);

}  // namespace
}  // namespace zt
