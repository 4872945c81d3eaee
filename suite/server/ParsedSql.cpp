#include "SqlTypes.h"

namespace zentra {

namespace {

bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Index just past a quoted run that starts at `open`; a doubled quote stays inside.
qsizetype SkipQuoted(const QString& text, qsizetype open)
{
    const QChar quote = text[open];
    qsizetype i = open + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;  // unterminated: the engine will say so
}

}  // namespace

ParsedSql::ParsedSql(const QString& text) : m_text(text)
{
    const qsizetype n = m_text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = m_text[i];
        const QChar next = i + 1 < n ? m_text[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = SkipQuoted(m_text, i);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype eol = m_text.indexOf(QLatin1Char('\n'), i + 2);
            i = eol < 0 ? n : eol + 1;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = m_text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            i += 2;  // a cast, never a placeholder
        } else if (c == QLatin1Char(':') && IsNameStart(next)) {
            qsizetype end = i + 2;
            while (end < n && IsNamePart(m_text[end])) ++end;
            const QString name = m_text.mid(i + 1, end - i - 1);
            int index = -1;
            for (int k = 0; k < m_names.size(); ++k) {
                if (m_names[k].compare(name, Qt::CaseInsensitive) == 0) {
                    index = k;
                    break;
                }
            }
            if (index < 0) {
                index = static_cast<int>(m_names.size());
                m_names.append(name);
            }
            m_slots.append(Slot{static_cast<int>(i), static_cast<int>(end - i), index});
            i = end;
        } else {
            ++i;
        }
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
    if (m_sqlite.isNull()) m_sqlite = Render(QLatin1Char('?'));
    return m_sqlite;
}

const QString& ParsedSql::ForPostgres() const
{
    if (m_postgres.isNull()) m_postgres = Render(QLatin1Char('$'));
    return m_postgres;
}

}  // namespace zentra
