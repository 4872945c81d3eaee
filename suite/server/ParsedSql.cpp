/*
 * Finds the placeholders of an SQL text once and rewrites them as numbered marks for either
 * engine. The constructor keeps each placeholder's position and the index of its name; Render
 * copies the text between them and puts the marks in.
 */
#include "SqlLexer.h"
#include "SqlTypes.h"

namespace zentra {

ParsedSql::ParsedSql(const QString& text) : m_text(text)
{
    SqlLexer lexer(m_text);
    SqlToken token;
    while (lexer.Next(&token)) {
        if (token.kind != SqlTokenKind::Placeholder) continue;
        const QStringView name = lexer.Name(token);
        int index = -1;
        for (int k = 0; k < m_names.size(); ++k) {
            // A repeated name, in either case, shares one index and so one value: :a, :B, :A
            // render as ?1, ?2, ?1.
            if (name.compare(m_names[k], Qt::CaseInsensitive) == 0) {
                index = k;
                break;
            }
        }
        if (index < 0) {
            index = static_cast<int>(m_names.size());
            m_names.append(name.toString());
        }
        m_slots.append(Slot{static_cast<int>(token.start), static_cast<int>(token.length), index});
    }
}

QString ParsedSql::Render(QChar mark) const
{
    QString out;
    out.reserve(m_text.size() + m_slots.size() * 2);
    qsizetype from = 0;
    for (const Slot& slot : m_slots) {
        out.append(QStringView(m_text).mid(from, slot.start - from));
        out.append(mark);
        out.append(QString::number(slot.index + 1));
        from = slot.start + slot.length;
    }
    out.append(QStringView(m_text).mid(from));
    return out;
}

const QString& ParsedSql::ForSqlite() const
{
    // Rendered on first use and kept; a null string means not rendered yet.
    if (m_sqlite.isNull()) m_sqlite = Render(QLatin1Char('?'));
    return m_sqlite;
}

const QString& ParsedSql::ForPostgres() const
{
    if (m_postgres.isNull()) m_postgres = Render(QLatin1Char('$'));
    return m_postgres;
}

}  // namespace zentra
