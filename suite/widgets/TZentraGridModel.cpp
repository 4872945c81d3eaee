/*
 * Presents a dataset's rows and fields as a table model. The source's signals arrive at Reset,
 * RowInserted, RowsAppended, RowRemoved and CurrentChanged, which turn them into model signals.
 * The row and column counts told to the views are cached and change between the begin and end
 * calls, because the dataset has already changed when its signal comes; a count that does not
 * agree leads to a full reset. Edits go the other way, through setData, which moves the dataset to
 * the row, puts it in edit state and assigns the field.
 */
#include "TZentraGridModel.h"
#include "MessageService.h"

namespace zentra {

namespace {
bool IsNumeric(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::Float;
}
}  // namespace

TZentraGridModel::TZentraGridModel(QObject* parent) : QAbstractTableModel(parent) {}

TZentraGridModel::~TZentraGridModel() = default;

void TZentraGridModel::SetDataSource(SDataSource* source)
{
    if (!m_links.Follow(source)) return;
    // The number of rows in sight may have been set before this source was; its dataset is told
    // now, and again below whenever the source changes dataset.
    if (source && source->DataSet()) source->DataSet()->SetRowsShown(m_rowsShown);
    if (source) {
        m_links.Connect(&SDataSource::dataSetChanged, this, &TZentraGridModel::Reset);
        m_links.Connect(&SDataSource::rowsReset, this, &TZentraGridModel::Reset);
        m_links.Connect(&SDataSource::rowInserted, this, &TZentraGridModel::RowInserted);
        m_links.Connect(&SDataSource::rowsAppended, this, &TZentraGridModel::RowsAppended);
        m_links.Connect(&SDataSource::dataSetChanged, this, [this] {
            if (SClientDataSet* ds = DataSet()) ds->SetRowsShown(m_rowsShown);
        });
        m_links.Connect(&SDataSource::rowRemoved, this, &TZentraGridModel::RowRemoved);
        m_links.Connect(&SDataSource::rowChanged, this, &TZentraGridModel::RowChanged);
        m_links.Connect(&SDataSource::currentChanged, this, &TZentraGridModel::CurrentChanged);
        // The same row again: this redraws its marker, which depends on the dataset's state.
        m_links.Connect(&SDataSource::stateChanged, this, [this] { CurrentChanged(m_currentRow); });
        m_links.Connect(&QObject::destroyed, this, [this] { Reset(); });
    }
    Reset();
}

int TZentraGridModel::LiveRowCount() const
{
    SClientDataSet* ds = DataSet();
    return ds && ds->Active() ? ds->RowCount() : 0;
}

// Maps a view row to a dataset row while beginInsertRows or beginRemoveRows runs, when views may
// still ask by the old numbering. With row 2 just inserted, view row 1 stays 1 and view row 2 is
// dataset row 3; with row 2 just removed, view row 2 has no data (-1) and view row 3 is dataset
// row 2.
int TZentraGridModel::DataRow(int row) const
{
    if (m_pendingInsert >= 0 && row >= m_pendingInsert) return row + 1;
    if (m_pendingRemove >= 0 && row >= m_pendingRemove) return row == m_pendingRemove ? -1 : row - 1;
    return row;
}

int TZentraGridModel::LiveColumnCount() const
{
    if (!m_columns.empty()) return static_cast<int>(m_columns.size());
    SClientDataSet* ds = DataSet();
    return ds ? ds->FieldCount() : 0;
}

void TZentraGridModel::Reset()
{
    beginResetModel();
    m_rowCount = LiveRowCount();
    m_columnCount = LiveColumnCount();
    SClientDataSet* ds = DataSet();
    m_currentRow = ds && ds->Active() ? ds->CurrentRow() : -1;
    endResetModel();
}

void TZentraGridModel::RowInserted(int row)
{
    // The dataset must hold exactly one row more than the views know of. If several changes came
    // together, single steps no longer describe them.
    if (LiveRowCount() != m_rowCount + 1 || row < 0 || row > m_rowCount) {
        Reset();
        return;
    }
    m_pendingInsert = row;
    beginInsertRows(QModelIndex(), row, row);
    // The mapping ends before the count grows: from here on view rows and dataset rows agree
    // again.
    m_pendingInsert = -1;
    ++m_rowCount;
    // The marker stays with its record: current row 4 becomes 5 when a row is inserted at 2.
    if (m_currentRow >= row) ++m_currentRow;
    endInsertRows();
}

// With 50 rows known, an append of 50 to 99 is accepted if the dataset now holds 100. Rows added
// at the end do not renumber the old ones, so no mapping is needed.
void TZentraGridModel::RowsAppended(int first, int last)
{
    if (LiveRowCount() != m_rowCount + (last - first + 1) || first != m_rowCount) {
        Reset();
        return;
    }
    beginInsertRows(QModelIndex(), first, last);
    m_rowCount = LiveRowCount();
    endInsertRows();
}

void TZentraGridModel::SetRowsShown(int rows)
{
    m_rowsShown = rows;
    if (SClientDataSet* ds = DataSet()) ds->SetRowsShown(rows);
}

// Views ask this when they near the end of the rows; with fetchMore it lets a long list be read in
// parts.
bool TZentraGridModel::canFetchMore(const QModelIndex& parent) const
{
    SClientDataSet* ds = DataSet();
    return !parent.isValid() && ds && ds->Active() && !ds->AllRowsRead();
}

void TZentraGridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent)) return;
    SClientDataSet* ds = DataSet();
    // Reading must not throw into Qt's view: a failure is told once, as any other.
    Guard([ds] { ds->FetchMore(); });
}

