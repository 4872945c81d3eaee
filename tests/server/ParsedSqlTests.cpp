/*
 * Checks how ParsedSql finds the :name placeholders in a statement and renders them as ?1 for
 * SQLite and $1 for PostgreSQL. Each case gives a text, the names expected in order of first
 * appearance and both renderings; the original text must stay readable as it was. No database is
 * needed.
 */
#include "SqlTypes.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using zentra::ParsedSql;

namespace {

struct Case {
    const char* what;
    const char* text;
    const char* names;  // comma-separated
    const char* sqlite;
    const char* postgres;
};

// Numbers follow first appearance and ignore case: :Cod takes 1, :x takes 2, and a later :COD
// reuses 1, with the first spelling kept in the names. Quoted text, quoted identifiers, comments
// and :: casts must come out untouched.
const Case kCases[] = {
    {"plain", "SELECT * FROM T WHERE A = :A AND B = :b", "A,b",
     "SELECT * FROM T WHERE A = ?1 AND B = ?2", "SELECT * FROM T WHERE A = $1 AND B = $2"},
    {"repeated name in any case reuses its number", "WHERE A = :Cod OR B = :x OR C = :COD",
     "Cod,x", "WHERE A = ?1 OR B = ?2 OR C = ?1", "WHERE A = $1 OR B = $2 OR C = $1"},
    {"quoted text with doubled quotes", "SELECT ':no', 'it''s :no', :yes", "yes",
     "SELECT ':no', 'it''s :no', ?1", "SELECT ':no', 'it''s :no', $1"},
    {"quoted identifier", "SELECT \"a:b\", \"x\"\":y\" FROM t WHERE a = :p", "p",
     "SELECT \"a:b\", \"x\"\":y\" FROM t WHERE a = ?1", "SELECT \"a:b\", \"x\"\":y\" FROM t WHERE a = $1"},
    {"line comment", "SELECT 1 -- :hidden\nWHERE a = :shown", "shown",
     "SELECT 1 -- :hidden\nWHERE a = ?1", "SELECT 1 -- :hidden\nWHERE a = $1"},
    {"block comment", "/* :hidden\n */ SELECT :a", "a", "/* :hidden\n */ SELECT ?1",
     "/* :hidden\n */ SELECT $1"},
    {"casts", "SELECT :v::integer, x::text", "v", "SELECT ?1::integer, x::text",
     "SELECT $1::integer, x::text"},
    {"underscores and digits", "VALUES (:_a1,:b_2)", "_a1,b_2", "VALUES (?1,?2)", "VALUES ($1,$2)"},
    {"colon before a digit is no name", "SELECT a[1:2], :1", "", "SELECT a[1:2], :1", "SELECT a[1:2], :1"},
    {"unterminated text hides the rest", "SELECT 'abc :x", "", "SELECT 'abc :x", "SELECT 'abc :x"},
    {"name at the very end", "WHERE a = :end", "end", "WHERE a = ?1", "WHERE a = $1"},
    {"lines ended by CR LF", "SELECT * FROM NM_DANTC \r\nWHERE COD_EMPR = :CODEMPR\r\n  AND RMT_ANTI = :RMTANTI\r\n",
     "CODEMPR,RMTANTI", "SELECT * FROM NM_DANTC \r\nWHERE COD_EMPR = ?1\r\n  AND RMT_ANTI = ?2\r\n",
     "SELECT * FROM NM_DANTC \r\nWHERE COD_EMPR = $1\r\n  AND RMT_ANTI = $2\r\n"},
    {"non-ASCII letters belong to the name", "WHERE ANO = :AÑO", "AÑO", "WHERE ANO = ?1", "WHERE ANO = $1"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Placeholders : public testing::TestWithParam<Case> {};

TEST_P(Placeholders, AreFoundAndRenderedForBothEngines)
{
    const Case& c = GetParam();
    const ParsedSql sql(QString::fromUtf8(c.text));
    // Splitting an empty text would give a list with one empty name; skipping empty parts gives
    // the empty list that cases without placeholders expect.
    EXPECT_EQ(sql.Names(), QString::fromUtf8(c.names).split(QLatin1Char(','), Qt::SkipEmptyParts));
    EXPECT_EQ(sql.ForSqlite(), QString::fromUtf8(c.sqlite));
    EXPECT_EQ(sql.ForPostgres(), QString::fromUtf8(c.postgres));
    EXPECT_EQ(sql.Text(), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, Placeholders, testing::ValuesIn(kCases), zentra::test::CaseParamName<Case>);

TEST(ParsedSql, CopiesRenderTheSame)
{
    // The original is rendered for SQLite before it is copied and never for PostgreSQL, so the
    // copy is taken from an object already used once and must still answer both forms.
    const ParsedSql original(QStringLiteral("SELECT :a, :b"));
    (void)original.ForSqlite();
    const ParsedSql copy = original;
    EXPECT_EQ(copy.ForSqlite(), QStringLiteral("SELECT ?1, ?2"));
    EXPECT_EQ(copy.ForPostgres(), QStringLiteral("SELECT $1, $2"));
}

}  // namespace
