/*
 * Translates between a field's text, the word shown for it and the pick item offered for it,
 * comparing codes without their outer blanks.
 */
#include "TZentraGridColumn.h"
#include "SField.h"

namespace zentra {

TZentraGridColumn::TZentraGridColumn(const QString& fieldName, std::function<void()> changed)
    : m_fieldName(fieldName), m_changed(std::move(changed))
{
}

QString TZentraGridColumn::TitleFor(const SField* field) const
{
    if (!m_title.isEmpty()) return m_title;
    return field ? field->DisplayLabel() : m_fieldName;
}

// "S - Sí" gives "S". An item that begins with the separator has no code before it and is returned
// whole.
QString TZentraGridColumn::PickValue(const QString& item)
{
    const qsizetype dash = item.indexOf(QStringLiteral(" - "));
    return dash > 0 ? item.left(dash).trimmed() : item;
}

QString TZentraGridColumn::WordFor(const QString& fieldText) const
{
    const QString code = fieldText.trimmed();
    for (const auto& [value, word] : m_words)
        if (value.trimmed() == code) return word;
    return fieldText;
}

// The first matching item wins when two share a code.
int TZentraGridColumn::PickIndexOf(const QString& fieldText) const
{
    const QString wanted = fieldText.trimmed();
    for (int i = 0; i < m_pickList.size(); ++i)
        if (PickValue(m_pickList.at(i)).trimmed() == wanted) return i;
    return -1;
}

}  // namespace zentra
