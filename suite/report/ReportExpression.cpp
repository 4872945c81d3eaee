/*
 * Turns the text of a report object into an ordered list of parts. Parse cuts the text at its
 * square brackets, collects what lies outside as literals and hands each bracket's content to
 * ParseInside, which recognises one expression by trying built-in names, then a field, then a
 * call, and last a variable. ParseTerm goes straight to ParseInside for a text without brackets.
 * Only the form is checked here; whether the datasets, variables and bands exist is left to
 * ReportElementReader::CheckExpression.
 */
#include "ReportExpression.h"
#include "Error.h"
#include <QRegularExpression>

namespace zentra {

namespace {

// Captures the opening "<" (1), the dataset (2), the field (3) and the closing ">" (4). The
// brackets are optional one by one, so callers must compare groups 1 and 4 to refuse a lone one.
const QRegularExpression& FieldPattern()
{
    // Ds."FIELD", optionally between angle brackets.
    static const QRegularExpression re(
        QStringLiteral(R"re(^\s*(<)?\s*([A-Za-z_][A-Za-z0-9_]*)\s*\.\s*"([^"]+)"\s*(>)?\s*$)re"));
    return re;
}

const QRegularExpression& CallPattern()
{
    // The greedy group runs to the last ")", so a parenthesis inside a quoted field name stays in
    // the arguments, and the option lets them span line breaks.
    static const QRegularExpression re(QStringLiteral(R"re(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*\((.*)\)\s*$)re"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression& NamePattern()
{
    static const QRegularExpression re(QStringLiteral(R"re(^[A-Za-z_][A-Za-z0-9_]*$)re"));
    return re;
}

bool IsName(const QString& s) { return NamePattern().match(s).hasMatch(); }

}  // namespace

// The order of the tests matters: built-in names come before variables, so a variable called
// "date" in any case can never be reached.
ReportExpression::Part ReportExpression::ParseInside(const QString& inside)
{
    const QString t = inside.trimmed();
    if (t.isEmpty()) throw Error(QStringLiteral("hay unos corchetes «[]» sin expresión"));
    Part p;
    if (t.compare(QLatin1String("PAGE#"), Qt::CaseInsensitive) == 0) {
        p.kind = Kind::Page;
        return p;
    }
    if (t.compare(QLatin1String("TOTALPAGES#"), Qt::CaseInsensitive) == 0) {
        p.kind = Kind::TotalPages;
        return p;
    }
    if (t.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0) {
        p.kind = Kind::Date;
        return p;
    }
    if (t.compare(QLatin1String("TIME"), Qt::CaseInsensitive) == 0) {
        p.kind = Kind::Time;
        return p;
    }
    if (const auto m = FieldPattern().match(t); m.hasMatch()) {
        // A group that took no part has length 0, so both lengths are 1 or both 0 in a well-formed
        // field; <Ds."X" gives 1 and 0 and is refused.
        if (m.capturedLength(1) != m.capturedLength(4))
            throw Error(QStringLiteral("los signos «<» y «>» de «%1» no se corresponden").arg(t));
        p.kind = Kind::Field;
        p.dataSet = m.captured(2);
        p.field = m.captured(3);
        return p;
    }
    if (const auto m = CallPattern().match(t); m.hasMatch()) {
        // Upper-cased for the comparison only; the message for an unknown function quotes it as
        // written.
        const QString function = m.captured(1).toUpper();
        const QString args = m.captured(2);
        if (function == QLatin1String("COUNT")) {
            const QString band = args.trimmed();
            if (!IsName(band))
                throw Error(QStringLiteral("COUNT necesita el nombre de una banda de datos, no «%1»").arg(args));
            p.kind = Kind::Count;
            p.band = band;
            return p;
        }
        if (function == QLatin1String("SUM")) {
            // The last comma is the separator, since a quoted field name may hold commas and a
            // band name cannot: <Ds."A,B">,Band splits into <Ds."A,B"> and Band.
            const int comma = args.lastIndexOf(QLatin1Char(','));
            if (comma < 0)
                throw Error(
                    QStringLiteral("SUM necesita un campo y una banda de datos: SUM(<Ds.\"CAMPO\">,Banda), no «%1»")
                        .arg(t));
            const auto f = FieldPattern().match(args.left(comma));
            const QString band = args.mid(comma + 1).trimmed();
            if (!f.hasMatch() || f.capturedLength(1) != f.capturedLength(4))
                throw Error(QStringLiteral("SUM necesita un campo escrito <Ds.\"CAMPO\">, no «%1»")
                                .arg(args.left(comma).trimmed()));
            if (!IsName(band))
                throw Error(QStringLiteral("SUM necesita el nombre de una banda de datos, no «%1»").arg(band));
            p.kind = Kind::Sum;
            p.dataSet = f.captured(2);
            p.field = f.captured(3);
            p.band = band;
            return p;
        }
        throw Error(QStringLiteral("la función «%1» no existe (se admiten SUM y COUNT)").arg(m.captured(1)));
    }
    if (IsName(t)) {
        p.kind = Kind::Variable;
        p.text = t;
        return p;
    }
    throw Error(QStringLiteral("la expresión «%1» no es un campo, una variable ni una función").arg(t));
}

// Text such as "Total: [x] kg" gives a literal, a variable and a literal. Empty literals are not
// stored and neighbouring characters share one part, so a text without expressions yields one
// part, or none when it is empty; IsLiteral counts on that.
ReportExpression ReportExpression::Parse(const QString& text)
{
    ReportExpression e;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
        const qsizetype nested = text.indexOf(QLatin1Char('['), i + 1);
        if (close < 0) throw Error(QStringLiteral("falta el «]» que cierra el «[» de «%1»").arg(text.mid(i)));
        // The bracket closes at the first "]", so another "[" before it means nesting, which is
        // refused.
        if (nested >= 0 && nested < close)
            throw Error(QStringLiteral("un «[» se abre dentro de otro en «%1»").arg(text.mid(i, close - i + 1)));
        // For "Página [PAGE#]", i is 7 and close is 13, so the 5 characters from 8 are taken and
        // reading goes on at 14.
        Part p = ParseInside(text.mid(i + 1, close - i - 1));
        // The pending literal goes in before the expression, to keep the parts in the order of the
        // text.
        if (!literal.isEmpty()) {
            Part lit;
            lit.text = literal;
            e.m_parts.push_back(std::move(lit));
            literal.clear();
        }
        e.m_parts.push_back(std::move(p));
        i = close + 1;
    }
    // Whatever follows the last bracket has not been stored yet.
    if (!literal.isEmpty()) {
        Part lit;
        lit.text = literal;
        e.m_parts.push_back(std::move(lit));
    }
    return e;
}

// The result holds exactly one part and never a literal, since ParseInside either recognises the
// whole term or throws.
ReportExpression ReportExpression::ParseTerm(const QString& term)
{
    ReportExpression e;
    if (term.contains(QLatin1Char('[')) || term.contains(QLatin1Char(']')))
        throw Error(QStringLiteral("la condición «%1» se escribe sin corchetes").arg(term));
    e.m_parts.push_back(ParseInside(term));
    return e;
}

}  // namespace zentra
