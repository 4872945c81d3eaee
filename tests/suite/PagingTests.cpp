// A list read on demand (PacketRecords) against a real database on each engine: its first page
// with the server's count, the rest page by page in the key's order as the user goes, and every
// row read first by what needs them all. And the answers a connection reuses within one
// operation: asked once, forgotten after a write that may change them and when it ends.
#include "DataSetFixture.h"
#include "Error.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <QSet>
#include <functional>
#include <tuple>

using namespace zentra;
using zentra::test::Backend;

namespace zt {
namespace {

// Advances of two companies, inserted out of the key's order: company 2 first, numbers mixed.
constexpr int kPerCompany = 7;
constexpr int kPage = 3;

void Seed(DataSetFixture& fx)
{
    for (int company : {2, 1})
        for (int i = kPerCompany; i >= 1; --i)
            fx.Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (%1, %2, %3)")
                        .arg(company)
                        .arg(i * 10)
                        .arg(company * 1000 + i));
}

QString KeyAt(SClientDataSet* ds)
{
    return QStringLiteral("%1/%2").arg(ds->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger()).arg(
        ds->FieldByName(QStringLiteral("RMT_ANTI"))->AsInteger());
}

// Every key in the key's order, as a full read gives it.
QStringList AllKeys()
{
    QStringList keys;
    for (int company : {1, 2})
        for (int i = 1; i <= kPerCompany; ++i) keys << QStringLiteral("%1/%2").arg(company).arg(i * 10);
    return keys;
}

std::unique_ptr<SClientDataSet> PagedAdvances(DataSetFixture& fx)
{
    auto ds = fx.Advances(&fx.connection);
    // The list's own statement, without an order: the pages give the key's.
    ds->SQL().Clear();
    ds->SQL().Add(QStringLiteral("SELECT * FROM NM_ANTCE"));
    ds->SetPacketRecords(kPage);
    return ds;
}

class PagingTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(GetParam());
        fx = std::make_unique<DataSetFixture>(GetParam());
        Seed(*fx);
    }
    std::unique_ptr<DataSetFixture> fx;
};

TEST_P(PagingTest, OpeningReadsOnePageWithTheCountAndMovingReadsTheRestInTheKeysOrder)
{
    auto ds = PagedAdvances(*fx);
    const qint64 before = fx->connection.AppServer()->RequestCount();
    ds->Open();
    EXPECT_EQ(ds->RowCount(), kPage);
    EXPECT_FALSE(ds->AllRowsRead());
    EXPECT_EQ(ds->KnownRecordCount(), 2 * kPerCompany);
    EXPECT_EQ(ds->RowCount(), kPage) << "counting for the status line read rows";
    EXPECT_FALSE(fx->connection.AppServer()->InTransaction()) << "a page left a transaction open";
    // The page and its count, together (one round trip on PostgreSQL: bench_roundtrips).
    EXPECT_EQ(fx->connection.AppServer()->RequestCount() - before, 2);

    QStringList seen;
    for (ds->First(); !ds->Eof(); ds->Next()) seen << KeyAt(ds.get());
    EXPECT_EQ(seen, AllKeys());
    EXPECT_TRUE(ds->AllRowsRead());
    EXPECT_EQ(ds->RecordCount(), 2 * kPerCompany);
}

// What needs every row reads the rest first, and finds what only a later page holds.
struct Whole {
    const char* name;
    std::function<void(SClientDataSet*)> act;
    const char* keyAfter;  // the current record after it
};

class PagingWholeTest : public ::testing::TestWithParam<std::tuple<Backend, Whole>> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(std::get<0>(GetParam()));
        fx = std::make_unique<DataSetFixture>(std::get<0>(GetParam()));
        Seed(*fx);
    }
    std::unique_ptr<DataSetFixture> fx;
};

TEST_P(PagingWholeTest, WhatNeedsEveryRowReadsTheRestFirst)
{
    const Whole& c = std::get<1>(GetParam());
    auto ds = PagedAdvances(*fx);
    ds->Open();
    ASSERT_FALSE(ds->AllRowsRead());
    c.act(ds.get());
    EXPECT_TRUE(ds->AllRowsRead());
    EXPECT_EQ(ds->RowCount(), 2 * kPerCompany);
    EXPECT_EQ(KeyAt(ds.get()), QString::fromLatin1(c.keyAfter));
    QSet<QString> distinct;
    for (ds->First(); !ds->Eof(); ds->Next()) distinct.insert(KeyAt(ds.get()));
    EXPECT_EQ(distinct.size(), 2 * kPerCompany) << "a row was read twice";
}

