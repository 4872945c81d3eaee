// A dataset's controls detached while something walks its rows (DisableControls): the data source
// forwards nothing meanwhile, the dataset's own events still run, and when the last
// EnableControls comes the controls catch up once with what they missed.
#include "DataSetFixture.h"
#include "SDataSource.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace zentra;
using zentra::test::Backend;

namespace {

// What the controls over a data source were told, by signal.
struct Told {
    // The first five count signals; onData and onState count the handler properties, which are a
    // separate way of being told.
    int reset = 0, current = 0, data = 0, state = 0, changed = 0, onData = 0, onState = 0;
    // The rows that came with currentChanged, in order, so a test can check which record was
    // announced and not just how often.
    QList<int> currents;
    // The lambdas hold `this`, so a Told must not be copied or moved once attached.
    void Attach(SDataSource& s)
    {
        QObject::connect(&s, &SDataSource::rowsReset, [this] { ++reset; });
        QObject::connect(&s, &SDataSource::currentChanged, [this](int row) {
            ++current;
            currents << row;
        });
        QObject::connect(&s, &SDataSource::dataChanged, [this](SField*) { ++data; });
        QObject::connect(&s, &SDataSource::stateChanged, [this] { ++state; });
        QObject::connect(&s, &SDataSource::rowChanged, [this](int) { ++changed; });
        s.OnDataChange = [this](SDataSource*, SField*) { ++onData; };
        s.OnStateChange = [this](SDataSource*) { ++onState; };
    }
};

struct Walk {
    const char* name;
    std::function<void(SClientDataSet&)> work;  // done while the controls are disabled
    // What the controls hear once enabled again.
    int reset, current, state;
};
void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

class ControlsDisabled : public testing::TestWithParam<std::tuple<Backend, Walk>> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(std::get<0>(GetParam()));
        fx = std::make_unique<zt::DataSetFixture>(std::get<0>(GetParam()));
        // Five rows with amounts 100 to 500, enough that a signal per row would be plainly
        // different from a single one.
        for (int i = 1; i <= 5; ++i)
            fx->Exec(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, %1, %2)")
                         .arg(i)
                         .arg(i * 100));
        list = fx->Advances(&fx->connection);
        list->Open();
        source.SetDataSet(list.get());
        // Attached last, so that opening the list and connecting the source are not counted and
        // the counters start from zero.
        told.Attach(source);
    }
    // Destruction runs in reverse: the source goes before the list it shows, and the list before
    // the fixture whose connection it uses.
    std::unique_ptr<zt::DataSetFixture> fx;
    std::unique_ptr<SClientDataSet> list;
    SDataSource source;
    Told told;
};

TEST_P(ControlsDisabled, NothingReachesTheControlsUntilTheyAreEnabledAndThenOnce)
{
    const Walk& w = std::get<1>(GetParam());
    int scrolls = 0, calcs = 0;
    list->AfterScroll = [&](SClientDataSet*) { ++scrolls; };
    list->OnCalcFields = [&](SClientDataSet*) { ++calcs; };
    list->DisableControls();
    // Disabled twice on purpose: the calls nest, so the first EnableControls below must still
    // forward nothing.
    list->DisableControls();
    w.work(*list);
    list->EnableControls();
    EXPECT_TRUE(list->ControlsDisabled()) << "one EnableControls for every DisableControls";
    EXPECT_EQ(told.reset + told.current + told.data + told.state + told.changed + told.onData + told.onState, 0)
        << "nothing forwarded while disabled";
    EXPECT_GT(scrolls, 0) << "the dataset's own after-scroll handler ran";
    EXPECT_GT(calcs, 0) << "its calculated fields were computed";

    list->EnableControls();
    EXPECT_FALSE(list->ControlsDisabled());
    EXPECT_EQ(told.reset, w.reset);
    EXPECT_EQ(told.current, w.current);
    // The one signal must name the record where the walk ended, not one it passed. Without a
    // signal there is no row to compare.
    if (w.current > 0) {
        EXPECT_EQ(told.currents.value(0), list->CurrentRow()) << "the record current now";
    }
    EXPECT_EQ(told.state, w.state);
    EXPECT_EQ(told.onState, w.state);
    EXPECT_EQ(told.data, 1) << "the record shown once";
    EXPECT_EQ(told.onData, 1);

    // Picks a record other than the current one so that a real move takes place: after a walk to
    // the end, record 5 goes to 1.
    list->SetRecNo(list->RecNo() == 1 ? 2 : 1);
    EXPECT_EQ(told.current, w.current + 1) << "forwarded again as always";
}

// The numbers after each walk are reset, current and state. Passing five rows still counts as one
// move.
const Walk kWalks[] = {
    {"AWalkToTheEnd", [](SClientDataSet& ds) { for (ds.First(); !ds.Eof(); ds.Next()) {} }, 0, 1, 0},
    {"AWalkBackToWhereItWas",
     [](SClientDataSet& ds) {
         // Ending on the starting record still gives one currentChanged, as the position did move
         // in between.
         const int at = ds.RecNo();
         for (ds.First(); !ds.Eof(); ds.Next()) {}
         ds.SetRecNo(at);
     },
     0, 1, 0},
    {"TheRowsReadAnew",
     [](SClientDataSet& ds) {
         // The reset stands in for the move: one rowsReset is expected and no currentChanged, even
         // though Next moved first.
         ds.Next();
         ds.Refresh();
     },
     1, 0, 1},
    {"AnEditStartedAndCancelled",
     [](SClientDataSet& ds) {
         // The state is back where it began after Cancel, but the controls are still told once.
         ds.Last();
         ds.Edit();
         ds.FieldByName(QStringLiteral("VAL_ANTI"))->SetAsFloat(1);
         ds.Cancel();
     },
     0, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Engines, ControlsDisabled, testing::Combine(test::AllBackends(), testing::ValuesIn(kWalks)),
                         [](const testing::TestParamInfo<std::tuple<Backend, Walk>>& i) {
                             // gtest accepts only letters, digits and underscores here, which is
                             // why the walks are named like identifiers.
                             return std::string(std::get<1>(i.param).name) + "_"
                                 + test::BackendName(std::get<0>(i.param));
                         });

}  // namespace
