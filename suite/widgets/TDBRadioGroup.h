#pragma once
// Data-aware radio group: one button per item, the item's value (Values, or the item's caption
// without '&' when Values has no line for it) compared with the field's text without surrounding
// blanks. A click assigns the value, putting a browsing dataset into edit state first; a refused
// value or a read-only group shows the field's value again. Items fill the columns top to
// bottom, the first columns taking the extra items.
// Only a deliberate choice changes the value: a click, Space on a button, or the button's own
// mnemonic. The focus arriving (Tab, the group's mnemonic, a mnemonic shared with another caption)
// and the arrow keys, which move the focus between the buttons, change nothing.
#include "TFieldDataLink.h"
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace zentra {

class TDBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget* parent = nullptr, const QString& name = QString());

    SDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(SDataSource* source) { m_link->SetDataSource(source); }
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    SField* Field() const { return m_link->Field(); }

    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }
    const QStringList& Items() const { return m_items; }
    void SetItems(const QStringList& items);
    const QStringList& Values() const { return m_values; }
    void SetValues(const QStringList& values) { m_values = values; Reload(); }
    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }

    // Index of the item matching the field's value; -1 when none does.
    int ItemIndex() const;
    QRadioButton* Button(int index) const;
    QString ItemValue(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild();
    void Reload();
    void Clicked(int index);
    TFieldDataLink* m_link;
    QButtonGroup* m_group;
    QList<QRadioButton*> m_buttons;
    QStringList m_items, m_values;
    int m_columns = 1;
    bool m_readOnly = false;
};

}  // namespace zentra
