/*
 * Checks a group of radio buttons bound to a field that holds a short code. The group marks the
 * item whose value equals the field's, and choosing an item puts the dataset into edit and writes
 * that item's value. Merely moving the focus, by arrows or by a key that two captions share, must
 * write nothing. The fixture makes the group without a parent and deletes it itself, so a test
 * that puts it inside a window has to take it out again.
 */
#include "MessageService.h"
#include "TDBEdit.h"
#include "TDBRadioGroup.h"
#include "WidgetsTestDb.h"
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

namespace {

// A group over a one-letter code: the items of the advance type.
class DBRadioGroupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Record 1 gives A and record 2 gives R. Record 3 gives X, which is not among the group's
        // values, for the case where no item fits.
        ds = TemporalDataSet(
            &owner,
            QStringLiteral(
                "SELECT ID, CASE ID WHEN 1 THEN 'A' WHEN 2 THEN 'R' ELSE 'X' END AS TIPO FROM WT_PERSO ORDER BY ID"));
        new SField(ds, QStringLiteral("ID"), FieldType::Integer);
        tipo = new SField(ds, QStringLiteral("TIPO"), FieldType::FixedChar, 1);
        source = new SDataSource(&owner);
        source->SetDataSet(ds);
        group = new TDBRadioGroup(nullptr, QStringLiteral("DBRTipAnti"));
        group->SetCaption(QStringLiteral("  &Tipo de Anticipo  "));
        group->SetColumns(2);
        group->SetItems({QStringLiteral("&Anticipo"), QStringLiteral("&Remanente"), QStringLiteral("&Definitiva")});
        // Matched with the items by position: Definitiva, the third item, writes D.
        group->SetValues({QStringLiteral("A"), QStringLiteral("R"), QStringLiteral("D")});
        group->SetDataSource(source);
        group->SetDataField(QStringLiteral("TIPO"));
        group->resize(167, 54);
        group->show();
        ds->Open();
    }
    // Runs before the members are destroyed, so the group goes while its source and dataset still
    // exist.
    void TearDown() override { delete group; }

    QObject owner;
    SClientDataSet* ds = nullptr;
    SField* tipo = nullptr;
    SDataSource* source = nullptr;
    TDBRadioGroup* group = nullptr;
    RecordingMessageService messages;
};

TEST_F(DBRadioGroupTest, ShowsTheFieldValueAndNoneForAValueOutsideTheItems)
{
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_TRUE(group->Button(0)->isChecked());
    ds->SetRecNo(3);
    EXPECT_EQ(group->ItemIndex(), -1);
    // With no match every button must be off; one left checked from record 1 would show a type the
    // record does not have.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(group->Button(i)->isChecked()) << i;
}

TEST_F(DBRadioGroupTest, AClickAssignsTheItemValueEnteringEditState)
{
    // The dataset is still browsing at this point, so the click has to start the edit before it
    // can write D.
    QTest::mouseClick(group->Button(2), Qt::LeftButton);
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(tipo->AsString(), QStringLiteral("D"));
    EXPECT_TRUE(group->Button(2)->isChecked());
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(DBRadioGroupTest, AReadOnlyGroupKeepsTheFieldValue)
{
    group->SetReadOnly(true);
    QTest::mouseClick(group->Button(1), Qt::LeftButton);
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(tipo->AsString(), QStringLiteral("A"));
    // Qt would check a radio button by itself on a click, so the group has to keep the mark on the
    // item that agrees with the field.
    EXPECT_TRUE(group->Button(0)->isChecked());
    EXPECT_FALSE(group->Button(1)->isChecked());
}

// A window where Alt+D is both a label's and an item's (nobody sorted the marks out): pressing it,
// twice, only moves the focus; the arrows only move it between the items; the item's own key
// (Alt+R, Remanente's alone) and Space choose.
TEST_F(DBRadioGroupTest, AnAmbiguousMnemonicAndTheArrowsOnlyMoveTheFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("&Descripción"), &window);
    auto* edit = new TDBEdit(&window, QStringLiteral("DBENombre"));
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    // The window becomes the group's parent and would delete it when it ends.
    group->setParent(&window);
    layout->addWidget(group);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    const auto alt = [](char letra) {
        // Keys go to whichever widget has the focus, as they would from the keyboard; the window
        // then finds who owns the mnemonic. Without the wait below, a check that nothing was
        // written could pass before a late click wrote it.
        QTest::keyClick(QApplication::focusWidget(), letra, Qt::AltModifier);
        // A button pressed by its own mnemonic clicks once its animation ends.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::focusWidget()
                                     || !qobject_cast<QRadioButton*>(QApplication::focusWidget())
                                     || !static_cast<QRadioButton*>(QApplication::focusWidget())->isDown(),
                                 5000);
    };
    QSet<QWidget*> focos;
    // Each press of an ambiguous key takes the focus to one of its owners in turn. Three presses
    // are enough to reach both, whichever comes first, so the widgets are gathered in a set and no
    // order is required.
    for (int vez = 0; vez < 3; ++vez) {
        alt('d');
        focos.insert(QApplication::focusWidget());
        EXPECT_EQ(ds->State(), DataSetState::Browse) << vez;
        EXPECT_EQ(tipo->AsString(), QStringLiteral("A"));
    }
    EXPECT_TRUE(focos.contains(group->Button(2))) << "the focus went to Definitiva in turn";

    // Focus is given as the Tab key would give it, which chooses nothing: the field still holds A.
    group->Button(0)->setFocus(Qt::TabFocusReason);
    // The state is checked after each arrow, since a single one that chose its item would already
    // have put the record into edit.
    for (const Qt::Key flecha : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down}) {
        QTest::keyClick(QApplication::focusWidget(), flecha);
        EXPECT_EQ(ds->State(), DataSetState::Browse);
        EXPECT_EQ(tipo->AsString(), QStringLiteral("A"));
    }
    EXPECT_EQ(QApplication::focusWidget(), group->Button(1)) << "the arrows moved the focus";

    alt('r');
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(tipo->AsString(), QStringLiteral("R"));
    // Returns the record to browsing with its stored A, so that the next choice starts from there
    // and not from R.
    ds->Cancel();
    group->Button(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(group->Button(2), Qt::Key_Space);
    EXPECT_EQ(tipo->AsString(), QStringLiteral("D"));
    ds->Cancel();
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
    // Takes the group out before the window is destroyed. Otherwise the window would delete it and
    // TearDown() would delete it a second time.
    group->setParent(nullptr);
}

TEST_F(DBRadioGroupTest, ItemsFillTheColumnsTopToBottom)
{
    // Three items in two columns: the first two stand one above the other on the left, and the
    // third begins the second column.
    EXPECT_LT(group->Button(0)->x(), group->Button(2)->x());
    EXPECT_EQ(group->Button(0)->x(), group->Button(1)->x());
    EXPECT_LT(group->Button(0)->y(), group->Button(1)->y());
}

}  // namespace
