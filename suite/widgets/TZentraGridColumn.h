#pragma once
// One column of a TZentraDBgrid: the field it shows (by name), its title (the field's display
// label unless set), width in pixels (-1: from the field's display width), read-only flag,
// background colour (invalid: the grid's row colours) and pick list. A pick item of the form
// "S - Sí" assigns its code, the text before " - ", so that one-letter fields can offer readable
// choices; any other item assigns its whole text. Value words show a coded field as words ("S"
// shows "Sí"); the field keeps its code, which is also what a cell is edited and sorted by.
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace zentra {

class SField;

class TZentraGridColumn {
public:
    TZentraGridColumn(const QString& fieldName, std::function<void()> changed);

    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name) { m_fieldName = name; Changed(); }
    // The title as set (may be empty); see TitleFor for the shown one.
    const QString& Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; Changed(); }
    QString TitleFor(const SField* field) const;
    int Width() const { return m_width; }
    void SetWidth(int width) { m_width = width; Changed(); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; Changed(); }
    const QColor& Color() const { return m_color; }
    void SetColor(const QColor& color) { m_color = color; Changed(); }
    const QStringList& PickList() const { return m_pickList; }
    void SetPickList(const QStringList& items) { m_pickList = items; Changed(); }

    // The word shown for each code (compared without surrounding blanks); a code without one shows
    // as it is.
    void SetValueWords(const QList<QPair<QString, QString>>& words) { m_words = words; Changed(); }
    const QList<QPair<QString, QString>>& ValueWords() const { return m_words; }
    QString WordFor(const QString& fieldText) const;

    // The value a pick item assigns, and the item that shows a field text (-1: none).
    static QString PickValue(const QString& item);
    int PickIndexOf(const QString& fieldText) const;

private:
    void Changed() { if (m_changed) m_changed(); }
    QString m_fieldName, m_title;
    int m_width = -1;
    bool m_readOnly = false;
    QColor m_color;
    QStringList m_pickList;
    QList<QPair<QString, QString>> m_words;
    std::function<void()> m_changed;
};

}  // namespace zentra
