// Query-by-example criteria become a condition with bound values: the rules as a table, the
// refusals, and the conditions run against a real database on each engine.
#include "DataSetFixture.h"
#include "Error.h"
#include "QbeConditionBuilder.h"
#include "SqlAnalyzer.h"
#include "TestHelpers.h"
#include "TextFold.h"
#include <gtest/gtest.h>

// Checks how the text a person types into search fields becomes an SQL condition with bound
// values. One table states the exact clause and parameters for each criterion, and a second the
// messages for criteria that are refused. The engine tests build a condition from a real dataset's
// query, put it into that query, bind the values and compare the rows that come back. Text
// criteria depend on folding (case and accents removed), so the file also holds the client's fold
// against its shortcuts and against the server's ZFOLD. The value tables are shared by nothing
// else: each test builds its own builder or dataset.
void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << value.typeName() << ' ' << value.toString().toStdString();
}

using namespace zentra;
using zentra::test::Backend;

using zentra::test::S;
using zentra::test::Thrown;

namespace {

// Midnight at the start of the day, the form in which date limits are bound. An upper limit is the
// next day's midnight, so 10/01/2024 runs from Day(2024, 1, 10) up to but not including Day(2024,
// 1, 11).
QVariant Day(int y, int m, int d) { return QVariant(QDate(y, m, d).startOfDay()); }

// Each field has its name, the caption that error messages quote, and the type that decides how a
// typed text is read. The order counts: conditions and parameter numbers follow it.
const QList<QbeField> kFields = {
    {S("ID"), S("Identificación"), FieldType::Integer},
    {S("NOMBRE"), S("Nombre"), FieldType::String},
    {S("FECHA"), S("Fecha"), FieldType::DateTime},
    {S("VALOR"), S("Valor"), FieldType::Float},
    {S("LIBRE"), S("Libre"), FieldType::Unknown},
};
// The select list decides the expected column text: ID becomes a.id and FECHA, an alias, becomes
// b.fecha, while the bare columns valor and libre appear under their field names. The text has its
// own WHERE, yet conditions open with " WHERE" unless hasWhere is set, so the option decides the
// opening word.
const QString kBase = S("SELECT a.id, a.nombre, b.fecha AS fecha, valor, libre FROM t a, u b WHERE a.id = b.id");

// An empty {} in a table row takes these defaults. The named variants below fill the members by
// position, so reordering them would change what those variants mean.
struct Options {
    bool operators = true;
    bool hasWhere = false;
    const char* dateFormat = "dd/MM/yyyy";
};

QbeConditionBuilder Builder(const Options& o)
{
    QbeConditionBuilder b(kBase, kFields);
    b.SetPermiteFiltro(o.operators);
    b.SetHasWhere(o.hasWhere);
    b.SetDateFormat(S(o.dateFormat));
    return b;
}

// The condition is compared letter by letter, its leading blank included, and params must hold
// exactly the expected names and values, with none left over.
struct CriterionCase {
    const char* what;
    Options options;
    QMap<QString, QString> criteria;
    const char* condition;
    QVariantMap params;
};
// Without this overload googletest would print a failing parameter as raw bytes. It is found by
// argument lookup, so it has to stay in the namespace of the type.
void PrintTo(const CriterionCase& c, std::ostream* os) { *os << c.what; }

const Options kNoOperators{false, false, "dd/MM/yyyy"};
// With a WHERE already in place the condition continues it and opens with " AND" instead.
const Options kWithWhere{true, true, "dd/MM/yyyy"};
const Options kIsoDates{true, false, "yyyy-MM-dd"};
// The column is folded as well as the parameter, so the typed text is bound with its case and
// accents untouched and the server does the folding.
const char* const kFolded = " WHERE ZFOLD(a.nombre) LIKE ZFOLD(:QBE1)";
// Plain text is wrapped in wildcards ("%an_a" binds "%%an_a%"), but after an operator it is
// compared whole. Numbers take dots for thousands and a comma for decimals: "1.234.567,89" binds
// 1234567.89. Dates are ranges between midnights, so the time of day cannot lose a row:
// ">10/01/2024" is >= the 11th, "<=" is < the 11th, and "<>" needs an OR, kept in parentheses so
// that it can be joined to other conditions. An unknown type is tried as a number and otherwise
// taken as text. Field names match in any case.
const CriterionCase kCriteria[] = {
    {"text: anywhere, both sides folded", {}, {{S("NOMBRE"), S("ana")}}, kFolded, {{S("QBE1"), S("%ana%")}}},
    {"text keeps its case and accents for the server to fold",
     {},
     {{S("NOMBRE"), S("Pérez GÓMEZ")}},
     kFolded,
     {{S("QBE1"), S("%Pérez GÓMEZ%")}}},
    {"text with its own wildcards", {}, {{S("NOMBRE"), S("%an_a")}}, kFolded, {{S("QBE1"), S("%%an_a%")}}},
    {"text with a quote", {}, {{S("NOMBRE"), S("o'brien")}}, kFolded, {{S("QBE1"), S("%o'brien%")}}},
    {"text with an operator: compared whole, folded",
     {},
     {{S("NOMBRE"), S("<> ana")}},
     " WHERE ZFOLD(a.nombre) <> ZFOLD(:QBE1)",
     {{S("QBE1"), S("ana")}}},
    {"operators off: the sign is text",
     kNoOperators,
     {{S("NOMBRE"), S(">= ana")}},
     kFolded,
     {{S("QBE1"), S("%>= ana%")}}},
    {"blanks around are dropped", {}, {{S("NOMBRE"), S("  ana  ")}}, kFolded, {{S("QBE1"), S("%ana%")}}},
    {"integer", {}, {{S("ID"), S("7")}}, " WHERE a.id = :QBE1", {{S("QBE1"), QVariant(qlonglong(7))}}},
    {"integer with an operator",
     {},
     {{S("ID"), S(">=29")}},
     " WHERE a.id >= :QBE1",
     {{S("QBE1"), QVariant(qlonglong(29))}}},
    {"fraction in an integer field", {}, {{S("ID"), S("1,5")}}, " WHERE a.id = :QBE1", {{S("QBE1"), QVariant(1.5)}}},
    {"amount as a clerk writes it",
     {},
     {{S("VALOR"), S("1.234.567,89")}},
     " WHERE VALOR = :QBE1",
     {{S("QBE1"), QVariant(1234567.89)}}},
    {"date: the whole day",
     {},
     {{S("FECHA"), S("10/01/2024")}},
     " WHERE b.fecha >= :QBE1 AND b.fecha < :QBE2",
     {{S("QBE1"), Day(2024, 1, 10)}, {S("QBE2"), Day(2024, 1, 11)}}},
    {"date equal",
     {},
     {{S("FECHA"), S("=10/01/2024")}},
     " WHERE b.fecha >= :QBE1 AND b.fecha < :QBE2",
     {{S("QBE1"), Day(2024, 1, 10)}, {S("QBE2"), Day(2024, 1, 11)}}},
    {"date other than",
     {},
     {{S("FECHA"), S("<>10/01/2024")}},
     " WHERE (b.fecha < :QBE1 OR b.fecha >= :QBE2)",
     {{S("QBE1"), Day(2024, 1, 10)}, {S("QBE2"), Day(2024, 1, 11)}}},
    {"date after", {}, {{S("FECHA"), S(">10/01/2024")}}, " WHERE b.fecha >= :QBE1", {{S("QBE1"), Day(2024, 1, 11)}}},
    {"date from", {}, {{S("FECHA"), S(">= 10/01/2024")}}, " WHERE b.fecha >= :QBE1", {{S("QBE1"), Day(2024, 1, 10)}}},
    {"date before", {}, {{S("FECHA"), S("<10/01/2024")}}, " WHERE b.fecha < :QBE1", {{S("QBE1"), Day(2024, 1, 10)}}},
    {"date up to", {}, {{S("FECHA"), S("<=10/01/2024")}}, " WHERE b.fecha < :QBE1", {{S("QBE1"), Day(2024, 1, 11)}}},
    {"date in another format",
     kIsoDates,
     {{S("FECHA"), S("2024-01-10")}},
     " WHERE b.fecha >= :QBE1 AND b.fecha < :QBE2",
     {{S("QBE1"), Day(2024, 1, 10)}, {S("QBE2"), Day(2024, 1, 11)}}},
    {"unknown type, a number", {}, {{S("LIBRE"), S("12")}}, " WHERE LIBRE = :QBE1", {{S("QBE1"), QVariant(12.0)}}},
    {"unknown type, a text",
     {},
     {{S("LIBRE"), S("abc")}},
     " WHERE ZFOLD(LIBRE) LIKE ZFOLD(:QBE1)",
     {{S("QBE1"), S("%abc%")}}},
    {"several, in the fields' order",
     kWithWhere,
     {{S("nombre"), S("b")}, {S("id"), S("<3")}},
     " AND a.id < :QBE1 AND ZFOLD(a.nombre) LIKE ZFOLD(:QBE2)",
     {{S("QBE1"), QVariant(qlonglong(3))}, {S("QBE2"), S("%b%")}}},
    {"blank or unknown fields give nothing", {}, {{S("NOMBRE"), S("   ")}, {S("OTRO"), S("1")}}, "", {}},
};
class QbeCriteria : public testing::TestWithParam<CriterionCase> {};

TEST_P(QbeCriteria, BecomeConditionsWithBoundValues)
{
    const CriterionCase& c = GetParam();
    QVariantMap params;
    // Build also fills params, so this check has to run before the one on the parameters.
    EXPECT_EQ(Builder(c.options).Build(c.criteria, &params).toStdString(), c.condition);
    EXPECT_EQ(params, c.params);
}

INSTANTIATE_TEST_SUITE_P(Cases, QbeCriteria, testing::ValuesIn(kCriteria), zentra::test::CaseParamName<CriterionCase>);

// The text in says may be only a part of the message, enough to show the cause and, in most rows,
// the field's caption.
struct RefusalCase {
    const char* what;
    QString field;
    QString typed;
    const char* says;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

// The message quotes the criterion without its operator: ">4.9e-324" is reported as «4.9e-324»,
// and ">=" alone leaves «». A dot is accepted only before groups of three digits, so "1.2.3"
// fails. The NUL is added as a QChar because a C string would end at it.
const RefusalCase kRefusals[] = {
    {"thousands that do not group by three", S("VALOR"), S("1.2.3"), "«1.2.3» no es un número válido para 'Valor'"},
    {"letters for a number", S("ID"), S("uno"), "«uno» no es un número válido para 'Identificación'"},
    {"digits beyond the cents", S("VALOR"), S("0,001"), "«0,001» no es un número válido para 'Valor'"},
    {"an exponent", S("VALOR"), S(">4.9e-324"), "«4.9e-324» no es un número válido para 'Valor'"},
    {"an operator and no number", S("ID"), S(">="), "«» no es un número válido"},
    {"no such day", S("FECHA"), S("31/02/2024"),
     "'31/02/2024' no es una fecha válida para 'Fecha' (formato dd/MM/yyyy)"},
    {"another date format", S("FECHA"), S("2024-01-10"), "no es una fecha válida"},
    {"a NUL character", S("NOMBRE"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
     "El criterio de 'Nombre' contiene un carácter nulo."},
};
class QbeRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(QbeRefusal, ACriterionThatIsNoNumberOrDateIsRefusedNamingTheField)
{
    const RefusalCase& c = GetParam();
    QVariantMap params;
    // The default options keep operators on, which the rows that begin with ">" rely on.
    const Error e = Thrown([&] { Builder({}).Build({{c.field, c.typed}}, &params); });
    EXPECT_EQ(e.Code(), ErrorCode::Validation);
    // On failure the whole message is printed, since the comparison alone would only say false.
    EXPECT_TRUE(e.Message().contains(S(c.says))) << e.Message().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, QbeRefusal, testing::ValuesIn(kRefusals), zentra::test::CaseParamName<RefusalCase>);

struct FoldTextCase {
    const char* name;
    QString text;
};
void PrintTo(const FoldTextCase& c, std::ostream* os) { *os << c.name; }

// The texts are chosen for folds that change length or storage: "ß" grows to two letters, the
// decomposed "é" is an e followed by U+0301, and the emoji takes two UTF-16 units.
const FoldTextCase kFoldTexts[] = {
    {"UpperCaseWithAccents", S("PÉREZ GÓMEZ")},
    {"EnyesAndAccents", S("peña núñez")},
    {"AnAccentedCapitalFirst", S("ÁLVAREZ")},
    {"ALigatureAndAMiddleDot", S("Ĳssel ŀl")},
    {"ASharpS", S("Straße")},
    {"NordicLetters", S("Øre Æon Þór")},
    {"StoredDecomposed", QStringLiteral("Pe") + QChar(0x0301) + QStringLiteral("rez")},
    {"Greek", S("Σωκράτης")},
    {"ADottedCapitalI", S("İstanbul")},
    {"JapaneseAndLatin", S("東京 Tokio")},
    {"BeyondTheSixteenBitRange", S("emoji 😀 fin")},
    {"CompatibilityLetters", S("ǖ ǅ ﬁ")},
    {"Empty", S("")},
};
class TextFold : public testing::TestWithParam<FoldTextCase> {};

// The shortcuts of the fold (bytes for SQLite, a prefix for the incremental search) answer what
// the whole fold answers, for texts stored composed or decomposed, with letters beyond Latin, and
// beyond the 16-bit range.
TEST_P(TextFold, ItsShortcutsAgreeWithTheWholeFold)
{
    const QString& text = GetParam().text;
    const QString folded = FoldText(text);
    // The byte version has to give the same result as folding the QString and encoding it
    // afterwards.
    EXPECT_EQ(FoldUtf8(text.toUtf8()), folded.toUtf8());
    // Runs from the empty prefix to the whole text. It cuts by UTF-16 unit, so a cut may fall
    // inside the emoji's pair or between a letter and its combining accent.
    for (qsizetype n = 0; n <= text.size(); ++n) {
        const QString prefix = FoldText(text.left(n));
        // The expected value is computed from the whole fold and not assumed true, because a text
        // cut in the middle of a character need not fold to a prefix of the whole.
        EXPECT_EQ(FoldedStartsWith(text, prefix), folded.startsWith(prefix)) << prefix.toStdString();
    }
    // One letter more than the complete fold can never be a prefix, which catches a shortcut that
    // stops when the text runs out.
    EXPECT_FALSE(FoldedStartsWith(text, QString(folded + QStringLiteral("x"))));
    EXPECT_TRUE(FoldedStartsWith(text, QString()));
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFold, testing::ValuesIn(kFoldTexts), zentra::test::CaseParamName<FoldTextCase>);

// Gives each test a database on one engine with four advances in it. Engine() is left to the
// derived class, so the tests themselves are written once.
class QbeOnEngineFixture : public testing::Test {
protected:
    virtual Backend Engine() const = 0;
    void SetUp() override
    {
        // Comes first because everything after it needs the engine to be available.
        ZENTRA_REQUIRE_BACKEND(Engine());
        fx = std::make_unique<zt::DataSetFixture>(Engine());
        // The times test the day limits: row 2 is the last millisecond of the 10th, row 3 the
        // first instant of the 11th, row 4 the day before. Rows 1 and 2 have the same remark apart
        // from case and accents, so a folded search must find both. The doubled quote stores
        // O'Brien.
        fx->Exec(S("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, FEC_LIQU, NRO_CONT, VAL_ANTI, OBS_ERVA) VALUES "
                   "(1, 1, '2024-01-10 08:30:00.000', 'ab-1', 1000.5, 'ANTICIPO DE JOSÉ PÉREZ GÓMEZ'), "
                   "(1, 2, '2024-01-10 23:59:59.999', 'AB-2', 2000, 'anticipo de jose perez gomez'), "
                   "(1, 3, '2024-01-11 00:00:00.000', 'cd-3', 1234.5, 'Anticipo de la señora Peña'), "
                   "(2, 4, '2024-01-09 12:00:00.000', 'O''Brien', 0, 'PENA MÜLLER, VIVIENDA')"));
    }
    // Created in SetUp and not in the constructor, where the derived class's Engine() could not be
    // called yet.
    std::unique_ptr<zt::DataSetFixture> fx;
};

// The expected advances are RMT_ANTI values in the order in which the query returns them.
struct SelectionCase {
    const char* name;
    QMap<QString, QString> criteria;
    QList<int> advances;
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

// For "<>10/01/2024" row 2, at 23:59:59.999, is still inside the day and drops out, while row 3,
// at midnight, stays: {3, 4}. "p_na" finds "pena" in rows 3 and 4 after folding, but not "perez".
// "1.234,5" is read as 1234.5, the amount of row 3 alone.
const SelectionCase kSelections[] = {
    {"TextInAnyCase", {{S("NRO_CONT"), S("ab")}}, {1, 2}},
    {"AQuote", {{S("NRO_CONT"), S("o'b")}}, {4}},
    {"TextAnywhereInTheField", {{S("NRO_CONT"), S("b-")}}, {1, 2}},
    {"AWordWithItsAccents", {{S("OBS_ERVA"), S("pérez")}}, {1, 2}},
    {"AWordInCapitalsWithoutItsAccents", {{S("OBS_ERVA"), S("PEREZ")}}, {1, 2}},
    {"AWordWithoutItsAccents", {{S("OBS_ERVA"), S("gomez")}}, {1, 2}},
    {"AnEnye", {{S("OBS_ERVA"), S("peña")}}, {3, 4}},
    {"AnEnyeWrittenAsN", {{S("OBS_ERVA"), S("PENA")}}, {3, 4}},
    {"AnUmlautWrittenPlain", {{S("OBS_ERVA"), S("Muller")}}, {4}},
    {"TheClerksOwnWildcard", {{S("OBS_ERVA"), S("de%gómez")}}, {1, 2}},
    {"TheClerksOneLetterWildcard", {{S("OBS_ERVA"), S("p_na")}}, {3, 4}},
    {"TheWholeTextEqualWhenFolded", {{S("OBS_ERVA"), S("= Anticipo de José Pérez Gómez")}}, {1, 2}},
    {"TheWholeDay", {{S("FEC_LIQU"), S("10/01/2024")}}, {1, 2}},
    {"AfterTheDay", {{S("FEC_LIQU"), S(">10/01/2024")}}, {3}},
    {"OtherThanTheDay", {{S("FEC_LIQU"), S("<>10/01/2024")}}, {3, 4}},
    {"UpToTheDay", {{S("FEC_LIQU"), S("<=10/01/2024")}}, {1, 2, 4}},
    {"AnAmountAsAClerkWritesIt", {{S("VAL_ANTI"), S("1.234,5")}}, {3}},
    {"FromAnAmount", {{S("VAL_ANTI"), S(">= 1000,5")}}, {1, 2, 3}},
    {"TwoCriteria", {{S("RMT_ANTI"), S("<3")}, {S("COD_EMPR"), S("1")}}, {1, 2}},
};

class QbeOnEngine : public zentra::test::OnEnginesWithCases<QbeOnEngineFixture, SelectionCase> {};

// The bound values meet the engine's own types: timestamps by whole days, doubles, texts.
TEST_P(QbeOnEngine, ConditionsSelectTheMatchingRows)
{
    const SelectionCase& c = TheCase();
    auto ds = fx->Advances(&fx->connection);
    const QString base = ds->CommandText();
    // The fields come from the dataset itself, so names and types are those the engine reports.
    // Date format and operators stay at the builder's defaults, which the typed dates in the table
    // must match.
    QbeConditionBuilder builder(base, QbeConditionBuilder::FieldsOf(*ds));
    QVariantMap params;
    const QString condition = builder.Build(c.criteria, &params);
    // Closed so that the Open below runs the changed text with its parameters.
    ds->Close();
    // The analyzer puts the condition into the base query; simply appending it would fail after a
    // clause such as ORDER BY.
    ds->SetCommandText(SqlAnalyzer(base).WithCondition(condition));
    // The QBE names occur only in the new text, so the values are bound after it is set and before
    // Open.
    for (auto it = params.cbegin(); it != params.cend(); ++it) ds->ParamByName(it.key()).SetValue(it.value());
    ds->Open();
    QList<int> found;
    for (ds->First(); !ds->Eof(); ds->Next()) found << ds->FieldByName(S("RMT_ANTI"))->AsInteger();
    // List equality counts order too, so the rows must arrive by ascending RMT_ANTI.
    EXPECT_EQ(found, c.advances) << ds->CommandText().toStdString();
}

// Combine crosses each engine with each selection, so a new row in the table runs on all of them.
INSTANTIATE_TEST_SUITE_P(Engines, QbeOnEngine,
                         testing::Combine(zentra::test::AllBackends(), testing::ValuesIn(kSelections)),
                         zentra::test::BackendCaseName<SelectionCase>);

// One expected fold serves both client and server.
struct FoldCase {
    const char* name;
    const char* text;
    const char* folded;
};
void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

// Letters that have no accent to remove are spelt out, sometimes as two: "Æon" gives "aeon", "Þór"
// gives "thor", "Straße" gives "strasse". The signs % and _ must survive, because conditions fold
// the LIKE pattern as well and would otherwise lose the wildcards.
const FoldCase kFolds[] = {
    {"AnAccent", "Pérez", "perez"},
    {"CapitalsAndAnAccent", "PEREZ GÓMEZ", "perez gomez"},
    {"ACapitalEnye", "PEÑA", "pena"},
    {"AnEnye", "peña", "pena"},
    {"AnUmlaut", "Müller", "muller"},
    {"EveryVowelAccented", "ÁÉÍÓÚ áéíóú", "aeiou aeiou"},
    {"AnEnyeFirst", "Ñandú", "nandu"},
    {"ACedilla", "Çelik", "celik"},
    {"ADottedCapitalI", "İstanbul", "istanbul"},
    {"AStrokedL", "Łódź", "lodz"},
    {"AStrokedO", "Øre", "ore"},
    {"AnAeLigature", "Æon", "aeon"},
    {"ASharpS", "Straße", "strasse"},
    {"AThorn", "Þór", "thor"},
    {"AnIjLigature", "Ĳssel", "ijssel"},
    {"AStrokedD", "Đorđe", "dorde"},
    {"Wildcards", "a%b_c", "a%b_c"},
    {"AQuoteAndDigits", "O'Brien 100", "o'brien 100"},
    {"Empty", "", ""},
};

class QbeFoldFixture : public QbeOnEngineFixture {
protected:
    // Lets the engine fold a text by selecting ZFOLD of a bound parameter, with no table involved.
    QString ServerFold(const QString& text)
    {
        SClientDataSet ds(nullptr, S("QryFold"));
        ds.SetRemoteServer(&fx->connection);
        ds.SetProviderName(S("DtsPTemporal"));
        ds.SetCommandText(S("SELECT ZFOLD(:T) AS F"));
        // Bound and not written into the SQL, so the quote in "O'Brien 100" needs no doubling.
        ds.ParamByName(S("T")).SetAsString(text);
        ds.Open();
        return ds.FieldByName(S("F"))->AsString();
    }
};

class QbeFold : public zentra::test::OnEnginesWithCases<QbeFoldFixture, FoldCase> {};

// The engine's ZFOLD and the client's FoldText (the lookup's incremental search) fold alike, and as
// a clerk expects: case and accents go, ñ becomes n, the letters without accents are spelt out,
// wildcards stay.
TEST_P(QbeFold, TheServersFoldIsTheClientsFold)
{
    const FoldCase& c = TheCase();
    EXPECT_EQ(FoldText(S(c.text)), S(c.folded)) << "the client";
    // Both sides are held to the same literal, so passing both checks proves that they agree; the
    // label tells which one differs.
    EXPECT_EQ(ServerFold(S(c.text)), S(c.folded)) << "the server";
}

INSTANTIATE_TEST_SUITE_P(Engines, QbeFold, testing::Combine(zentra::test::AllBackends(), testing::ValuesIn(kFolds)),
                         zentra::test::BackendCaseName<FoldCase>);

class QbeFoldOfNull : public zentra::test::OnEngines<QbeOnEngineFixture> {};

// In SQL a comparison with null is not true, so a null fold keeps a row without text out of a text
// search, where an empty string would match "%%".
TEST_P(QbeFoldOfNull, TheServersFoldOfNullIsNull)
{
    SClientDataSet ds(nullptr, S("QryFold"));
    ds.SetRemoteServer(&fx->connection);
    ds.SetProviderName(S("DtsPTemporal"));
    ds.SetCommandText(S("SELECT ZFOLD(:T) AS F"));
    // Clear binds a null, which is a different case from the empty text in the fold table.
    ds.ParamByName(S("T")).Clear();
    ds.Open();
    EXPECT_TRUE(ds.FieldByName(S("F"))->IsNull());
}

INSTANTIATE_TEST_SUITE_P(Engines, QbeFoldOfNull, zentra::test::AllBackends(), zentra::test::BackendParamName);

}  // namespace
