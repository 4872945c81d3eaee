// A data-aware control moved to another data source follows that one alone: nothing the source it
// left does (a move, a new record, closing, being destroyed) reaches the control, nor drops what the
// user is doing with it, and what the new one does does. Each control is bound first to the first
// two people, standing on the second, then to all four from the last one back.
#include "SDataSource.h"
#include "TDBEdit.h"
#include "TDBNavigator.h"
#include "TDBRadioGroup.h"
#include "TZentraDBgrid.h"
#include "WidgetsTestDb.h"
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace zentra;
using namespace zentra::test;

namespace {

struct Control {
    QWidget* widget = nullptr;
    std::function<void(SDataSource*)> bind;
    std::function<QString()> shows;  // what a user sees of the record and the state
    std::function<void()> use;       // what the user is doing with it meanwhile; empty: nothing
};

struct ControlCase {
    const char* name;
    Control (*make)(QWidget* window);
};
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

Control Edit(QWidget* window)
{
    auto* e = new TDBEdit(window, QStringLiteral("DBENombre"));
    e->SetDataField(QStringLiteral("NOMBRE"));
    return {e, [e](SDataSource* s) { e->SetDataSource(s); },
            [e]() -> QString { return e->text() + (e->isReadOnly() ? QStringLiteral(" (solo lectura)") : QString()); },
            [e] {
                // Typed and not yet written: only a change of its own record may drop it.
                e->setFocus();
                QTest::keyClick(e, Qt::Key_End);
                QTest::keyClicks(e, QStringLiteral(" Gil"));
            }};
}

Control RadioGroup(QWidget* window)
{
    auto* g = new TDBRadioGroup(window, QStringLiteral("DBRId"));
    g->SetItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    g->SetDataField(QStringLiteral("ID"));
    return {g, [g](SDataSource* s) { g->SetDataSource(s); }, [g]() -> QString {
                QString checked;
                for (int i = 0; i < g->Items().size(); ++i)
                    if (g->Button(i)->isChecked()) checked += g->ItemValue(i);
                return checked;
            },
            {}};
}

Control Grid(QWidget* window)
{
    auto* grid = new TZentraDBgrid(window, QStringLiteral("DBGPersonas"));
    return {grid, [grid](SDataSource* s) { grid->SetDataSource(s); },
            [grid]() -> QString {
                QStringList cells;
                for (int r = 0; r < grid->Model()->rowCount(); ++r)
                    cells << grid->Model()->index(r, 1).data().toString();
                return cells.join(QLatin1Char('|')) + QStringLiteral(" @")
                    + QString::number(grid->currentIndex().row());
            },
            [grid] { grid->setCurrentIndex(grid->Model()->index(2, 1)); }};
}

Control Navigator(QWidget* window)
{
    auto* nav = new TDBNavigator(window, QStringLiteral("NavPersonas"));
    return {nav, [nav](SDataSource* s) { nav->SetDataSource(s); }, [nav]() -> QString {
                QString enabled;
                for (const TDBNavigator::NavButton b :
                     {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext, TDBNavigator::nbLast,
                      TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbEdit, TDBNavigator::nbPost,
                      TDBNavigator::nbCancel, TDBNavigator::nbRefresh})
                    enabled += nav->Button(b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
                return enabled;
            },
            {}};
}

const ControlCase kControls[] = {
    {"TDBEdit", Edit}, {"TDBRadioGroup", RadioGroup}, {"TZentraDBgrid", Grid}, {"TDBNavigator", Navigator}};

class AnotherDataSource : public testing::TestWithParam<ControlCase> {
protected:
    SClientDataSet* People(const QString& sql)
    {
        SClientDataSet* ds = TemporalDataSet(&window, sql);
        new SField(ds, QStringLiteral("ID"), FieldType::Integer);
        new SField(ds, QStringLiteral("NOMBRE"), FieldType::String, 30);
        ds->Open();
        return ds;
    }
    QWidget window;
};

TEST_P(AnotherDataSource, IsTheOnlyOneTheControlFollows)
{
    SClientDataSet* left = People(QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO WHERE ID <= 2 ORDER BY ID"));
    SClientDataSet* followed = People(QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO ORDER BY ID DESC"));
    left->Last();
    auto* first = new SDataSource(&window);
    first->SetDataSet(left);
    auto* second = new SDataSource(&window);
    second->SetDataSet(followed);
    const Control control = GetParam().make(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    control.bind(first);
    const QString onTheFirst = control.shows();
    control.bind(second);
    if (control.use) control.use();
    const QString onTheSecond = control.shows();
    ASSERT_NE(onTheSecond, onTheFirst) << "the cases show the two sources apart";

    left->First();
    EXPECT_EQ(control.shows(), onTheSecond) << "a move of the source left";
    left->Insert();
    EXPECT_EQ(control.shows(), onTheSecond) << "a new record in the source left";
    left->Cancel();
    left->Close();
    EXPECT_EQ(control.shows(), onTheSecond) << "the source left, closed";
    delete first;
    EXPECT_EQ(control.shows(), onTheSecond) << "the source left, destroyed";

    followed->Cancel();
    followed->Last();
    EXPECT_NE(control.shows(), onTheSecond) << "a move of the source followed";
}

INSTANTIATE_TEST_SUITE_P(Cases, AnotherDataSource, testing::ValuesIn(kControls), CaseParamName<ControlCase>);

}  // namespace
