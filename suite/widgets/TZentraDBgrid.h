#pragma once
// The suite's striped data grid. The current row follows the dataset, and choosing a row moves
// the dataset there (SetRecNo, which posts pending edits; a refused post keeps the view on the
// dataset's row). A cell of an editable column edits the field (see TZentraGridModel::setData);
// the record is posted when the user moves to another row or through the navigator. A cell value
// the field refuses is reported once and the cell's editor opens again with the typed text
// selected, so the user corrects it.
// ColorFilaA/ColorFilaB colour even/odd rows (invalid: the palette's), ColorFoco the focused
// cell. Column widths not set come from the fields' display widths, or, with FitToContents, from
// the texts of the rows in sight: never from every row, so that showing the grid reads only the
// visible rows.
#include "TZentraGridModel.h"
#include <QTableView>

namespace zentra {

class TZentraDBgrid : public QTableView {
    Q_OBJECT
public:
    explicit TZentraDBgrid(QWidget* parent = nullptr, const QString& name = QString());

    SDataSource* DataSource() const { return m_model->DataSource(); }
    void SetDataSource(SDataSource* source) { m_model->SetDataSource(source); }
    TZentraGridModel* Model() const { return m_model; }

    // Columns; with none the grid shows every field of the dataset.
    TZentraGridColumn* AddColumn(const QString& fieldName, int width = -1);
    TZentraGridColumn* Column(int index) const { return m_model->ColumnDef(index); }
    int ColumnCount() const { return m_model->ColumnDefCount(); }
    void ClearColumns() { m_model->ClearColumns(); }

    QColor ColorFilaA() const { return m_model->ColorFilaA(); }
    void SetColorFilaA(const QColor& c) { m_model->SetColorFilaA(c); }
    QColor ColorFilaB() const { return m_model->ColorFilaB(); }
    void SetColorFilaB(const QColor& c) { m_model->SetColorFilaB(c); }
    QColor ColorFoco() const { return m_colorFoco; }
    void SetColorFoco(const QColor& c);
    // No in-place editing at all.
    bool ReadOnly() const { return m_model->ReadOnly(); }
    void SetReadOnly(bool on);
    void SetIndicator(bool on);

    // Applies the column widths again (after titles or fields changed).
    void LayoutColumns();
    // Columns without a width of their own (none set in code, none the user gave) fit their title
    // and the widest text of the rows in sight when the grid first shows with rows; numbers and
    // dates widen as wider ones come into sight, so they are never cut short; the last such column
    // takes the width left. Off by default.
    void SetFitToContents(bool on);
    bool FitToContents() const { return m_fitToContents; }
    // Where the user's column widths are kept (QSettings, under "columnas/<key>"); empty: not kept.
    void SetSettingsKey(const QString& key);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void SyncCurrent();
    void UserMoved(const QModelIndex& current);
    void SortBy(int column);
    void KeepWidth(int column, int width);
    int DefaultWidth(int column) const;
    int UserWidth(int column) const;
    // Neither set in code nor given by the user: the fit decides.
    bool IsAuto(int column) const;
    // What the title and the texts of the rows in sight need.
    int ContentWidth(int column);
    void FitColumns();
    void WidenForRowsInSight();
    void FillLastColumn();
    // Hands the model the rows in sight (0 while hidden).
    void TellRowsShown();
    TZentraGridModel* m_model;
    QColor m_colorFoco;
    bool m_syncing = false;
    bool m_laying = false;
    bool m_sorting = false;
    QString m_settingsKey;
    // Widths the user gave (dragged, or kept under the settings key); 0: none.
    QVector<int> m_userWidths;
    // Widths the fit gave; 0: not fitted.
    QVector<int> m_fitted;
    bool m_fitToContents = false;
    bool m_fittedWithRows = false;
    int m_sortedColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // While a commit runs, its message box takes the focus from the editor: that is no new commit.
    bool m_committing = false;
};

}  // namespace zentra