const Whole kWhole[] = {
    {"RecordCount", [](SClientDataSet* ds) { EXPECT_EQ(ds->RecordCount(), 2 * kPerCompany); }, "1/10"},
    {"Last", [](SClientDataSet* ds) { ds->Last(); }, "2/70"},
    {"LocateOfARowNotRead", [](SClientDataSet* ds) { EXPECT_TRUE(ds->Locate(QStringLiteral("VAL_ANTI"), 2005.0, 0)); },
     "2/50"},
    {"LocateOfNothing", [](SClientDataSet* ds) { EXPECT_FALSE(ds->Locate(QStringLiteral("VAL_ANTI"), 99.0, 0)); },
     "1/10"},
    {"SortRows",
     [](SClientDataSet* ds) { ds->SortRows(ds->FieldByName(QStringLiteral("VAL_ANTI")), Qt::DescendingOrder); },
     "1/10"},
    {"RecNoPastThePage",
     [](SClientDataSet* ds) {
         ds->SetRecNo(2 * kPerCompany);
         // A move past the rows read reads only as far as it needs; the rest comes with the count.
         (void)ds->RecordCount();
     },
     "2/70"},
};

INSTANTIATE_TEST_SUITE_P(Engines, PagingWholeTest,
                         ::testing::Combine(zentra::test::AllBackends(), ::testing::ValuesIn(kWhole)),
                         [](const ::testing::TestParamInfo<std::tuple<Backend, Whole>>& info) {
                             return std::string(std::get<1>(info.param).name) +
                                    (std::get<0>(info.param) == Backend::Sqlite ? "_Sqlite" : "_Postgres");
                         });

TEST_P(PagingTest, ARecordPostedBeforeItsPageIsReadIsNotReadAgainAndTheCountFollows)
{
    auto ds = PagedAdvances(*fx);
    ds->Open();
    ds->Append();
    ds->FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(2);
    ds->FieldByName(QStringLiteral("RMT_ANTI"))->SetAsInteger(45);
    ds->FieldByName(QStringLiteral("VAL_ANTI"))->SetAsFloat(1.0);
    ds->Post();
    EXPECT_EQ(ds->KnownRecordCount(), 2 * kPerCompany + 1);
    // A row read and deleted here is counted off too.
    ds->First();
    ds->Delete();
    EXPECT_EQ(ds->KnownRecordCount(), 2 * kPerCompany);
    ds->FetchAll();
    int posted = 0;
    QStringList keys;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        keys << KeyAt(ds.get());
        if (KeyAt(ds.get()) == QLatin1String("2/45")) ++posted;
    }
    EXPECT_EQ(posted, 1) << keys.join(u' ').toStdString();
    EXPECT_EQ(ds->RecordCount(), 2 * kPerCompany);
    EXPECT_FALSE(keys.contains(QStringLiteral("1/10")));
}

TEST_P(PagingTest, RefreshComesBackToTheSameRecordReadingOnlyAsFarAsIt)
{
    auto ds = PagedAdvances(*fx);
    ds->Open();
    ds->SetRecNo(kPage + 2);
    const QString key = KeyAt(ds.get());
    fx->Exec(QStringLiteral("UPDATE NM_ANTCE SET VAL_ANTI = 5 WHERE COD_EMPR = 1 AND RMT_ANTI = 50"));
    ds->Refresh();
    EXPECT_EQ(KeyAt(ds.get()), key);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("VAL_ANTI"))->AsFloat(), 5.0);
    EXPECT_FALSE(ds->AllRowsRead()) << "the refresh read every row to find the record";
}

TEST_P(PagingTest, AStatementWithParametersIsPagedWithThem)
{
    auto ds = PagedAdvances(*fx);
    ds->SQL().Clear();
    ds->SQL().Add(QStringLiteral("SELECT * FROM NM_ANTCE WHERE COD_EMPR = :EMPR"));
    ds->ParamByName(QStringLiteral("EMPR")).SetAsInteger(2);
    ds->Open();
    EXPECT_EQ(ds->KnownRecordCount(), kPerCompany);
    QStringList seen;
    for (ds->First(); !ds->Eof(); ds->Next()) seen << KeyAt(ds.get());
    EXPECT_EQ(seen, AllKeys().mid(kPerCompany));
}

TEST_P(PagingTest, TheCountIsOfTheStatementsRowsWhateverItsOrderAndItsLimit)
{
    struct Case {
        const char* statement;
        int rows;
    };
    for (const Case& c : {Case{"SELECT * FROM NM_ANTCE ORDER BY VAL_ANTI DESC", 2 * kPerCompany},
                          Case{"SELECT * FROM NM_ANTCE ORDER BY VAL_ANTI DESC LIMIT 5", 5}}) {
        SCOPED_TRACE(c.statement);
        auto ds = PagedAdvances(*fx);
        ds->SQL().Clear();
        ds->SQL().Add(QString::fromLatin1(c.statement));
        ds->Open();
        EXPECT_EQ(ds->KnownRecordCount(), c.rows);
        EXPECT_EQ(ds->RecordCount(), c.rows);
    }
}

