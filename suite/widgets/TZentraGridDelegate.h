#pragma once
// Cell editor of TZentraDBgrid: a combo box for columns with a pick list, the default line edit
// otherwise.
#include <QStyledItemDelegate>

namespace zentra {

class TZentraGridModel;

class TZentraGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TZentraGridDelegate(TZentraGridModel* model, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TZentraGridModel* m_model;
};

}  // namespace zentra
