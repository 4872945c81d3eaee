// What the query by example reads of a statement: keywords outside quotes, comments, placeholders
// and parentheses; where a condition goes; the select list's expressions.
#include "SqlAnalyzer.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using zentra::SqlAnalyzer;

using zentra::test::S;
using zentra::test::Thrown;

namespace {

struct WhereCase {
    const char* name;
    const char* sql;
    bool hasWhere;
};
void PrintTo(const WhereCase& c, std::ostream* os) { *os << c.name; }

// Only a WHERE of the outer statement counts, and it must be a whole word. The doubled quote in
// 'it''s WHERE' does not end the text, so the word after it is still quoted. A row with WHERE both
// outside and inside a subquery is true because of the outer one.
const WhereCase kWheres[] = {
    {"AWhere", "SELECT A FROM T WHERE A > 0", true},
    {"LowerCaseAfterALineBreak", "select a from t\r\nwhere a > 0", true},
    {"NoWhere", "SELECT A FROM T", false},
    {"OnlyInASubquery", "SELECT A FROM (SELECT A FROM U WHERE A > 0) X", false},
    {"InTheStatementAndASubquery", "SELECT A FROM T WHERE A IN (SELECT B FROM U WHERE B > 0)", true},
    {"InAQuotedText", "SELECT 'WHERE' FROM T", false},
    {"AQuotedName", "SELECT \"WHERE\" FROM T", false},
    {"InALineComment", "SELECT A FROM T -- WHERE A > 0", false},
    {"InABlockComment", "SELECT A FROM T /* WHERE */", false},
    {"APlaceholderNamedWhere", "SELECT A FROM T ORDER BY :WHERE", false},
    {"PartOfOtherNames", "SELECT NOWHERE, WHERE_X FROM T", false},
    {"InTextWithADoubledQuote", "SELECT 'it''s WHERE' FROM T", false},
};

class TopLevelWhere : public testing::TestWithParam<WhereCase> {};

TEST_P(TopLevelWhere, IsTheStatementsOwn)
{
    const WhereCase& c = GetParam();
    // The word is passed in upper case, while one of the rows has it in lower case, so the match
    // must ignore case.
    EXPECT_EQ(SqlAnalyzer(S(c.sql)).HasTopLevelWord(QLatin1String("WHERE")), c.hasWhere);
}

INSTANTIATE_TEST_SUITE_P(Cases, TopLevelWhere, testing::ValuesIn(kWheres), zentra::test::CaseParamName<WhereCase>);

struct ConditionCase {
    const char* name;
    const char* sql;
    // The whole statement expected once the condition is in place, down to its blanks and line
    // breaks.
    const char* composed;  // with the condition " AND X = 1"
};
void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.name; }

// With no ORDER BY of its own, the statement gets the condition at its very end. Otherwise the
// condition goes right before ORDER, followed by a carriage return and line feed. In "B = 2 ORDER
// BY A" the blank before ORDER stays and the condition brings its own, hence the two blanks in "B
// = 2  AND X = 1". A line comment at the end is closed by its line break, so the condition lands
// after it and stays in force.
const ConditionCase kConditions[] = {
    {"NoOrderBy", "SELECT A FROM T WHERE B = 2", "SELECT A FROM T WHERE B = 2 AND X = 1"},
    {"BeforeOrderBy", "SELECT A FROM T WHERE B = 2 ORDER BY A", "SELECT A FROM T WHERE B = 2  AND X = 1\r\nORDER BY A"},
    {"BeforeOrderByOnLinesOfItsOwn", "SELECT A FROM T WHERE B = 2\r\norder\r\nby A DESC\r\n",
     "SELECT A FROM T WHERE B = 2\r\n AND X = 1\r\norder\r\nby A DESC\r\n"},
    {"AnOrderByInASubquery", "SELECT A FROM (SELECT A FROM U ORDER BY A) V WHERE B = 2",
     "SELECT A FROM (SELECT A FROM U ORDER BY A) V WHERE B = 2 AND X = 1"},
    {"AnOrderByInAComment", "SELECT A FROM T WHERE B = 2 -- ORDER BY A\n",
     "SELECT A FROM T WHERE B = 2 -- ORDER BY A\n AND X = 1"},
    {"OrderByInQuotedText", "SELECT 'ORDER BY' FROM T WHERE B = 2", "SELECT 'ORDER BY' FROM T WHERE B = 2 AND X = 1"},
    {"OrderByInAName", "SELECT A, ORDER_BY FROM T WHERE B = 2", "SELECT A, ORDER_BY FROM T WHERE B = 2 AND X = 1"},
    {"BeforeTheLastOfTwo", "SELECT A FROM T WHERE B = 2 ORDER BY (SELECT 1) ORDER BY A",
     "SELECT A FROM T WHERE B = 2 ORDER BY (SELECT 1)  AND X = 1\r\nORDER BY A"},
};