// ---------------------------------------------------------------- answers reused in one operation

class ReuseTest : public PagingTest {};

qint64 Requests(SDCOMConnection& c) { return c.AppServer()->RequestCount(); }

double ValueOf(SDCOMConnection& c, int rmt)
{
    SClientDataSet q(nullptr, QStringLiteral("QryTemporal"));
    q.SetRemoteServer(&c);
    q.SetProviderName(QStringLiteral("DtsPTemporal"));
    q.SQL().Add(QStringLiteral("SELECT VAL_ANTI FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = :RMT"));
    q.ParamByName(QStringLiteral("RMT")).SetAsInteger(rmt);
    q.Open();
    return q.FieldByName(QStringLiteral("VAL_ANTI"))->AsFloat();
}

void Execute(SDCOMConnection& c, const QString& sql)
{
    QVariant text = QVariantList{sql};
    QVariant rows;
    QString error;
    ASSERT_NE(c.AppServer()->EjecutarSQL(text, rows, error).toInt(), 1) << error.toStdString();
}

TEST_P(ReuseTest, AQuestionIsAskedOnceWithinAnOperationAndAgainAfterAWriteOrItsEnd)
{
    SDCOMConnection& c = fx->connection;
    {
        const SDCOMConnection::Reuse operation(&c);
        const qint64 start = Requests(c);
        EXPECT_EQ(ValueOf(c, 10), 1001.0);
        EXPECT_EQ(ValueOf(c, 10), 1001.0);
        EXPECT_EQ(Requests(c) - start, 1);
        // A different value is a different question.
        EXPECT_EQ(ValueOf(c, 20), 1002.0);
        EXPECT_EQ(Requests(c) - start, 2);
        // A write of the table the answer read: asked again, and the new value seen.
        Execute(c, QStringLiteral("UPDATE NM_ANTCE SET VAL_ANTI = 7 WHERE COD_EMPR = 1 AND RMT_ANTI = 10"));
        const qint64 afterWrite = Requests(c);
        EXPECT_EQ(ValueOf(c, 10), 7.0);
        EXPECT_EQ(Requests(c) - afterWrite, 1);
        // A write of another table leaves it.
        Execute(c, QStringLiteral("DELETE FROM NM_DANTC WHERE COD_EMPR = 9"));
        const qint64 other = Requests(c);
        EXPECT_EQ(ValueOf(c, 10), 7.0);
        EXPECT_EQ(Requests(c), other);
    }
    // The operation ended: another user's change is seen at the next question.
    fx->Exec(QStringLiteral("UPDATE NM_ANTCE SET VAL_ANTI = 8 WHERE COD_EMPR = 1 AND RMT_ANTI = 10"));
    const SDCOMConnection::Reuse next(&c);
    EXPECT_EQ(ValueOf(c, 10), 8.0);
    EXPECT_EQ(c.KnownAnswers(), 1);
}

// An answer stands only for the very same question: no two different ones share a key.
TEST(ReusedAnswersKey, TellsEveryDifferentQuestionApart)
{
    const ParsedSql sql(QStringLiteral("SELECT NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL = :E"));
    const QString p = QStringLiteral("DtsPTemporal");
    const auto key = [&](const QVariantList& values) { return ReusedAnswers::OpenKey(p, sql, values); };
    const QString junto = QStringLiteral("x") + QChar(0x1f) + QString::number(QMetaType::QString) + QStringLiteral(":y");
    const std::vector<std::pair<QVariantList, QVariantList>> distintas = {
        {{junto}, {QStringLiteral("x"), QStringLiteral("y")}},
        {{0.1 + 0.2}, {0.3}},
        {{1}, {1.0}},
        {{1}, {QStringLiteral("1")}},
        {{QVariant()}, {QStringLiteral("")}},
        {{QStringLiteral("ab"), QStringLiteral("c")}, {QStringLiteral("a"), QStringLiteral("bc")}},
        {QVariantList{QVariant(QVariantList{1, 2})}, {1, 2}},
    };
    for (const auto& [a, b] : distintas) EXPECT_NE(key(a), key(b)) << a.size() << " / " << b.size();
    EXPECT_EQ(key({1001.0, QStringLiteral("C-1")}), key({1001.0, QStringLiteral("C-1")}));
    EXPECT_EQ(ReusedAnswers::OpenKey(QStringLiteral("DTSPTEMPORAL"), sql, {1}), key({1})) << "providers ignore case";
    EXPECT_NE(ReusedAnswers::OpenKey(p, ParsedSql(sql.Text() + QStringLiteral(" ")), {1}), key({1}));
    EXPECT_NE(ReusedAnswers::FunctionKey(QStringLiteral("LiquidarConcepto"), QVariantList{1, 2.5}),
              ReusedAnswers::FunctionKey(QStringLiteral("LiquidarConcepto"), QVariantList{1, 2.50001}));
}

