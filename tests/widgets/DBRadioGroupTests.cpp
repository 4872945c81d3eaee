#include "MessageService.h"
#include "TDBRadioGroup.h"
#include "WidgetsTestDb.h"
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

namespace {

// A group over a one-letter code: the items of the advance type.
class DBRadioGroupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ds = TemporalDataSet(&owner, QStringLiteral("SELECT ID, CASE ID WHEN 1 THEN 'A' WHEN 2 THEN 'R' ELSE 'X' END AS TIPO FROM WT_PERSO ORDER BY ID"));
        new SField(ds, QStringLiteral("ID"), FieldType::Integer);
        tipo = new SField(ds, QStringLiteral("TIPO"), FieldType::FixedChar, 1);
        source = new SDataSource(&owner);
        source->SetDataSet(ds);
        group = new TDBRadioGroup(nullptr, QStringLiteral("DBRTipAnti"));
        group->SetCaption(QStringLiteral("  &Tipo de Anticipo  "));
        group->SetColumns(2);
        group->SetItems({QStringLiteral("&Anticipo"), QStringLiteral("&Remanente"), QStringLiteral("&Definitiva")});
        group->SetValues({QStringLiteral("A"), QStringLiteral("R"), QStringLiteral("D")});
        group->SetDataSource(source);
        group->SetDataField(QStringLiteral("TIPO"));
        group->resize(167, 54);
        group->show();
        ds->Open();
    }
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
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(group->Button(i)->isChecked()) << i;
}

TEST_F(DBRadioGroupTest, AClickAssignsTheItemValueEnteringEditState)
{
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
    EXPECT_TRUE(group->Button(0)->isChecked());
    EXPECT_FALSE(group->Button(1)->isChecked());
}

TEST_F(DBRadioGroupTest, ItemsFillTheColumnsTopToBottom)
{
    EXPECT_LT(group->Button(0)->x(), group->Button(2)->x());
    EXPECT_EQ(group->Button(0)->x(), group->Button(1)->x());
    EXPECT_LT(group->Button(0)->y(), group->Button(1)->y());
}

}  // namespace