void TZentraGridModel::RowRemoved(int row)
{
    if (LiveRowCount() != m_rowCount - 1 || row < 0 || row >= m_rowCount) {
        Reset();
        return;
    }
    m_pendingRemove = row;
    beginRemoveRows(QModelIndex(), row, row);
    m_pendingRemove = -1;
    --m_rowCount;
    if (m_currentRow > row) --m_currentRow;
    else if (m_currentRow == row) m_currentRow = -1;
    endRemoveRows();
}

void TZentraGridModel::RowChanged(int row)
{
    if (row < 0 || row >= m_rowCount || m_columnCount == 0) return;
    emit dataChanged(index(row, 0), index(row, m_columnCount - 1));
}

// m_currentRow is set before the signals because headerData compares with it. Both the old and the
// new row are announced, so that the old marker is erased.
void TZentraGridModel::CurrentChanged(int row)
{
    const int previous = m_currentRow;
    m_currentRow = row;
    if (previous >= 0 && previous < m_rowCount && previous != row)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (row >= 0 && row < m_rowCount) emit headerDataChanged(Qt::Vertical, row, row);
}

// The first column added switches the grid from all fields to the named ones: a dataset of 8
// fields then shows 1 column. The model owns the column; the returned pointer stays valid as more
// are added, until ClearColumns or the model's end.
TZentraGridColumn* TZentraGridModel::AddColumn(const QString& fieldName)
{
    beginResetModel();
    // Runs at each change to the column. The repaint signals are skipped when there is nothing to
    // index; columnsChanged is still emitted, so the widths are laid out again.
    m_columns.push_back(std::make_unique<TZentraGridColumn>(fieldName, [this] {
        if (m_columnCount > 0) emit headerDataChanged(Qt::Horizontal, 0, m_columnCount - 1);
        if (m_rowCount > 0 && m_columnCount > 0)
            emit dataChanged(index(0, 0), index(m_rowCount - 1, m_columnCount - 1));
        emit columnsChanged();
    }));
    m_rowCount = LiveRowCount();
    m_columnCount = LiveColumnCount();
    endResetModel();
    emit columnsChanged();
    return m_columns.back().get();
}

// Pointers handed out by AddColumn and ColumnDef are invalid after this, and the table shows all
// fields again.
void TZentraGridModel::ClearColumns()
{
    beginResetModel();
    m_columns.clear();
    m_rowCount = LiveRowCount();
    m_columnCount = LiveColumnCount();
    endResetModel();
    emit columnsChanged();
}

TZentraGridColumn* TZentraGridModel::ColumnDef(int index) const
{
    return index >= 0 && index < static_cast<int>(m_columns.size()) ? m_columns[index].get() : nullptr;
}

// With columns defined the field is looked up by name at each call, so the columns survive a
// change of dataset. Callers must accept null.
SField* TZentraGridModel::FieldAt(int column) const
{
    SClientDataSet* ds = DataSet();
    if (!ds || column < 0) return nullptr;
    if (!m_columns.empty()) {
        if (column >= static_cast<int>(m_columns.size())) return nullptr;
        return ds->FindField(m_columns[column]->FieldName());
    }
    return column < ds->FieldCount() ? ds->Field(column) : nullptr;
}

void TZentraGridModel::SetColorFilaA(const QColor& c)
{
    m_colorA = c;
    if (m_rowCount > 0 && m_columnCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, m_columnCount - 1), {Qt::BackgroundRole});
}

void TZentraGridModel::SetColorFilaB(const QColor& c)
{
    m_colorB = c;
    if (m_rowCount > 0 && m_columnCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, m_columnCount - 1), {Qt::BackgroundRole});
}

int TZentraGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TZentraGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

QVariant TZentraGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return QVariant();
    SClientDataSet* ds = DataSet();
    const int row = DataRow(index.row());
    // A row being removed maps to -1 and shows empty.
    if (!ds || !ds->Active() || row < 0 || row >= ds->RowCount()) return QVariant();
    const TZentraGridColumn* column = ColumnDef(index.column());
    SField* field = FieldAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (!field) return QVariant();
        // Painting must not throw into Qt, and a message box per repaint would help no one: a
        // calculation that fails shows as an empty cell.
        try {
            // The current row is edited from the field itself; the others are read by row number,
            // without moving the dataset.
            if (role == Qt::EditRole && row == ds->CurrentRow()) return field->EditText();
            const QString text = ds->RowDisplayText(row, field);
            // A code is edited as the code, shown as its word.
            return role == Qt::DisplayRole && column ? column->WordFor(text) : text;
        } catch (...) {
            return QVariant();
        }
    case Qt::BackgroundRole:
        // The column's colour wins over the stripes. Row 0 takes colour A and row 1 colour B; an
        // invalid colour leaves the cell to the palette.
        if (column && column->Color().isValid()) return column->Color();
        if (row % 2 == 0 && m_colorA.isValid()) return m_colorA;
        if (row % 2 == 1 && m_colorB.isValid()) return m_colorB;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (field && IsNumeric(field->DataType())) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TZentraGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Narrow columns cut their titles: the whole title shows as the tooltip.
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal) {
        const QString title = headerData(section, orientation, Qt::DisplayRole).toString();
        const SField* field = section >= 0 && section < m_columnCount ? FieldAt(section) : nullptr;
        if (field && field->IsCalculated())
            return QString(title + QStringLiteral("\nColumna calculada: la lista no se ordena por ella."));
        return title;
    }
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columnCount) return QVariant();
        SField* field = FieldAt(section);
        if (const TZentraGridColumn* column = ColumnDef(section)) return column->TitleFor(field);
        return field ? field->DisplayLabel() : QVariant();
    }
    // Rows other than the current one have an empty label. The current one shows a sign for
    // inserting, editing or neither.
    if (section != m_currentRow) return QString();
    switch (DataSet() ? DataSet()->State() : DataSetState::Inactive) {
    case DataSetState::Insert: return QStringLiteral(u"\u2731");
    case DataSetState::Edit: return QStringLiteral(u"\u270E");
    default: return QStringLiteral(u"\u25B6");
    }
}

bool TZentraGridModel::CanEdit(const QModelIndex& index) const
{
    if (m_readOnly || !index.isValid()) return false;
    const TZentraGridColumn* column = ColumnDef(index.column());
    if (column && column->ReadOnly()) return false;
    SField* field = FieldAt(index.column());
    return field && !field->IsCalculated() && !field->ReadOnly();
}

Qt::ItemFlags TZentraGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (CanEdit(index)) f |= Qt::ItemIsEditable;
    return f;
}

// Returns true only when the field took the value. Errors inside are reported by Guard and do not
// reach the view.
bool TZentraGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !CanEdit(index)) return false;
    SClientDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return false;
    // A refusal found when the editor closes must belong to this attempt, not to an earlier one.
    ForgetRefusal();
    bool assigned = false;
    const bool ok = Guard([&] {
        if (index.row() != ds->CurrentRow()) ds->SetRecNo(index.row() + 1);
        // If the dataset did not reach the row, the value would land in another record, so nothing
        // is assigned.
        if (index.row() != ds->CurrentRow()) return;
        // A record already being edited or inserted keeps its state and its pending changes.
        if (ds->State() == DataSetState::Browse) ds->Edit();
        SField* field = FieldAt(index.column());
        if (!field) return;
        try {
            field->SetEditText(value.toString());
        } catch (...) {
            // Cell and text are kept for the grid, which reopens the editor with them; the
            // exception then goes on to Guard to be reported.
            m_refusedIndex = index;
            m_refusedText = value.toString();
            throw;
        }
        assigned = true;
    });
    // Guard also succeeds when the function above returned early, hence the second flag.
    return ok && assigned;
}

// Gives the text once, and only for the cell it was refused in; otherwise it leaves the caller's
// text untouched.
bool TZentraGridModel::TakeRefusedText(const QModelIndex& index, QString* text)
{
    if (!m_refusedIndex.isValid() || m_refusedIndex != index) return false;
    *text = m_refusedText;
    ForgetRefusal();
    return true;
}

void TZentraGridModel::ForgetRefusal()
{
    m_refusedIndex = QPersistentModelIndex();
    m_refusedText.clear();
}

}  // namespace zentra
