// What the query by example reads of a statement: keywords outside quotes, comments, placeholders
// and parentheses; where a condition goes; the select list's expressions.
#include "SqlAnalyzer.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using zentra::SqlAnalyzer;

using zentra::test::S;
using zentra::test::Thrown;

namespace {

TEST(SqlAnalyzer, TopLevelWhereIsTheStatementsOwn)
{
    struct Case {
        const char* sql;
        bool hasWhere;
    };
    const Case cases[] = {
        {"SELECT A FROM T WHERE A > 0", true},
        {"select a from t\r\nwhere a > 0", true},
        {"SELECT A FROM T", false},
        {"SELECT A FROM (SELECT A FROM U WHERE A > 0) X", false},
        {"SELECT A FROM T WHERE A IN (SELECT B FROM U WHERE B > 0)", true},
        {"SELECT 'WHERE' FROM T", false},
        {"SELECT \"WHERE\" FROM T", false},
        {"SELECT A FROM T -- WHERE A > 0", false},
        {"SELECT A FROM T /* WHERE */", false},
        {"SELECT A FROM T ORDER BY :WHERE", false},
        {"SELECT NOWHERE, WHERE_X FROM T", false},
        {"SELECT 'it''s WHERE' FROM T", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SqlAnalyzer(S(c.sql)).HasTopLevelWord(QLatin1String("WHERE")), c.hasWhere);
    }
}

TEST(SqlAnalyzer, AConditionGoesBeforeTheLastTopLevelOrderBy)
{
    struct Case {
        const char* sql;
        const char* composed;  // with the condition " AND X = 1"
    };
    const Case cases[] = {
        {"SELECT A FROM T WHERE B = 2", "SELECT A FROM T WHERE B = 2 AND X = 1"},
        {"SELECT A FROM T WHERE B = 2 ORDER BY A", "SELECT A FROM T WHERE B = 2  AND X = 1\r\nORDER BY A"},
        {"SELECT A FROM T WHERE B = 2\r\norder\r\nby A DESC\r\n", "SELECT A FROM T WHERE B = 2\r\n AND X = 1\r\norder\r\nby A DESC\r\n"},
        {"SELECT A FROM (SELECT A FROM U ORDER BY A) V WHERE B = 2", "SELECT A FROM (SELECT A FROM U ORDER BY A) V WHERE B = 2 AND X = 1"},
        {"SELECT A FROM T WHERE B = 2 -- ORDER BY A\n", "SELECT A FROM T WHERE B = 2 -- ORDER BY A\n AND X = 1"},
        {"SELECT 'ORDER BY' FROM T WHERE B = 2", "SELECT 'ORDER BY' FROM T WHERE B = 2 AND X = 1"},
        {"SELECT A, ORDER_BY FROM T WHERE B = 2", "SELECT A, ORDER_BY FROM T WHERE B = 2 AND X = 1"},
        {"SELECT A FROM T WHERE B = 2 ORDER BY (SELECT 1) ORDER BY A", "SELECT A FROM T WHERE B = 2 ORDER BY (SELECT 1)  AND X = 1\r\nORDER BY A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const SqlAnalyzer sql(S(c.sql));
        EXPECT_EQ(sql.WithCondition(S(" AND X = 1")), S(c.composed));
        EXPECT_EQ(sql.WithCondition(QString()), S(c.sql)) << "no condition, no change";
    }
}

TEST(SqlAnalyzer, SelectListExpressionsOfRenamedColumns)
{
    using Map = QMap<QString, QString>;
    struct Case {
        const char* sql;
        Map expressions;
    };
    const Case cases[] = {
        {"SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE", {}},
        {"select a.cod_empl, b.nro_cont from bi_emple a, nm_contr b",
         {{S("COD_EMPL"), S("a.cod_empl")}, {S("NRO_CONT"), S("b.nro_cont")}}},
        {"SELECT A.NOMBRE AS FILA, COUNT(*) N FROM T A", {{S("FILA"), S("A.NOMBRE")}, {S("N"), S("COUNT(*)")}}},
        {"SELECT DISTINCT E.COD_EMPR FROM GN_EMPRE E", {{S("COD_EMPR"), S("E.COD_EMPR")}}},
        {"SELECT DISTINCT(E.COD_EMPR) C FROM GN_EMPRE E", {{S("C"), S("DISTINCT(E.COD_EMPR)")}}},
        {"SELECT COALESCE(A, B, 0) AS TOTAL, SUBSTR(X, 1, 2) PARTE FROM T",
         {{S("TOTAL"), S("COALESCE(A, B, 0)")}, {S("PARTE"), S("SUBSTR(X, 1, 2)")}}},
        {"SELECT 'a, b' LITERAL, \"Q\".X FROM T", {{S("LITERAL"), S("'a, b'")}}},
        {"SELECT A.X /* columna, otra */ Y FROM T A", {{S("Y"), S("A.X")}}},
        {"SELECT A -- el código\r\n, B.C FROM T B", {{S("C"), S("B.C")}}},
        {"SELECT (SELECT MAX(Z) FROM U) MAXIMO, T.* FROM T", {{S("MAXIMO"), S("(SELECT MAX(Z) FROM U)")}}},
        {"SELECT *, S.T.C FROM T", {}},
        {"SELECT A.B. FROM T", {}},
        {"SELECT A. B FROM T", {}},
        {"SELECT A.Ñ FROM T", {}},
        {"SELECT A, B", {}},
        {"DELETE FROM T", {}},
        {"SELECT A FROM T WHERE B IN (SELECT C.D E FROM U C)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SqlAnalyzer(S(c.sql)).SelectExpressions(), c.expressions);
    }
}

}  // namespace