TEST_P(ReuseTest, OutsideAnOperationEveryQuestionGoesToTheServer)
{
    SDCOMConnection& c = fx->connection;
    const qint64 start = Requests(c);
    EXPECT_EQ(ValueOf(c, 10), 1001.0);
    fx->Exec(QStringLiteral("UPDATE NM_ANTCE SET VAL_ANTI = 3 WHERE COD_EMPR = 1 AND RMT_ANTI = 10"));
    EXPECT_EQ(ValueOf(c, 10), 3.0);
    EXPECT_EQ(Requests(c) - start, 2);
    EXPECT_EQ(c.KnownAnswers(), 0);
}

// Where the questions cost as many round trips together as one by one (SQLite in this process),
// nothing is asked ahead: the work would only run twice.
TEST_P(ReuseTest, QuestionsAskedAheadGoTogetherAndTheRealRunFindsTheirAnswers)
{
    SDCOMConnection& c = fx->connection;
    const bool together = GetParam() == Backend::Postgres;
    EXPECT_EQ(c.AppServer()->AsksManyAtOnce(), together);
    const SDCOMConnection::Reuse operation(&c);
    const qint64 start = Requests(c);
    double seen = 0;
    int runs = 0;
    const auto work = [&] {
        ++runs;
        seen += ValueOf(c, 10) + ValueOf(c, 20) + ValueOf(c, 30);
    };
    c.AskAhead({work});
    EXPECT_EQ(Requests(c) - start, together ? 3 : 0) << "a question asked ahead was missed";
    EXPECT_EQ(c.KnownAnswers(), together ? 3 : 0);
    EXPECT_EQ(runs, together ? 1 : 0);
    seen = 0;
    const qint64 ahead = Requests(c);
    work();
    EXPECT_EQ(seen, 1001.0 + 1002.0 + 1003.0);
    EXPECT_EQ(Requests(c) - ahead, together ? 0 : 3) << "the real run asked again";
}

TEST_P(ReuseTest, AWorkAskedAheadStopsAtAWriteWithoutSendingIt)
{
    SDCOMConnection& c = fx->connection;
    const SDCOMConnection::Reuse operation(&c);
    c.AskAhead({[&] {
        ValueOf(c, 10);
        Execute(c, QStringLiteral("UPDATE NM_ANTCE SET VAL_ANTI = 0"));
    }});
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("VAL_ANTI = 0")), 0);
    EXPECT_EQ(ValueOf(c, 10), 1001.0);
}

// ---------------------------------------------------------------- a save's rows sent together

class SaveTogetherTest : public PagingTest {};

// Numbers after the seeded advances of company 1.
constexpr int kNuevos = 100;

void Append(SClientDataSet* ds, int rmt)
{
    ds->Append();
    ds->FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(1);
    ds->FieldByName(QStringLiteral("RMT_ANTI"))->SetAsInteger(kNuevos + rmt);
    ds->FieldByName(QStringLiteral("VAL_ANTI"))->SetAsFloat(rmt);
    ds->Post();
}

TEST_P(SaveTogetherTest, RowsPostedInOneSaveAreStoredWhenItEnds)
{
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    {
        SDCOMConnection::Save save(&fx->connection);
        for (int rmt : {1, 2, 3}) Append(ds.get(), rmt);
        save.Commit();
    }
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI > 100")), 3);
}

TEST_P(SaveTogetherTest, ARowThatCannotBeStoredFailsItsSaveAndNothingOfItStays)
{
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    bool failed = false;
    try {
        SDCOMConnection::Save save(&fx->connection);
        Append(ds.get(), 1);
        // The same key again: refused by the database, whichever request carries it.
        Append(ds.get(), 1);
        Append(ds.get(), 2);
        save.Commit();
    } catch (const Error& e) {
        failed = true;
        EXPECT_EQ(e.Code(), ErrorCode::DuplicateKey) << e.Message().toStdString();
    }
    EXPECT_TRUE(failed) << "the save was reported as stored";
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI > 100")), 0);
    EXPECT_FALSE(fx->connection.AppServer()->InTransaction());
    // The connection goes on: the next save is stored.
    ds->Close();
    ds->Open();
    Append(ds.get(), 4);
    EXPECT_EQ(fx->Count(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI > 100")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SaveTogetherTest, zentra::test::AllBackends(), zentra::test::BackendParamName);
INSTANTIATE_TEST_SUITE_P(Engines, PagingTest, zentra::test::AllBackends(), zentra::test::BackendParamName);
INSTANTIATE_TEST_SUITE_P(Engines, ReuseTest, zentra::test::AllBackends(), zentra::test::BackendParamName);

}  // namespace
}  // namespace zt
