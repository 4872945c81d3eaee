#pragma once
// What the query by example needs to know of a SELECT statement, read with the server's statement
// lexer (SqlLexer): a keyword inside quotes, comments, placeholders or parentheses never counts.
// Keywords compare without regard to case. Keeps a copy of the text; nothing is cached.
#include <QMap>
#include <QString>

namespace zentra {

class SqlAnalyzer {
public:
    explicit SqlAnalyzer(QString sql) : m_sql(std::move(sql)) {}

    // Whether `word` stands in the statement itself, outside parentheses (a subquery's WHERE does
    // not count).
    bool HasTopLevelWord(QLatin1String word) const;
    // Where a condition goes: the start of the last top-level ORDER BY; -1 when there is none.
    qsizetype ConditionPoint() const;
    // The statement with `condition` placed before that ORDER BY (followed by CR LF), else at the
    // end. An empty condition gives the statement unchanged.
    QString WithCondition(const QString& condition) const;
    // Column name (upper case) → its expression in the select list, for the items that name a
    // column differently from their expression: "a.cod_empl" (COD_EMPL), "x AS y" and "x y" (Y).
    // A leading DISTINCT or ALL is not part of the expression. Plain names, "*", "t.*" and
    // expressions without an alias give nothing; so does a statement without SELECT … FROM.
    QMap<QString, QString> SelectExpressions() const;

private:
    QString m_sql;
};

}  // namespace zentra
