/*
 * Splits a statement's text into tokens, one for each call of SqlLexer::Next. Next looks at the
 * character at m_pos and the one after it, picks the kind, finds the token's end and moves m_pos
 * there, so the tokens follow each other without gaps.
 */
#include "SqlLexer.h"

namespace zentra {

namespace {

bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Index just past a quoted run that starts at `open`; a doubled quote stays inside.
qsizetype SkipQuoted(QStringView text, qsizetype open)
{
    // Either quote character works, and only the same one closes the run. In 'a''b' the pair at 2
    // and 3 is stepped over and the result is 6.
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
    return i;
}

}  // namespace

bool SqlLexer::Next(SqlToken* token)
{
    const qsizetype n = m_text.size();
    if (m_pos >= n) return false;
    const qsizetype i = m_pos;
    const QChar c = m_text[i];
    // At the last character this is a null QChar, which matches none of the pairs tested below.
    const QChar next = i + 1 < n ? m_text[i + 1] : QChar();
    SqlTokenKind kind = SqlTokenKind::Symbol;
    qsizetype end = i + 1;
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        kind = SqlTokenKind::Quoted;
        end = SkipQuoted(m_text, i);
    } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        kind = SqlTokenKind::Comment;
        const qsizetype eol = m_text.indexOf(QLatin1Char('\n'), i + 2);
        end = eol < 0 ? n : eol + 1;
    } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        kind = SqlTokenKind::Comment;
        const qsizetype close = m_text.indexOf(QLatin1String("*/"), i + 2);
        end = close < 0 ? n : close + 2;
    } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
        // Tested before the placeholder; otherwise the second colon of x::date would start one
        // named date.
        end = i + 2;  // a cast, never a placeholder
    } else if (c == QLatin1Char(':') && IsNameStart(next)) {
        kind = SqlTokenKind::Placeholder;
        end = i + 2;
        while (end < n && IsWordChar(m_text[end])) ++end;
    } else if (IsWordChar(c)) {
        kind = SqlTokenKind::Word;
        while (end < n && IsWordChar(m_text[end])) ++end;
    } else if (c.isSpace()) {
        kind = SqlTokenKind::Blank;
        while (end < n && m_text[end].isSpace()) ++end;
    }
    *token = SqlToken{kind, i, end - i};
    // `end` is at least one past the start, so a loop over Next always finishes.
    m_pos = end;
    return true;
}

}  // namespace zentra
