#pragma once
// The text of a report object, parsed: literal runs and the expressions written in square
// brackets. Inside brackets:
//   Ds."FIELD"                the display text of the field in the dataset's current row
//                             (also written <Ds."FIELD">)
//   name                      a report variable, valued by the report's value event
//   PAGE#  DATE  TIME         page number, date (dd/MM/yyyy) and time (HH:mm:ss) of the run
//   TOTALPAGES#               the number of pages of the prepared report («Página 1 de 3»)
//   SUM(<Ds."FIELD">,Band)    sum of the field over the rows that data band printed in the scope
//                             of the object's band (a group footer: its group; a page footer: its
//                             page; anything else: the whole report), in the field's display format
//   COUNT(Band)               how many times that data band printed in the same scope
// Built-in names and functions are matched without regard to case, variables and datasets
// exactly. Outside brackets everything is literal; a "]" outside brackets is literal too.
// Parse throws zentra::Error with a Spanish message (no line: the reader adds it).
#include <QString>
#include <vector>

namespace zentra {

class ReportExpression {
public:
    enum class Kind { Literal, Field, Variable, Page, Date, Time, Sum, Count, TotalPages };
    struct Part {
        Kind kind = Kind::Literal;
        QString text;      // Literal: the text; Variable: the name
        QString dataSet;   // Field, Sum
        QString field;     // Field, Sum
        QString band;      // Sum, Count
    };

    // A whole text with bracketed expressions.
    static ReportExpression Parse(const QString& text);
    // One bare expression, as a group condition is written (QryNmDAntc."RMT_ANTI").
    static ReportExpression ParseTerm(const QString& term);

    const std::vector<Part>& Parts() const { return m_parts; }
    bool IsEmpty() const { return m_parts.empty(); }
    // The text when it holds no expression at all.
    bool IsLiteral() const { return m_parts.empty() || (m_parts.size() == 1 && m_parts[0].kind == Kind::Literal); }

private:
    static Part ParseInside(const QString& inside);
    std::vector<Part> m_parts;
};

}  // namespace zentra
