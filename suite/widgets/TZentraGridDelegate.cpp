/*
 * Moves cell values between the model and their editors. The column definition picks the editor: a
 * pick list gives a combo box, anything else the default editor. When an editor opens,
 * setEditorData fills it, with the text the model last refused for that cell if there is one; on
 * commit, setModelData hands the value to the model's setData.
 */
#include "TZentraGridDelegate.h"
#include "TZentraGridModel.h"
#include <QComboBox>
#include <QLineEdit>

namespace zentra {

TZentraGridDelegate::TZentraGridDelegate(TZentraGridModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget* TZentraGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    const TZentraGridColumn* column = m_model->ColumnDef(index.column());
    if (column && !column->PickList().isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->addItems(column->PickList());
        return combo;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TZentraGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const TZentraGridColumn* column = m_model->ColumnDef(index.column());
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && column) {
        // A value that matches no item leaves the combo without a selection; setModelData then
        // writes nothing, so closing the editor does not replace the value.
        combo->setCurrentIndex(column->PickIndexOf(index.data(Qt::EditRole).toString()));
        return;
    }
    QString refused;
    // Taking the text also clears it in the model, so the next editor on this cell starts from the
    // field's value again.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && m_model->TakeRefusedText(index, &refused)) {
        line->setText(refused);
        line->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TZentraGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentIndex() >= 0)
            model->setData(index, TZentraGridColumn::PickValue(combo->currentText()), Qt::EditRole);
        return;
    }
    // Leaving a cell untouched must not put the dataset into edit state.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->text() == index.data(Qt::EditRole).toString())
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace zentra
