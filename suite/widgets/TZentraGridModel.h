#pragma once
// The table model of TZentraDBgrid. Rows are the dataset's rows read so far (a record being
// inserted included; a dataset read on demand brings more through fetchMore); data() reads only
// the cell it is asked for, so calculated fields are computed for the rows a view shows and not
// for every fetched row. Without columns of its own the model shows
// every field of the dataset. The row count is kept in step with the dataset's row signals so that
// views see the begin/end notifications in the right order.
#include "SDataSource.h"
#include "TDataSourceLinks.h"
#include "TZentraGridColumn.h"
#include <QAbstractTableModel>
#include <QColor>
#include <memory>
#include <vector>

namespace zentra {

class TZentraGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TZentraGridModel(QObject* parent = nullptr);
    ~TZentraGridModel() override;

    SDataSource* DataSource() const { return m_links.Source(); }
    void SetDataSource(SDataSource* source);
    SClientDataSet* DataSet() const { return m_links.Source() ? m_links.Source()->DataSet() : nullptr; }

    // Columns of its own; none: every field of the dataset.
    TZentraGridColumn* AddColumn(const QString& fieldName);
    void ClearColumns();
    int ColumnDefCount() const { return static_cast<int>(m_columns.size()); }
    TZentraGridColumn* ColumnDef(int index) const;
    SField* FieldAt(int column) const;

    QColor ColorFilaA() const { return m_colorA; }
    void SetColorFilaA(const QColor& c);
    QColor ColorFilaB() const { return m_colorB; }
    void SetColorFilaB(const QColor& c);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool CanEdit(const QModelIndex& index) const;

    // The rows the view shows at once, handed to the dataset (SClientDataSet::SetRowsShown), so a
    // screen of calculated fields is asked of the server together; 0 while the view is hidden.
    void SetRowsShown(int rows);
    int RowsShown() const { return m_rowsShown; }

    // A dataset that reads its rows on demand (SClientDataSet::PacketRecords) reads its next page
    // when the view reaches the last row read.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves the dataset to the row, enters edit state and assigns the text (SetEditText); a
    // refusal is shown through the message service and gives false, and the refused text is kept
    // for the cell's next editor (TakeRefusedText), so the user corrects it instead of typing again.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // The text the last setData refused, once; false when none is waiting for that cell.
    QModelIndex RefusedIndex() const { return m_refusedIndex; }
    bool TakeRefusedText(const QModelIndex& index, QString* text);
    void ForgetRefusal();

signals:
    void columnsChanged();

private:
    void Reset();
    void RowInserted(int row);
    void RowsAppended(int first, int last);
    void RowRemoved(int row);
    void RowChanged(int row);
    void CurrentChanged(int row);
    int LiveRowCount() const;
    int LiveColumnCount() const;
    // The dataset changes before it signals; between begin and end of an insert or removal the
    // model must still show the rows as they were, so views and testers read consistent data.
    int DataRow(int row) const;
    QPersistentModelIndex m_refusedIndex;
    QString m_refusedText;
    int m_pendingInsert = -1;
    int m_pendingRemove = -1;
    TDataSourceLinks m_links;
    std::vector<std::unique_ptr<TZentraGridColumn>> m_columns;
    int m_rowCount = 0;
    int m_columnCount = 0;
    int m_currentRow = -1;
    QColor m_colorA, m_colorB;
    bool m_readOnly = false;
    int m_rowsShown = 0;
};

}  // namespace zentra
