/*
 * Drives a TZentraDBgrid through a real SDataSource and SClientDataSet over WT_FILAS and checks
 * the link both ways: what the dataset does must show in the grid's model, current index and
 * header, and what the user does with keys and mouse must reach the dataset. The fixture leaves
 * the dataset closed with the grid already bound, so a test can still change the command text or
 * add columns before it calls Open. How many rows were really read is judged by counting the
 * computations of a calculated field. Messages go to a recorder, which lets a test tell a silent
 * success from a refusal.
 */
#include "MessageService.h"
#include "TZentraDBgrid.h"
#include "WidgetsTestDb.h"
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace zentra;
using namespace zentra::test;

namespace {

// WT_FILAS with persistent fields and a calculated field that counts its computations.
class GridTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Row n of the table has ID n and NOMBRE "Fila n", so in this order the model's row r
        // shows ID r + 1.
        ds = TemporalDataSet(&owner, QStringLiteral("SELECT ID, NOMBRE, FECHA FROM WT_FILAS ORDER BY ID"));
        // The order of creation counts: with no columns added, the grid shows the fields as
        // columns 0 to 3, and tests reach DOBLE as column 3.
        new SField(ds, QStringLiteral("ID"), FieldType::Integer);
        auto* name = new SField(ds, QStringLiteral("NOMBRE"), FieldType::String, 30);
        name->SetDisplayLabel(QStringLiteral("Nombre de fila"));
        new SField(ds, QStringLiteral("FECHA"), FieldType::DateTime);
        new SField(ds, QStringLiteral("DOBLE"), FieldType::Integer, 0, FieldKind::Calculated);
        // Runs once for each computation of a row, so calcCalls measures how many rows the grid
        // made the dataset work out. ID 4 gives DOBLE 8.
        ds->OnCalcFields = [this](SClientDataSet* d) {
            ++calcCalls;
            d->FieldByName(QStringLiteral("DOBLE"))
                ->SetAsInteger(d->FieldByName(QStringLiteral("ID"))->AsInteger() * 2);
        };
        source = new SDataSource(&owner, QStringLiteral("dtsPrueba"));
        source->SetDataSet(ds);
        grid = new TZentraDBgrid(nullptr, QStringLiteral("DBGPrueba"));
        grid->resize(500, 300);
        grid->SetDataSource(source);
    }
    // The grid has no parent to free it. TearDown runs before the members are destroyed, so the
    // grid goes while the source and dataset it is bound to still exist.
    void TearDown() override { delete grid; }

    QObject owner;
    SClientDataSet* ds = nullptr;
    SDataSource* source = nullptr;
    TZentraDBgrid* grid = nullptr;
    int calcCalls = 0;
    RecordingMessageService messages;
};

