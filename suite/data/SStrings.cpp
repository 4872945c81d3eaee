/*
 * Keeps lines of text and calls the owner's callback after every change, once the new lines are in
 * place.
 */
#include "SStrings.h"
#include <QRegularExpression>

namespace zentra {

void SStrings::Clear()
{
    m_lines.clear();
    Changed();
}

void SStrings::Add(const QString& line)
{
    m_lines.append(line);
    Changed();
}

void SStrings::Assign(const QStringList& lines)
{
    m_lines = lines;
    Changed();
}

void SStrings::SetText(const QString& text)
{
    // The pair \r\n comes first so that it counts as one break, not two. Empty text gives an empty
    // list, and "a\n\n" gives "a" and one empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    m_lines = text.split(breaks);
    // A text ending in a line break has no empty last line.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty()) m_lines.removeLast();
    Changed();
}

QString SStrings::Text() const
{
    qsizetype size = 0;
    for (const QString& line : m_lines) size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& line : m_lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

}  // namespace zentra
