/*
 * Keeps a table view and its dataset on the same row, sizes the columns and reopens a cell whose
 * text was refused. A row the user picks goes through UserMoved to the dataset; model signals
 * bring the dataset's row back through SyncCurrent, with m_syncing set so that this is not taken
 * for a new move. LayoutColumns applies the widths and then lets the fit refine them, with
 * m_laying set so that KeepWidth does not store them as the user's. The fit needs a visible grid
 * and counts as done once it has run with rows present.
 */
#include "TZentraDBgrid.h"
#include "MessageService.h"
#include "SField.h"
#include "TZentraGridDelegate.h"
#include <QHeaderView>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <algorithm>

namespace zentra {

TZentraDBgrid::TZentraDBgrid(QWidget* parent, const QString& name)
    : QTableView(parent), m_model(new TZentraGridModel(this))
{
    if (!name.isEmpty()) setObjectName(name);
    // Must come before the selectionModel() connection below: setModel gives the view a new
    // selection model.
    setModel(m_model);
    setItemDelegate(new TZentraGridDelegate(m_model, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(16);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { UserMoved(current); });
    // A reset while SortBy runs keeps the sort mark, because m_sorting is set then. Widths come
    // before SyncCurrent so that its scrollTo works with the final columns.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Rows read anew are in the server's order again.
        if (!m_sorting) {
            m_sortedColumn = -1;
            horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        }
        LayoutColumns();
        SyncCurrent();
    });
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TZentraDBgrid::SortBy);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { KeepWidth(column, width); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TZentraDBgrid::WidenForRowsInSight);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TZentraDBgrid::WidenForRowsInSight);
    connect(m_model, &TZentraGridModel::columnsChanged, this, &TZentraDBgrid::LayoutColumns);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TZentraDBgrid::SyncCurrent);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TZentraDBgrid::SyncCurrent);
    // The model emits the vertical header signal when the dataset's current row or state changes,
    // so this is how the view follows a move made outside the grid.
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o) {
        if (o == Qt::Vertical) SyncCurrent();
    });
}

TZentraGridColumn* TZentraDBgrid::AddColumn(const QString& fieldName, int width)
{
    TZentraGridColumn* column = m_model->AddColumn(fieldName);
    // Setting the width fires the column's change callback, which reaches LayoutColumns through
    // columnsChanged. With zero or less the column keeps -1 and is sized automatically.
    if (width > 0) column->SetWidth(width);
    return column;
}

// An invalid colour brings back the highlight of the default palette.
void TZentraDBgrid::SetColorFoco(const QColor& c)
{
    m_colorFoco = c;
    QPalette p = palette();
    p.setColor(QPalette::Highlight, c.isValid() ? c : QPalette().color(QPalette::Highlight));
    setPalette(p);
}