TEST_F(GridTest, ModelKeepsItsContractThroughOpenInsertCancelAndClose)
{
    // Made before Open, because it checks the model on the signals it hears and must hear the
    // first reset too. In Warning mode it logs a breach instead of aborting.
    QAbstractItemModelTester tester(grid->Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ds->SetCommandText(QStringLiteral("SELECT ID, NOMBRE, FECHA FROM WT_FILAS WHERE ID <= 20 ORDER BY ID"));
    ds->Open();
    EXPECT_EQ(grid->Model()->rowCount(), 20);
    ds->SetRecNo(5);
    // The new record is a row of the model at once, before any post: 20 rows become 21, and Cancel
    // takes it away again.
    ds->Insert();
    EXPECT_EQ(grid->Model()->rowCount(), 21);
    ds->Cancel();
    EXPECT_EQ(grid->Model()->rowCount(), 20);
    ds->Close();
    EXPECT_EQ(grid->Model()->rowCount(), 0);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(GridTest, ShowingTheGridComputesOnlyTheVisibleRows)
{
    ds->Open();
    ASSERT_EQ(ds->RowCount(), 10000);
    // Rows computed while opening are left out; the count starts with the showing.
    calcCalls = 0;
    grid->show();
    // Paints the grid at once, without waiting for the event loop, so the cells in sight are asked
    // for before the count is read.
    grid->grab();
    // The whole height over the row height, plus one for a row cut at the bottom. If rows were 30
    // high, 300 / 30 + 1 = 11, so at most 13 computations would pass out of 10000 rows.
    const int visible = grid->height() / grid->verticalHeader()->defaultSectionSize() + 1;
    // Without this lower bound, a grid that painted nothing would pass the next check.
    EXPECT_GT(calcCalls, 0);
    EXPECT_LE(calcCalls, visible + 2);
    EXPECT_EQ(grid->Model()->index(3, 3).data().toString(), QStringLiteral("8"));
}

TEST_F(GridTest, CurrentRowFollowsTheDataSetAndAClickMovesIt)
{
    ds->Open();
    grid->show();
    // RecNo counts from one and model rows from zero: record 4 is row 3, and the click on row 6
    // below makes record 7 current.
    ds->SetRecNo(4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // grid itself.
    const QRect cell = grid->visualRect(grid->Model()->index(6, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(ds->RecNo(), 7);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
}

TEST_F(GridTest, TitlesDefaultToTheDisplayLabelAndColoursApplyByRowAndColumn)
{
    // Only ID gets a title of its own; NOMBRE has none and must fall back on the field's display
    // label.
    grid->AddColumn(QStringLiteral("ID"), 50)->SetTitle(QStringLiteral("Código"));
    TZentraGridColumn* name = grid->AddColumn(QStringLiteral("NOMBRE"));
    grid->SetColorFilaA(Qt::white);
    grid->SetColorFilaB(Qt::yellow);
    ds->Open();
    TZentraGridModel* m = grid->Model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Nombre de fila"))
        << "a cut title reads whole in its tooltip";
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nombre de fila"));
    EXPECT_EQ(grid->columnWidth(0), 50);
    // Rows alternate from the first: row 0 takes colour A, row 1 colour B.
    EXPECT_EQ(m->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(m->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    // A column's colour wins over the row's, but in that column alone: in row 1, cell 1 turns grey
    // and cell 0 stays yellow. It applies with the dataset already open.
    name->SetColor(QColor(233, 233, 233));
    EXPECT_EQ(m->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(233, 233, 233));
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
}

// One mix of the two read-only switches. Either one set is enough to keep the cell closed.
struct CellEditCase {
    const char* name;
    bool columnReadOnly;
    bool gridReadOnly;
    bool expectEdited;
};

// GridTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class GridCellEdit : public GridTest, public testing::WithParamInterface<CellEditCase> {};

TEST_P(GridCellEdit, TypingIntoACellAssignsTheFieldOnlyWhenTheColumnMayEdit)
{
    const CellEditCase& c = GetParam();
    grid->AddColumn(QStringLiteral("ID"));
    grid->AddColumn(QStringLiteral("NOMBRE"))->SetReadOnly(c.columnReadOnly);
    grid->SetReadOnly(c.gridReadOnly);
    ds->Open();
    grid->show();
    grid->setFocus();
    ds->SetRecNo(2);
    grid->setCurrentIndex(grid->Model()->index(1, 1));
    // The first key opens the editor and replaces the cell's text, so "Z" and then "ona" give
    // "Zona", not "Fila 2Zona".
    QTest::keyClicks(grid, QStringLiteral("Z"));
    // A read-only cell opens no editor. The block is then skipped and the checks below decide,
    // with only "Z" typed.
    if (auto* editor = grid->findChild<QLineEdit*>()) {
        QTest::keyClicks(editor, QStringLiteral("ona"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits through a queued call.
        QCoreApplication::processEvents();
    }
    if (c.expectEdited) {
        // Return assigns the field but does not post the record, so the dataset is still in Edit.
        EXPECT_EQ(ds->State(), DataSetState::Edit);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("Zona"));
        EXPECT_EQ(grid->Model()->index(1, 1).data().toString(), QStringLiteral("Zona"));
    } else {
        // Browse shows that the typing did not even begin an edit, which the unchanged text alone
        // would not prove.
        EXPECT_EQ(ds->State(), DataSetState::Browse);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("Fila 2"));
    }
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

// The last argument makes each case's name part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GridCellEdit,
                         testing::Values(CellEditCase{"editable", false, false, true},
                                         CellEditCase{"columnReadOnly", true, false, false},
                                         CellEditCase{"gridReadOnly", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A number the field refuses is said once, and the cell opens again with the typed text selected.
TEST_F(GridTest, ARefusedCellOpensAgainWithTheTypedTextForCorrection)
{
    grid->AddColumn(QStringLiteral("ID"));
    grid->AddColumn(QStringLiteral("NOMBRE"));
    ds->Open();
    grid->show();
    grid->setFocus();
    ds->SetRecNo(2);
    grid->setCurrentIndex(grid->Model()->index(1, 0));
    // Finds the editor open now. Call it again after each Return: the cell reopens with its own
    // editor, and a pointer kept from before may be dead.
    const auto editor = [this]() -> QLineEdit* {
        // Closed editors wait for a deferred delete, which processEvents does not carry out here
        // with no event loop running. Until then findChildren would still return them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    };
    // "1" opens the cell and ".2.3" completes "1.2.3", which an integer field cannot take.
    QTest::keyClicks(grid, QStringLiteral("1"));
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), QStringLiteral(".2.3"));
    QTest::keyClick(editor(), Qt::Key_Return);
    // Several rounds, since handling the queued commit can post further work, such as opening the
    // cell again.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.at(0).contains(QStringLiteral("1.2.3"))) << messages.messages.at(0).toStdString();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2) << "the field keeps its value";
    QLineEdit* again = editor();
    ASSERT_NE(again, nullptr) << "the cell is open again";
    EXPECT_EQ(again->text(), QStringLiteral("1.2.3"));
    EXPECT_EQ(again->selectedText(), QStringLiteral("1.2.3"));

    // The whole text is selected, so the key replaces it: the field gets 7, and not a refused
    // "1.2.37".
    QTest::keyClicks(again, QStringLiteral("7"));
    QTest::keyClick(again, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
    EXPECT_EQ(messages.messages.size(), 1);
    // The accepted 7 is still an unposted edit; it is dropped here so that it is never written.
    ds->Cancel();
}

TEST_F(GridTest, CalculatedColumnsAreNeverEditable)
{
    ds->Open();
    // Column 3 is DOBLE. NOMBRE in the same row is checked next to show that the grid does allow
    // editing, so the refusal belongs to the column.
    EXPECT_FALSE(grid->Model()->flags(grid->Model()->index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->Model()->flags(grid->Model()->index(0, 1)) & Qt::ItemIsEditable);
}

// A click on a title orders the rows read by that column, a second click the other way, the same
// record staying current; a calculated column and a record being inserted are left as they are.
TEST_F(GridTest, ATitleClickOrdersTheRowsAndKeepsTheCurrentRecord)
{
    // Twelve rows are enough to tell text order from numeric order: "Fila 10" sorts before "Fila
    // 2", but 10 comes after 2.
    ds->SetCommandText(QStringLiteral("SELECT ID, NOMBRE, FECHA FROM WT_FILAS WHERE ID <= 12 ORDER BY ID"));
    ds->Open();
    grid->show();
    ds->SetRecNo(2);  // Fila 2
    QHeaderView* header = grid->horizontalHeader();
    // Clicks the middle of the title, since a press near its edge would start a resize instead of
    // a sort.
    const auto clickTitle = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    };
    const auto names = [&] {
        QStringList out;
        for (int r = 0; r < 5; ++r) out << grid->Model()->index(r, 1).data().toString();
        return out.join(u',');
    };

    // Text order puts Fila 10, 11 and 12 ahead of Fila 2, so the current record moves from RecNo 2
    // to RecNo 5, row 4, while its contents stay the same.
    clickTitle(1);
    EXPECT_EQ(names(), QStringLiteral("Fila 1,Fila 10,Fila 11,Fila 12,Fila 2"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("Fila 2"));
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 4);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    clickTitle(1);
    EXPECT_EQ(names(), QStringLiteral("Fila 9,Fila 8,Fila 7,Fila 6,Fila 5"));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("Fila 2"));

    // Sorted as text, row 11 would hold 9; sorted as numbers it holds 12.
    clickTitle(0);
    EXPECT_EQ(grid->Model()->index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(grid->Model()->index(11, 0).data().toString(), QStringLiteral("12")) << "numbers in numeric order";

    // The rows keep the order by ID from the last click, but the header no longer marks any
    // column.
    clickTitle(3);  // calculated
    EXPECT_TRUE(grid->Model()->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString().endsWith(
        QStringLiteral("la lista no se ordena por ella."))) << "its title says so";
    EXPECT_EQ(grid->Model()->index(11, 0).data().toString(), QStringLiteral("12"));
    EXPECT_EQ(header->sortIndicatorSection(), -1);

    // Sorting while a record is being inserted is refused with a message. It is the only one in
    // the whole test, so the click on the calculated title said nothing.
    ds->Insert();
    clickTitle(1);
    EXPECT_EQ(ds->State(), DataSetState::Insert) << "the new record is kept";
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages.at(0), QStringLiteral("Grabe o cancele los cambios antes de ordenar la lista."));
    ds->Cancel();

    ds->Refresh();
    EXPECT_EQ(header->sortIndicatorSection(), -1) << "rows read anew come in the server's order";
}

// Fitted to what it shows: the first showing reads only the rows in sight, each column fits its
// title and its texts in sight, the last takes the width left (and follows the grid's width), and a
// width the user gives is the user's.
TEST_F(GridTest, FittedColumnsReadOnlyTheRowsInSightAndTheLastTakesTheWidthLeft)
{
    grid->AddColumn(QStringLiteral("ID"));
    // A title wider than any of the numbers under it, so here the title decides the column's
    // width.
    grid->AddColumn(QStringLiteral("DOBLE"))->SetTitle(QStringLiteral("El doble del identificador"));
    grid->AddColumn(QStringLiteral("NOMBRE"));
    grid->SetFitToContents(true);
    grid->resize(700, 300);
    ds->Open();
    ASSERT_EQ(ds->RowCount(), 10000);
    calcCalls = 0;
    grid->show();
    grid->grab();
    const int visibles = grid->height() / grid->verticalHeader()->defaultSectionSize() + 1;
    // Each row in sight may be computed twice, once to measure and once to paint. With 11 rows in
    // sight the limit would be 2 * (11 + 2) = 26.
    EXPECT_LE(calcCalls, 2 * (visibles + 2)) << "only the rows in sight are read, to measure and to paint";
    const QFontMetrics titulos = grid->horizontalHeader()->fontMetrics();
    // The style leaves this margin on both sides of a title, hence twice.
    const int margen = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid->horizontalHeader());
    for (int c = 0; c < 3; ++c) {
        const QString titulo = grid->Model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_LE(titulos.horizontalAdvance(titulo) + margen, grid->columnWidth(c)) << titulo.toStdString();
    }
    // Compared with the viewport's width, which already leaves out the row header and any scroll
    // bar.
    const auto ancho = [this] { return grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2); };
    EXPECT_EQ(ancho(), grid->viewport()->width()) << "no blank beside the last column";
    const int titulo = grid->columnWidth(1);

    // Stands for the user dragging the border: from here on the width counts as the user's, and
    // neither a resize nor a Refresh may fit it again.
    grid->horizontalHeader()->resizeSection(0, 150);
    EXPECT_EQ(grid->columnWidth(0), 150);
    EXPECT_EQ(ancho(), grid->viewport()->width()) << "the last column gives what the user took";
    // The extra width goes to the last column alone; the first two keep theirs.
    grid->resize(900, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(ancho(), grid->viewport()->width());
    EXPECT_EQ(grid->columnWidth(0), 150) << "the user's width stays";
    EXPECT_EQ(grid->columnWidth(1), titulo);
    ds->Refresh();
    EXPECT_EQ(grid->columnWidth(0), 150);
    EXPECT_EQ(grid->columnWidth(1), titulo) << "a new reading keeps the fitted widths";
}

// Widths a clerk gives the columns come back in the next window with the same key.
TEST_F(GridTest, ColumnWidthsAreKeptForTheNextWindow)
{
    // QSettings outlives the program, so widths left by an earlier run that stopped halfway would
    // spoil the 120 expected below.
    QSettings().remove(QStringLiteral("columnas/prueba"));
    grid->AddColumn(QStringLiteral("ID"), 50);
    grid->AddColumn(QStringLiteral("NOMBRE"), 120);
    grid->SetSettingsKey(QStringLiteral("prueba"));
    ds->Open();
    EXPECT_EQ(grid->columnWidth(1), 120);
    // Must be stored at once: the second grid reads it while this one is still open.
    grid->horizontalHeader()->resizeSection(1, 210);

    // Another window's grid, built as the first was.
    const auto otra = [this](const QString& key) {
        auto g = std::make_unique<TZentraDBgrid>(nullptr, QStringLiteral("DBGOtra"));
        g->AddColumn(QStringLiteral("ID"), 50);
        g->AddColumn(QStringLiteral("NOMBRE"), 120);
        g->SetDataSource(source);
        g->SetSettingsKey(key);
        return g;
    };
    const auto next = otra(QStringLiteral("prueba"));
    EXPECT_EQ(next->columnWidth(0), 50) << "an untouched column keeps its designed width";
    EXPECT_EQ(next->columnWidth(1), 210);
    const auto other = otra(QStringLiteral("otra"));
    EXPECT_EQ(other->columnWidth(1), 120) << "another key, another set of widths";
    // Removes the group with both keys, so nothing stays behind for later runs.
    QSettings().remove(QStringLiteral("columnas"));
}

}  // namespace
