#pragma once
// Data-aware line edit. Shows the field's display text, and its edit text while it has the focus
// and the dataset is editing. The first key that changes the text puts a browsing dataset into
// edit state; the typed text is written with SetEditText when the edit loses the focus, on Return,
// and when the dataset posts. A value the field refuses is reported through the message service
// and the typed text stays so the user can correct it (a post then fails with the same refusal).
// Escape drops the typed text.
#include "TFieldDataLink.h"
#include <QColor>
#include <QLineEdit>

namespace zentra {

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class CharCase { Normal, Upper, Lower };

    explicit TDBEdit(QWidget* parent = nullptr, const QString& name = QString());

    SDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(SDataSource* source) { m_link->SetDataSource(source); }
    const QString& DataField() const { return m_link->FieldName(); }
    void SetDataField(const QString& name) { m_link->SetFieldName(name); }
    SField* Field() const { return m_link->Field(); }

    // The control's own read-only flag; a calculated or read-only field is never editable.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    CharCase GetCharCase() const { return m_charCase; }
    void SetCharCase(CharCase c);
    QColor Color() const { return m_color; }
    // The background; invalid: the palette's Base while editable, its Window while read-only.
    void SetColor(const QColor& color);
    // 0 (default): text fields limit typing to the field's width; > 0: that many characters.
    void SetMaxLength(int length);
    bool Modified() const { return m_modified; }

    // Writes the typed text to the field now; throws the field's refusal (text kept).
    void UpdateRecord();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Reload(bool force);
    void ReturnForCorrection();
    void ApplyEditable();
    void ApplyColor();
    bool IsEditingKey(const QKeyEvent* event) const;
    TFieldDataLink* m_link;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_writing = false;
    CharCase m_charCase = CharCase::Normal;
    QColor m_color;
    int m_maxLength = 0;
};

}  // namespace zentra
