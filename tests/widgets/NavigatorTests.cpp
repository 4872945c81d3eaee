/*
 * Checks that a navigator's buttons follow the dataset behind its data source, and that a click on
 * them acts on that dataset under the right conditions. The state cases connect a navigator to a
 * closed dataset, bring the dataset into one state and compare the enabled flag of each button.
 * The delete tests click real buttons over three stored rows and look at the dataset, the table
 * and the recorded messages, since a delete needs a yes and a failure has to end as a message.
 */
#include "Error.h"
#include "MessageService.h"
#include "TZNavegador.h"
#include "WidgetsTestDb.h"
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;
using Nav = TDBNavigator;

namespace {

const Nav::NavButton kAll[] = {Nav::nbFirst, Nav::nbPrior, Nav::nbNext,  Nav::nbLast,   Nav::nbInsert,
                               Nav::nbDelete, Nav::nbEdit, Nav::nbPost, Nav::nbCancel, Nav::nbRefresh};

struct StateCase {
    // Becomes the test's name unchanged, so it has to be unique and made of letters and digits
    // only.
    const char* name;
    std::function<void(SClientDataSet*)> arrange;
    Nav::NavButtons enabled;
};

class NavigatorStates : public testing::TestWithParam<StateCase> {};

TEST_P(NavigatorStates, ButtonsFollowStateAndPosition)
{
    RecordingMessageService messages;
    QObject owner;
    SClientDataSet* ds = TemporalDataSet(&owner, QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO ORDER BY ID"));
    SDataSource source;
    source.SetDataSet(ds);
    TZNavegador nav(nullptr, QStringLiteral("ZNavegador1"));
    nav.SetDataSource(&source);
    // Runs after the navigator is connected, so the buttons have to follow each change of the
    // dataset; a navigator that looked at it only when connected would still show the closed
    // state.
    GetParam().arrange(ds);
    for (Nav::NavButton b : kAll)
        EXPECT_EQ(nav.Button(b)->isEnabled(), GetParam().enabled.testFlag(b))
            << nav.Button(b)->objectName().toStdString();
    EXPECT_TRUE(messages.messages.isEmpty());
}

// The sets the cases are put together from. Insert and Delete belong to both browsing and editing;
// Edit and Refresh are there only while browsing, Post and Cancel only while a record is open for
// changes.
const Nav::NavButtons kMoveBack = Nav::nbFirst | Nav::nbPrior;
const Nav::NavButtons kMoveOn = Nav::nbNext | Nav::nbLast;
const Nav::NavButtons kBrowse = Nav::nbInsert | Nav::nbDelete | Nav::nbEdit | Nav::nbRefresh;
const Nav::NavButtons kEditing = Nav::nbInsert | Nav::nbDelete | Nav::nbPost | Nav::nbCancel;

// The table has four rows, so record 2 has neighbours on both sides and all four moves are
// enabled, while the first row loses First and Prior and the last row loses Next and Last. An open
// dataset without rows keeps only Insert and Refresh, as there is nothing to move to, edit or
// delete.
INSTANTIATE_TEST_SUITE_P(Cases, NavigatorStates,
                         testing::Values(StateCase{"closed", [](SClientDataSet*) {}, {}},
                                         StateCase{"firstRow", [](SClientDataSet* d) { d->Open(); }, kMoveOn | kBrowse},
                                         StateCase{"middleRow",
                                                   [](SClientDataSet* d) { d->Open();
                                                       d->SetRecNo(2);
                                                   },
                                                   kMoveBack | kMoveOn | kBrowse},
                                         StateCase{"lastRow",
                                                   [](SClientDataSet* d) {
                                                       d->Open();
                                                       d->Last();
                                                   },
                                                   kMoveBack | kBrowse},
                                         StateCase{"empty",
                                                   [](SClientDataSet* d) {
                                                       d->SetCommandText(
                                                           QStringLiteral("SELECT ID, NOMBRE FROM WT_PERSO WHERE 1=0"));
                                                       d->Open();
                                                   },
                                                   Nav::nbInsert | Nav::nbRefresh},
                                         StateCase{"editing",
                                                   [](SClientDataSet* d) {
                                                       d->Open();
                                                       d->SetRecNo(2);
                                                       d->Edit();
                                                   },
                                                   kMoveBack | kMoveOn | kEditing},
                                         // A new record is saved or cancelled: no move, no delete.
                                         StateCase{"inserting",
                                                   [](SClientDataSet* d) {
                                                       d->Open();
                                                       d->Insert();
                                                   },
                                                   Nav::nbInsert | Nav::nbPost | Nav::nbCancel}),
                         [](const auto& info) { return std::string(info.param.name); });

// Notes rows of a company of their own, so no other test sees them.
class NavigatorDelete : public testing::Test {
protected:
    // Clears the company before filling it, because the rows a test leaves stay in the table and
    // would add to the three that the counts start from. The dataset is opened last, when its
    // fields, statement and navigator are in place.
    void SetUp() override
    {
        WidgetsAdmin().Execute(QStringLiteral("DELETE FROM GN_NOTAS WHERE COD_EMPR = 91"));
        for (const char* v : {"1", "2", "3"})
            WidgetsAdmin().Execute(
                QStringLiteral("INSERT INTO GN_NOTAS (COD_EMPR, NOM_FORM, NOM_CAMP, VAL_CAMP, TEX_NOTA) "
                               "VALUES (91, 'frmNav', 'ID', :V, 'nota')"),
                {QString::fromLatin1(v)});
        ds = new SClientDataSet(&owner, QStringLiteral("CdsNotas"));
        ds->SetProviderName(QStringLiteral("DtsPGnNotas"));
        ds->SetSMainTable(QStringLiteral("GN_NOTAS"));
        ds->SetRemoteServer(Connection(&owner));
        const int key = pfInUpdate | pfInWhere | pfInKey;
        // The three rows differ only in VAL_CAMP, so all four columns are marked as key: with
        // fewer of them a delete could not tell one row from the others. The test on the first
        // letter makes COD_EMPR the one SmallInt; the other names begin with N or V.
        for (const char* name : {"COD_EMPR", "NOM_FORM", "NOM_CAMP", "VAL_CAMP"})
            (new SField(ds, QString::fromLatin1(name), name[0] == 'C' ? FieldType::SmallInt : FieldType::String, 60))
                ->SetProviderFlags(key);
        ds->SetCommandText(QStringLiteral(
            "SELECT COD_EMPR, NOM_FORM, NOM_CAMP, VAL_CAMP FROM GN_NOTAS WHERE COD_EMPR = 91 ORDER BY VAL_CAMP"));
        source.SetDataSet(ds);
        nav.SetDataSource(&source);
        ds->Open();
    }
    // Counts in the table itself and not in the dataset, so a delete that stayed in the client's
    // rows would show up as a difference from RecordCount.
    int StoredRows()
    {
        return WidgetsAdmin()
            .Query(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE COD_EMPR = 91"))
            .rows.at(0)
            .at(0)
            .toInt();
    }

    // The order matters at the end of a test: members go in reverse, so the navigator is destroyed
    // before its source, the source before the owner that deletes the dataset, and the message
    // recorder last.
    RecordingMessageService messages;
    QObject owner;
    SClientDataSet* ds = nullptr;
    SDataSource source;
    TDBNavigator nav;
};

TEST_F(NavigatorDelete, DeleteAsksFirstAndDeletesOnlyWhenConfirmed)
{
    int asked = 0;
    bool answer = false;
    // Takes `answer` by reference, so the same hook refuses the first click and confirms the
    // second once the variable is changed.
    nav.ConfirmDeleteHook = [&](TDBNavigator*) {
        ++asked;
        return answer;
    };
    QTest::mouseClick(nav.Button(Nav::nbDelete), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(StoredRows(), 3);

    answer = true;
    QTest::mouseClick(nav.Button(Nav::nbDelete), Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(StoredRows(), 2);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

// Without a hook of its own the navigator asks through the message service, "No" unless the user
// says otherwise; the tooltip names the keys that do the same.
TEST_F(NavigatorDelete, TheDefaultQuestionAnswersNoUnlessTheUserSaysYes)
{
    QTest::mouseClick(nav.Button(Nav::nbDelete), Qt::LeftButton);
    EXPECT_EQ(messages.questions, QStringList{QStringLiteral("¿Borrar el registro?")});
    EXPECT_EQ(StoredRows(), 3) << "the default answer keeps the record";
    // With no answer queued, the click above counted as a no. This one queued yes lets the same
    // click delete a row, 3 to 2.
    messages.answers = {Answer::Yes};
    QTest::mouseClick(nav.Button(Nav::nbDelete), Qt::LeftButton);
    EXPECT_EQ(StoredRows(), 2);
    nav.SetShortcutText(Nav::nbDelete, QStringLiteral("Ctrl+Supr"));
    EXPECT_EQ(nav.Button(Nav::nbDelete)->toolTip(), QStringLiteral("Borrar registro (Ctrl+Supr)"));
    // Hints go by position, in the order First, Prior, Next, Last, Insert, Delete, so the sixth
    // text is the one for Delete. The shortcut set earlier is kept apart from the hint and is
    // added to the new text again.
    nav.SetHints({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                  QStringLiteral("e"), QStringLiteral("Eliminar")});
    EXPECT_EQ(nav.Button(Nav::nbDelete)->toolTip(), QStringLiteral("Eliminar (Ctrl+Supr)"));
}

TEST_F(NavigatorDelete, AFailingActionIsReportedAndLeavesTheButtonsInStep)
{
    // Throws before the edit begins. The click still returns normally, with the error's text as
    // the one message, and the dataset stays in Browse, so Edit must remain enabled and Post
    // disabled.
    nav.BeforeAction = [](TDBNavigator*, Nav::NavButton b) {
        if (b == Nav::nbEdit) throw Error(QStringLiteral("No se puede editar."));
    };
    QTest::mouseClick(nav.Button(Nav::nbEdit), Qt::LeftButton);
    EXPECT_EQ(messages.messages, QStringList{QStringLiteral("No se puede editar.")});
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_TRUE(nav.Button(Nav::nbEdit)->isEnabled());
    EXPECT_FALSE(nav.Button(Nav::nbPost)->isEnabled());
}

TEST(Navigator, VisibleButtonsHideTheOthers)
{
    TZNavegador nav;
    nav.SetVisibleButtons(Nav::nbFirst | Nav::nbPrior | Nav::nbNext | Nav::nbLast);
    // Asks isHidden and not isVisible: the navigator is never shown, so isVisible would be false
    // for every button, whereas isHidden tells only which ones were hidden on purpose.
    for (Nav::NavButton b : kAll)
        EXPECT_EQ(nav.Button(b)->isHidden(), !(b & (Nav::nbFirst | Nav::nbPrior | Nav::nbNext | Nav::nbLast)));
}

}  // namespace
