// The grid over a list read on demand (SClientDataSet::PacketRecords): it shows the first page at
// once, brings the next pages as the user pages down, and a move to the last record shows every row.
#include "MessageService.h"
#include "TZentraDBgrid.h"
#include "WidgetsTestDb.h"
#include <QTest>
#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

namespace {

constexpr int kPage = 40;
constexpr int kRows = 10000;

class GridPagingTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Without an order: the pages give the key's.
        ds = TemporalDataSet(&owner, QStringLiteral("SELECT ID, NOMBRE FROM WT_FILAS"));
        (new SField(ds, QStringLiteral("ID"), FieldType::Integer))->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
        new SField(ds, QStringLiteral("NOMBRE"), FieldType::String, 30);
        ds->SetPacketRecords(kPage);
        source = new SDataSource(&owner, QStringLiteral("dtsPrueba"));
        source->SetDataSet(ds);
        grid = new TZentraDBgrid(nullptr, QStringLiteral("DBGPrueba"));
        grid->resize(500, 300);
        grid->SetDataSource(source);
    }
    void TearDown() override { delete grid; }

    int IdAt(int row) const { return grid->Model()->index(row, 0).data().toInt(); }

    QObject owner;
    SClientDataSet* ds = nullptr;
    SDataSource* source = nullptr;
    TZentraDBgrid* grid = nullptr;
    RecordingMessageService messages;
};

TEST_F(GridPagingTest, PagingDownBringsTheNextRowsInOrderAndTheLastRecordShowsThemAll)
{
    // No QAbstractItemModelTester here: it calls fetchMore from its own reset handler and then
    // takes the rows that brings for a change inside the reset.
    grid->show();
    ds->Open();
    EXPECT_EQ(grid->Model()->rowCount(), kPage);
    grid->setFocus();
    for (int i = 0; i < 20 && grid->Model()->rowCount() == kPage; ++i) QTest::keyClick(grid, Qt::Key_PageDown);
    ASSERT_GT(grid->Model()->rowCount(), kPage) << "paging down past the rows read brought no more";
    EXPECT_LT(grid->Model()->rowCount(), kRows) << "every row was read to page down";
    for (int row : {0, kPage - 1, kPage, grid->Model()->rowCount() - 1}) EXPECT_EQ(IdAt(row), row + 1) << row;
    EXPECT_EQ(ds->RecNo(), grid->currentIndex().row() + 1);

    ds->Last();
    EXPECT_EQ(grid->Model()->rowCount(), kRows);
    EXPECT_EQ(grid->currentIndex().row(), kRows - 1);
    EXPECT_EQ(IdAt(kRows - 1), kRows);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

}  // namespace