void TZentraDBgrid::SetReadOnly(bool on)
{
    m_model->SetReadOnly(on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
}

void TZentraDBgrid::SetIndicator(bool on)
{
    verticalHeader()->setVisible(on);
}

// Takes the largest of 40 pixels, the field's characters and the title. With letters 7 pixels wide
// on average, a field 60 characters wide is capped at 40 and asks for 40 * 7 + 10 = 290; a column
// without a field counts as 10 characters and asks for 80.
int TZentraDBgrid::DefaultWidth(int column) const
{
    const SField* field = m_model->FieldAt(column);
    const QString title = m_model->headerData(column, Qt::Horizontal).toString();
    const int chars = field ? std::min(field->DisplayWidth(), 40) : 10;
    // The title is measured in the header's own font: an average letter undercounts capitals.
    const int titleWidth = horizontalHeader()->fontMetrics().horizontalAdvance(title) + 16;
    return std::max({40, chars * fontMetrics().averageCharWidth() + 10, titleWidth});
}

int TZentraDBgrid::UserWidth(int column) const
{
    return column >= 0 && column < m_userWidths.size() ? m_userWidths.at(column) : 0;
}

bool TZentraDBgrid::IsAuto(int column) const
{
    const TZentraGridColumn* def = m_model->ColumnDef(column);
    return UserWidth(column) <= 0 && !(def && def->Width() > 0);
}

// Takes the first width that is set: the user's, the one set in code, the fitted one, the default.
// With a settings key the stored list replaces the widths in memory; without one, those dragged in
// this session stay.
void TZentraDBgrid::LayoutColumns()
{
    m_laying = true;
    const int columns = m_model->columnCount();
    if (!m_settingsKey.isEmpty()) {
        m_userWidths.clear();
        for (const QVariant& w : QSettings().value(QStringLiteral("columnas/") + m_settingsKey).toList())
            m_userWidths.append(w.toInt());
    }
    // Earlier fitted widths are kept by position, so reading the rows anew does not shrink the
    // columns; added columns start at 0, not fitted.
    m_fitted.resize(columns, 0);
    for (int c = 0; c < columns; ++c) {
        const TZentraGridColumn* def = m_model->ColumnDef(c);
        const int user = UserWidth(c);
        setColumnWidth(c, user > 0                    ? user
                          : def && def->Width() > 0  ? def->Width()
                          : m_fitted.at(c) > 0       ? m_fitted.at(c)
                                                     : DefaultWidth(c));
    }
    m_laying = false;
    if (!m_fittedWithRows) FitColumns();
    else WidenForRowsInSight();
}

// Clearing m_fittedWithRows makes the next layout measure afresh instead of only widening.
void TZentraDBgrid::SetFitToContents(bool on)
{
    m_fitToContents = on;
    m_fittedWithRows = false;
    LayoutColumns();
}

int TZentraDBgrid::ContentWidth(int column)
{
    int width = horizontalHeader()->sectionSizeHint(column);
    const int rows = m_model->rowCount();
    if (rows > 0) {
        // rowAt gives -1 where there is no row. With 5 rows of 20 pixels in a viewport 200 high,
        // rowAt(199) is -1 and the last row measured becomes 4.
        int first = rowAt(0), last = rowAt(viewport()->height() - 1);
        if (first < 0) first = 0;
        if (last < 0) last = rows - 1;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        for (int r = first; r <= last; ++r)
            width = std::max(width, itemDelegate()->sizeHint(option, m_model->index(r, column)).width());
    }
    // The grid's line between columns.
    return width + (showGrid() ? 1 : 0);
}

// Measures each automatic column again, so a column may also shrink here, unlike in
// WidenForRowsInSight. Columns with a width of their own stay at 0 in m_fitted.
void TZentraDBgrid::FitColumns()
{
    if (!m_fitToContents || !isVisible()) return;
    const int columns = m_model->columnCount();
    m_fitted.fill(0, columns);
    m_laying = true;
    for (int c = 0; c < columns; ++c) {
        if (!IsAuto(c)) continue;
        m_fitted[c] = ContentWidth(c);
        setColumnWidth(c, m_fitted.at(c));
    }
    m_laying = false;
    // With no rows the titles alone were measured, so the flag stays false and the next layout or
    // show fits again.
    m_fittedWithRows = m_model->rowCount() > 0;
    FillLastColumn();
}

// Runs on scrolling and data changes, and never narrows: a number column fitted at 60 grows to 75
// when a row needs 75 and stays at 60 when the rows need 50. Text columns keep their first fit, so
// the grid does not shift while scrolling through long texts.
void TZentraDBgrid::WidenForRowsInSight()
{
    if (!m_fitToContents || !isVisible() || !m_fittedWithRows) return;
    m_laying = true;
    // The second bound keeps the index valid when a signal arrives before LayoutColumns has
    // resized m_fitted to the new columns.
    for (int c = 0; c < m_model->columnCount() && c < m_fitted.size(); ++c) {
        const SField* field = m_model->FieldAt(c);
        if (!IsAuto(c) || !field) continue;
        const FieldType type = field->DataType();
        const bool numberOrDate = type == FieldType::Float || type == FieldType::SmallInt || type == FieldType::Integer
                                  || type == FieldType::LargeInt || type == FieldType::DateTime;
        if (!numberOrDate) continue;
        const int needed = ContentWidth(c);
        if (needed <= m_fitted.at(c)) continue;
        m_fitted[c] = needed;
        // The last column may already be stretched beyond its fitted width; it must not be pulled
        // in here.
        if (needed > columnWidth(c)) setColumnWidth(c, needed);
    }
    m_laying = false;
    FillLastColumn();
}

// In a viewport of 500 with 380 taken by the others, a last column fitted at 90 becomes 120; with
// 450 taken it stays at 90 and the grid scrolls sideways. A last column with a width set in code
// or by the user is left alone.
void TZentraDBgrid::FillLastColumn()
{
    const int last = m_model->columnCount() - 1;
    if (!m_fitToContents || last < 0 || last >= m_fitted.size() || !IsAuto(last)) return;
    int others = 0;
    for (int c = 0; c < last; ++c) others += columnWidth(c);
    const int width =
        std::max(m_fitted.at(last) > 0 ? m_fitted.at(last) : DefaultWidth(last), viewport()->width() - others);
    if (width == columnWidth(last)) return;
    m_laying = true;
    setColumnWidth(last, width);
    m_laying = false;
}

// FitColumns does nothing while the grid is hidden, so a grid filled before it was shown gets its
// fit here.
void TZentraDBgrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    TellRowsShown();
    if (!m_fittedWithRows) FitColumns();
    else WidenForRowsInSight();
}

void TZentraDBgrid::hideEvent(QHideEvent* event)
{
    QTableView::hideEvent(event);
    m_model->SetRowsShown(0);
}

// A viewport 210 high with rows of 20 gives 210 / 20 + 1 = 11 rows. The lower bound of 1 keeps the
// division valid.
void TZentraDBgrid::TellRowsShown()
{
    // The rows in sight, and the one cut at the bottom.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    m_model->SetRowsShown(isVisible() ? viewport()->height() / rowHeight + 1 : 0);
}

void TZentraDBgrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    TellRowsShown();
    if (!m_fittedWithRows) return;
    // A taller grid brings more rows into sight.
    WidenForRowsInSight();
    // Also needed while hidden, when WidenForRowsInSight returns before it reaches the last
    // column.
    FillLastColumn();
}

void TZentraDBgrid::SetSettingsKey(const QString& key)
{
    m_settingsKey = key;
    LayoutColumns();
}

// Without a settings key and without fitting, a dragged width is not remembered, and the next
// LayoutColumns replaces it. Widths the grid sets itself arrive with m_laying on and are ignored.
void TZentraDBgrid::KeepWidth(int column, int width)
{
    if (m_laying || width <= 0 || (m_settingsKey.isEmpty() && !m_fitToContents)) return;
    while (m_userWidths.size() <= column) m_userWidths.append(0);
    m_userWidths[column] = width;
    if (!m_settingsKey.isEmpty()) {
        QSettings settings;
        const QString key = QStringLiteral("columnas/") + m_settingsKey;
        // The stored list is filled with zeros, which mean no width given: dragging column 2 of 4
        // to 120 on an empty list stores 0, 0, 120, 0.
        QVariantList widths = settings.value(key).toList();
        while (widths.size() < m_model->columnCount()) widths.append(0);
        widths[column] = width;
        settings.setValue(key, widths);
    }
    // The last column, when no one sized it, gives or takes what the others now leave.
    FillLastColumn();
}

// Clicks on the same column alternate ascending and descending; another column starts ascending.
// The new column and order are recorded after the dataset has sorted, so a failed sort does not
// change what the next click does.
void TZentraDBgrid::SortBy(int column)
{
    SClientDataSet* ds = m_model->DataSet();
    SField* field = m_model->FieldAt(column);
    if (!ds || !ds->Active() || !field || field->IsCalculated()) {
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    QHeaderView* header = horizontalHeader();
    // The header has already turned its indicator; the first click on a column orders upwards.
    const Qt::SortOrder order =
        m_sortedColumn == column && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sorting = true;
    const bool ok = Guard([&] { ds->SortRows(field, order); });
    m_sorting = false;
    if (ok) {
        m_sortedColumn = column;
        m_sortOrder = order;
    }
    header->setSortIndicator(ok ? m_sortedColumn : -1, m_sortOrder);
}

// Moves the view to the dataset's row and keeps the column the user was in. It does nothing while
// the dataset's row lies outside the rows the model has announced, or when the view is already
// there, which also avoids a needless scroll.
void TZentraDBgrid::SyncCurrent()
{
    SClientDataSet* ds = m_model->DataSet();
    if (!ds || !ds->Active() || ds->CurrentRow() < 0 || ds->CurrentRow() >= m_model->rowCount()) return;
    const QModelIndex now = currentIndex();
    if (now.isValid() && now.row() == ds->CurrentRow()) return;
    m_syncing = true;
    const QModelIndex target = m_model->index(ds->CurrentRow(), now.isValid() ? now.column() : 0);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
    m_syncing = false;
}

void TZentraDBgrid::commitData(QWidget* editor)
{
    if (m_committing) return;
    m_committing = true;
    QTableView::commitData(editor);
    m_committing = false;
}

// A close request during a commit comes from the message box taking the focus; obeying it would
// remove the editor while its commit is still running. After a refusal the hint is dropped, so
// that Tab does not open the next cell.
void TZentraDBgrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_committing) return;
    const QPersistentModelIndex refused = m_model->RefusedIndex();
    QTableView::closeEditor(editor, refused.isValid() ? QAbstractItemDelegate::NoHint : hint);
    if (!refused.isValid()) return;
    // Once the editor is gone: the cell opens again with the refused text.
    QTimer::singleShot(0, this, [this, refused] {
        if (!refused.isValid()) return;
        setCurrentIndex(refused);
        // edit() leads to the delegate's setEditorData, which takes the refused text. If no editor
        // opens, the text is dropped here so that it does not turn up in a later one.
        if (!edit(refused, QAbstractItemView::AllEditTriggers, nullptr)) m_model->ForgetRefusal();
    });
}

void TZentraDBgrid::UserMoved(const QModelIndex& current)
{
    if (m_syncing || !current.isValid()) return;
    SClientDataSet* ds = m_model->DataSet();
    if (!ds || !ds->Active() || current.row() == ds->CurrentRow()) return;
    // A record being inserted stays current: the view is sent back to it.
    if (ds->State() == DataSetState::Insert) {
        SyncCurrent();
        return;
    }
    // Record numbers start at 1 and view rows at 0. The SyncCurrent that follows brings the view
    // back when the dataset did not move or landed elsewhere.
    Guard([&] { ds->SetRecNo(current.row() + 1); });
    SyncCurrent();
}

}  // namespace zentra
