/*
 * Answers questions about a SELECT's structure by working from token positions, so expressions
 * come out exactly as they were written. TopLevelWords is the common base: the keyword search, the
 * ORDER BY search and the limits of the select list all use it. SelectExpressions then lexes the
 * text up to FROM a second time, cuts it into items at top-level commas and hands each one to
 * AddExpression.
 */
#include "SqlAnalyzer.h"
#include "SqlLexer.h"
#include <QList>

namespace zentra {

namespace {

// The words that stand outside parentheses, in order.
QList<SqlToken> TopLevelWords(const QString& sql)
{
    QList<SqlToken> words;
    SqlLexer lexer(sql);
    SqlToken t;
    int depth = 0;
    while (lexer.Next(&t)) {
        if (t.kind == SqlTokenKind::Symbol) {
            const QChar c = sql.at(t.start);
            if (c == QLatin1Char('(')) ++depth;
            else if (c == QLatin1Char(')')) --depth;
        } else if (t.kind == SqlTokenKind::Word && depth == 0) {
            words.append(t);
        }
    }
    return words;
}

bool Is(const QString& sql, const SqlToken& t, QLatin1String word)
{
    return QStringView(sql).mid(t.start, t.length).compare(word, Qt::CaseInsensitive) == 0;
}

// A plain name as the select list's aliases are written: ASCII letters, digits and '_', not
// starting with a digit.
bool IsIdentifier(QStringView text)
{
    if (text.isEmpty() || text.front().isDigit()) return false;
    for (QChar c : text)
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('_'))) return false;
    return true;
}

// One item of the select list: its tokens without blanks and comments, and whether a blank or a
// comment stood before each.
struct Item {
    QList<SqlToken> tokens;
    QList<bool> spaced;
};

void AddExpression(const QString& sql, Item item, QMap<QString, QString>& out)
{
    QList<SqlToken>& t = item.tokens;
    // DISTINCT or ALL is dropped only when a blank or comment and another token follow; alone, or
    // joined as in ALL.x, it stays as a name.
    if (t.size() > 1 && item.spaced[1]
        && (Is(sql, t.first(), QLatin1String("DISTINCT")) || Is(sql, t.first(), QLatin1String("ALL")))) {
        t.removeFirst();
        item.spaced.removeFirst();
    }
    if (t.isEmpty()) return;
    auto text = [&](qsizetype first, qsizetype last) {
        return sql.mid(t[first].start, t[last].End() - t[first].start);
    };
    auto word = [&](qsizetype i) {
        return t[i].kind == SqlTokenKind::Word && IsIdentifier(QStringView(sql).mid(t[i].start, t[i].length));
    };
    auto dot = [&](qsizetype i) { return t[i].kind == SqlTokenKind::Symbol && sql.at(t[i].start) == QLatin1Char('.'); };
    const qsizetype last = t.size() - 1;
    // The order of the cases matters: "a.cod_empl" gives COD_EMPL → a.cod_empl, "x AS y" gives Y →
    // x, and "x y" gives Y → x. If the bare alias were tried before AS, "x AS y" would yield "x
    // AS". When two items share a name the later one replaces the earlier.
    if (t.size() == 3 && word(0) && dot(1) && word(2) && !item.spaced[1] && !item.spaced[2]) {
        out.insert(text(2, 2).toUpper(), text(0, 2));
    } else if (t.size() >= 3 && word(last) && Is(sql, t[last - 1], QLatin1String("AS")) && item.spaced[last]
               && item.spaced[last - 1]) {
        out.insert(text(last, last).toUpper(), text(0, last - 2));
    } else if (t.size() >= 2 && word(last) && item.spaced[last] && !dot(last - 1)) {
        out.insert(text(last, last).toUpper(), text(0, last - 1));
    }
}

}  // namespace

bool SqlAnalyzer::HasTopLevelWord(QLatin1String word) const
{
    for (const SqlToken& t : TopLevelWords(m_sql))
        if (Is(m_sql, t, word)) return true;
    return false;
}

qsizetype SqlAnalyzer::ConditionPoint() const
{
    const QList<SqlToken> words = TopLevelWords(m_sql);
    // Searching backwards makes the last pair win; with fewer than two words the index starts
    // negative and the loop does not run.
    for (qsizetype i = words.size() - 2; i >= 0; --i)
        if (Is(m_sql, words[i], QLatin1String("ORDER")) && Is(m_sql, words[i + 1], QLatin1String("BY")))
            return words[i].start;
    return -1;
}

QString SqlAnalyzer::WithCondition(const QString& condition) const
{
    if (condition.isEmpty()) return m_sql;
    const qsizetype at = ConditionPoint();
    // No blank is added before the condition, so it must bring its own separator where the text
    // needs one.
    if (at < 0) return m_sql + condition;
    return m_sql.left(at) + condition + QStringLiteral("\r\n") + m_sql.mid(at);
}

QMap<QString, QString> SqlAnalyzer::SelectExpressions() const
{
    QMap<QString, QString> out;
    qsizetype listStart = -1, listEnd = -1;
    // A FROM inside parentheses, as in EXTRACT(YEAR FROM d), is not in these words and so cannot
    // end the list.
    for (const SqlToken& t : TopLevelWords(m_sql)) {
        if (listStart < 0 && Is(m_sql, t, QLatin1String("SELECT"))) {
            listStart = t.End();
        } else if (listStart >= 0 && Is(m_sql, t, QLatin1String("FROM"))) {
            listEnd = t.start;
            break;
        }
    }
    if (listStart < 0 || listEnd < 0) return out;

    // Lexing restarts at the beginning of the text, not at the list, so that token positions still
    // index m_sql.
    SqlLexer lexer(QStringView(m_sql).left(listEnd));
    SqlToken t;
    Item item;
    bool spaced = false;
    int depth = 0;
    while (lexer.Next(&t)) {
        if (t.start < listStart) continue;
        if (t.kind == SqlTokenKind::Blank || t.kind == SqlTokenKind::Comment) {
            spaced = true;
            continue;
        }
        if (t.kind == SqlTokenKind::Symbol) {
            const QChar c = m_sql.at(t.start);
            if (c == QLatin1Char('(')) ++depth;
            else if (c == QLatin1Char(')')) --depth;
            else if (c == QLatin1Char(',') && depth == 0) {
                AddExpression(m_sql, item, out);
                item = Item();
                spaced = false;
                continue;
            }
        }
        item.tokens.append(t);
        item.spaced.append(spaced);
        spaced = false;
    }
    // The last item has no comma after it to trigger this call.
    AddExpression(m_sql, item, out);
    return out;
}

}  // namespace zentra