class ConditionPlace : public testing::TestWithParam<ConditionCase> {};

// The condition brings its own leading blank and AND. WithCondition adds neither, so a caller has
// to supply both and needs a WHERE to attach them to.
TEST_P(ConditionPlace, IsBeforeTheLastTopLevelOrderBy)
{
    const ConditionCase& c = GetParam();
    const SqlAnalyzer sql(S(c.sql));
    EXPECT_EQ(sql.WithCondition(S(" AND X = 1")), S(c.composed));
    // An empty condition must give the text back unchanged, without even the line break that
    // otherwise goes before ORDER BY.
    EXPECT_EQ(sql.WithCondition(QString()), S(c.sql)) << "no condition, no change";
}

INSTANTIATE_TEST_SUITE_P(Cases, ConditionPlace, testing::ValuesIn(kConditions),
                         zentra::test::CaseParamName<ConditionCase>);

using Map = QMap<QString, QString>;

struct SelectListCase {
    const char* name;
    const char* sql;
    // Keys are the column names in upper case; values are the expressions with the letters as
    // written in the statement.
    Map expressions;
};
void PrintTo(const SelectListCase& c, std::ostream* os) { *os << c.name; }

const SelectListCase kSelectLists[] = {
    {"NoRenamedColumns", "SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE", {}},
    {"QualifiedColumns",
     "select a.cod_empl, b.nro_cont from bi_emple a, nm_contr b",
     {{S("COD_EMPL"), S("a.cod_empl")}, {S("NRO_CONT"), S("b.nro_cont")}}},
    {"AliasesWithAndWithoutAs",
     "SELECT A.NOMBRE AS FILA, COUNT(*) N FROM T A",
     {{S("FILA"), S("A.NOMBRE")}, {S("N"), S("COUNT(*)")}}},
    {"AfterDistinct", "SELECT DISTINCT E.COD_EMPR FROM GN_EMPRE E", {{S("COD_EMPR"), S("E.COD_EMPR")}}},
    {"DistinctAsAFunction", "SELECT DISTINCT(E.COD_EMPR) C FROM GN_EMPRE E", {{S("C"), S("DISTINCT(E.COD_EMPR)")}}},
    {"FunctionsWithCommas",
     "SELECT COALESCE(A, B, 0) AS TOTAL, SUBSTR(X, 1, 2) PARTE FROM T",
     {{S("TOTAL"), S("COALESCE(A, B, 0)")}, {S("PARTE"), S("SUBSTR(X, 1, 2)")}}},
    {"ALiteralAndAQuotedName", "SELECT 'a, b' LITERAL, \"Q\".X FROM T", {{S("LITERAL"), S("'a, b'")}}},
    {"ABlockCommentWithAComma", "SELECT A.X /* columna, otra */ Y FROM T A", {{S("Y"), S("A.X")}}},
    {"ALineComment", "SELECT A -- el código\r\n, B.C FROM T B", {{S("C"), S("B.C")}}},
    {"ASubqueryAndAStar",
     "SELECT (SELECT MAX(Z) FROM U) MAXIMO, T.* FROM T",
     {{S("MAXIMO"), S("(SELECT MAX(Z) FROM U)")}}},
    {"AStarAndThreeParts", "SELECT *, S.T.C FROM T", {}},
    {"ATrailingDot", "SELECT A.B. FROM T", {}},
    {"ABlankAfterTheDot", "SELECT A. B FROM T", {}},
    {"ANonAsciiLetter", "SELECT A.Ñ FROM T", {}},
    {"NoFrom", "SELECT A, B", {}},
    {"NotASelect", "DELETE FROM T", {}},
    {"AQualifiedColumnInASubquery", "SELECT A FROM T WHERE B IN (SELECT C.D E FROM U C)", {}},
};

class SelectList : public testing::TestWithParam<SelectListCase> {};

TEST_P(SelectList, ExpressionsOfRenamedColumns)
{
    const SelectListCase& c = GetParam();
    // The maps are compared whole, so an entry too many fails the test just as a missing one does.
    EXPECT_EQ(SqlAnalyzer(S(c.sql)).SelectExpressions(), c.expressions);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectList, testing::ValuesIn(kSelectLists),
                         zentra::test::CaseParamName<SelectListCase>);

}  // namespace
