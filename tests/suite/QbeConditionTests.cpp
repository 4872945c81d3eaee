// Query-by-example criteria become a condition with bound values: the rules as a table, the
// refusals, and the conditions run against a real database on each engine.
#include "DataSetFixture.h"
#include "Error.h"
#include "QbeConditionBuilder.h"
#include "SqlAnalyzer.h"
#include "TestHelpers.h"
#include "TextFold.h"
#include <gtest/gtest.h>

void PrintTo(const QVariant& value, std::ostream* os) { *os << value.typeName() << ' ' << value.toString().toStdString(); }

using namespace zentra;
using zentra::test::Backend;

using zentra::test::S;
using zentra::test::Thrown;

namespace {

QVariant Day(int y, int m, int d) { return QVariant(QDate(y, m, d).startOfDay()); }

const QList<QbeField> kFields = {
    {S("ID"), S("Identificación"), FieldType::Integer},
    {S("NOMBRE"), S("Nombre"), FieldType::String},
    {S("FECHA"), S("Fecha"), FieldType::DateTime},
    {S("VALOR"), S("Valor"), FieldType::Float},
    {S("LIBRE"), S("Libre"), FieldType::Unknown},
};
const QString kBase = S("SELECT a.id, a.nombre, b.fecha AS fecha, valor, libre FROM t a, u b WHERE a.id = b.id");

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

TEST(QbeConditionBuilder, CriteriaBecomeConditionsWithBoundValues)
{
    struct Case {
        const char* what;
        Options options;
        QMap<QString, QString> criteria;
        const char* condition;
        QVariantMap params;
    };
    const Options noOperators{false, false, "dd/MM/yyyy"};
    const Options withWhere{true, true, "dd/MM/yyyy"};
    const Options isoDates{true, false, "yyyy-MM-dd"};
    const char* const folded = " WHERE ZFOLD(a.nombre) LIKE ZFOLD(:QBE1)";
    const Case cases[] = {
        {"text: anywhere, both sides folded", {}, {{S("NOMBRE"), S("ana")}}, folded, {{S("QBE1"), S("%ana%")}}},
        {"text keeps its case and accents for the server to fold", {}, {{S("NOMBRE"), S("Pérez GÓMEZ")}}, folded,
         {{S("QBE1"), S("%Pérez GÓMEZ%")}}},
        {"text with its own wildcards", {}, {{S("NOMBRE"), S("%an_a")}}, folded, {{S("QBE1"), S("%%an_a%")}}},
        {"text with a quote", {}, {{S("NOMBRE"), S("o'brien")}}, folded, {{S("QBE1"), S("%o'brien%")}}},
        {"text with an operator: compared whole, folded", {}, {{S("NOMBRE"), S("<> ana")}},
         " WHERE ZFOLD(a.nombre) <> ZFOLD(:QBE1)", {{S("QBE1"), S("ana")}}},
        {"operators off: the sign is text", noOperators, {{S("NOMBRE"), S(">= ana")}}, folded, {{S("QBE1"), S("%>= ana%")}}},
        {"blanks around are dropped", {}, {{S("NOMBRE"), S("  ana  ")}}, folded, {{S("QBE1"), S("%ana%")}}},
        {"integer", {}, {{S("ID"), S("7")}}, " WHERE a.id = :QBE1", {{S("QBE1"), QVariant(qlonglong(7))}}},
        {"integer with an operator", {}, {{S("ID"), S(">=29")}}, " WHERE a.id >= :QBE1", {{S("QBE1"), QVariant(qlonglong(29))}}},
        {"fraction in an integer field", {}, {{S("ID"), S("1,5")}}, " WHERE a.id = :QBE1", {{S("QBE1"), QVariant(1.5)}}},
        {"amount as a clerk writes it", {}, {{S("VALOR"), S("1.234.567,89")}}, " WHERE VALOR = :QBE1", {{S("QBE1"), QVariant(1234567.89)}}},
        {"date: the whole day", {}, {{S("FECHA"), S("10/01/2024")}}, " WHERE b.fecha >= :QBE1 AND b.fecha < :QBE2",
         {{S("QBE1"), Day(2024, 1, 10)}, {S("QBE2"), Day(2024, 1, 11)}}},
        {"date equal", {}, {{S("FECHA"), S("=10/01/2024")}}, " WHERE b.fecha >= :QBE1 AND b.fecha < :QBE2",
         {{S("QBE1"), Day(2024, 1, 10)}, {S("QBE2"), Day(2024, 1, 11)}}},
        {"date other than", {}, {{S("FECHA"), S("<>10/01/2024")}}, " WHERE (b.fecha < :QBE1 OR b.fecha >= :QBE2)",
         {{S("QBE1"), Day(2024, 1, 10)}, {S("QBE2"), Day(2024, 1, 11)}}},
        {"date after", {}, {{S("FECHA"), S(">10/01/2024")}}, " WHERE b.fecha >= :QBE1", {{S("QBE1"), Day(2024, 1, 11)}}},
        {"date from", {}, {{S("FECHA"), S(">= 10/01/2024")}}, " WHERE b.fecha >= :QBE1", {{S("QBE1"), Day(2024, 1, 10)}}},
        {"date before", {}, {{S("FECHA"), S("<10/01/2024")}}, " WHERE b.fecha < :QBE1", {{S("QBE1"), Day(2024, 1, 10)}}},
        {"date up to", {}, {{S("FECHA"), S("<=10/01/2024")}}, " WHERE b.fecha < :QBE1", {{S("QBE1"), Day(2024, 1, 11)}}},
        {"date in another format", isoDates, {{S("FECHA"), S("2024-01-10")}}, " WHERE b.fecha >= :QBE1 AND b.fecha < :QBE2",
         {{S("QBE1"), Day(2024, 1, 10)}, {S("QBE2"), Day(2024, 1, 11)}}},
        {"unknown type, a number", {}, {{S("LIBRE"), S("12")}}, " WHERE LIBRE = :QBE1", {{S("QBE1"), QVariant(12.0)}}},
        {"unknown type, a text", {}, {{S("LIBRE"), S("abc")}}, " WHERE ZFOLD(LIBRE) LIKE ZFOLD(:QBE1)", {{S("QBE1"), S("%abc%")}}},
        {"several, in the fields' order", withWhere, {{S("nombre"), S("b")}, {S("id"), S("<3")}},
         " AND a.id < :QBE1 AND ZFOLD(a.nombre) LIKE ZFOLD(:QBE2)", {{S("QBE1"), QVariant(qlonglong(3))}, {S("QBE2"), S("%b%")}}},
        {"blank or unknown fields give nothing", {}, {{S("NOMBRE"), S("   ")}, {S("OTRO"), S("1")}}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap params;
        EXPECT_EQ(Builder(c.options).Build(c.criteria, &params).toStdString(), c.condition);
        EXPECT_EQ(params, c.params);
    }
}

TEST(QbeConditionBuilder, ACriterionThatIsNoNumberOrDateIsRefusedNamingTheField)
{
    struct Case {
        const char* what;
        QString field;
        QString typed;
        const char* says;
    };
    const Case cases[] = {
        {"thousands that do not group by three", S("VALOR"), S("1.2.3"), "«1.2.3» no es un número válido para 'Valor'"},
        {"letters for a number", S("ID"), S("uno"), "«uno» no es un número válido para 'Identificación'"},
        {"digits beyond the cents", S("VALOR"), S("0,001"), "«0,001» no es un número válido para 'Valor'"},
        {"an exponent", S("VALOR"), S(">4.9e-324"), "«4.9e-324» no es un número válido para 'Valor'"},
        {"an operator and no number", S("ID"), S(">="), "«» no es un número válido"},
        {"no such day", S("FECHA"), S("31/02/2024"), "'31/02/2024' no es una fecha válida para 'Fecha' (formato dd/MM/yyyy)"},
        {"another date format", S("FECHA"), S("2024-01-10"), "no es una fecha válida"},
        {"a NUL character", S("NOMBRE"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "El criterio de 'Nombre' contiene un carácter nulo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap params;
        const Error e = Thrown([&] { Builder({}).Build({{c.field, c.typed}}, &params); });
        EXPECT_EQ(e.Code(), ErrorCode::Validation);
        EXPECT_TRUE(e.Message().contains(S(c.says))) << e.Message().toStdString();
    }
}

// The shortcuts of the fold (bytes for SQLite, a prefix for the incremental search) answer what
// the whole fold answers, for texts stored composed or decomposed, with letters beyond Latin, and
// beyond the 16-bit range.
TEST(TextFold, ItsShortcutsAgreeWithTheWholeFold)
{
    const QString cases[] = {
        S("PÉREZ GÓMEZ"), S("peña núñez"), S("ÁLVAREZ"), S("Ĳssel ŀl"), S("Straße"), S("Øre Æon Þór"),
        QStringLiteral("Pe") + QChar(0x0301) + QStringLiteral("rez"),  // stored decomposed
        S("Σωκράτης"), S("İstanbul"), S("東京 Tokio"), S("emoji 😀 fin"), S("ǖ ǅ ﬁ"), S(""),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString folded = FoldText(text);
        EXPECT_EQ(FoldUtf8(text.toUtf8()), folded.toUtf8());
        for (qsizetype n = 0; n <= text.size(); ++n) {
            const QString prefix = FoldText(text.left(n));
            EXPECT_EQ(FoldedStartsWith(text, prefix), folded.startsWith(prefix)) << prefix.toStdString();
        }
        EXPECT_FALSE(FoldedStartsWith(text, QString(folded + QStringLiteral("x"))));
        EXPECT_TRUE(FoldedStartsWith(text, QString()));
    }
}

class QbeOnEngine : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(GetParam());
        fx = std::make_unique<zt::DataSetFixture>(GetParam());
        fx->Exec(S("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, FEC_LIQU, NRO_CONT, VAL_ANTI, OBS_ERVA) VALUES "
                   "(1, 1, '2024-01-10 08:30:00.000', 'ab-1', 1000.5, 'ANTICIPO DE JOSÉ PÉREZ GÓMEZ'), "
                   "(1, 2, '2024-01-10 23:59:59.999', 'AB-2', 2000, 'anticipo de jose perez gomez'), "
                   "(1, 3, '2024-01-11 00:00:00.000', 'cd-3', 1234.5, 'Anticipo de la señora Peña'), "
                   "(2, 4, '2024-01-09 12:00:00.000', 'O''Brien', 0, 'PENA MÜLLER, VIVIENDA')"));
    }
    std::unique_ptr<zt::DataSetFixture> fx;
};

// The bound values meet the engine's own types: timestamps by whole days, doubles, texts.
TEST_P(QbeOnEngine, ConditionsSelectTheMatchingRows)
{
    struct Case {
        QMap<QString, QString> criteria;
        QList<int> advances;
    };
    const Case cases[] = {
        {{{S("NRO_CONT"), S("ab")}}, {1, 2}},
        {{{S("NRO_CONT"), S("o'b")}}, {4}},
        {{{S("NRO_CONT"), S("b-")}}, {1, 2}},
        {{{S("OBS_ERVA"), S("pérez")}}, {1, 2}},
        {{{S("OBS_ERVA"), S("PEREZ")}}, {1, 2}},
        {{{S("OBS_ERVA"), S("gomez")}}, {1, 2}},
        {{{S("OBS_ERVA"), S("peña")}}, {3, 4}},
        {{{S("OBS_ERVA"), S("PENA")}}, {3, 4}},
        {{{S("OBS_ERVA"), S("Muller")}}, {4}},
        {{{S("OBS_ERVA"), S("de%gómez")}}, {1, 2}},
        {{{S("OBS_ERVA"), S("p_na")}}, {3, 4}},
        {{{S("OBS_ERVA"), S("= Anticipo de José Pérez Gómez")}}, {1, 2}},
        {{{S("FEC_LIQU"), S("10/01/2024")}}, {1, 2}},
        {{{S("FEC_LIQU"), S(">10/01/2024")}}, {3}},
        {{{S("FEC_LIQU"), S("<>10/01/2024")}}, {3, 4}},
        {{{S("FEC_LIQU"), S("<=10/01/2024")}}, {1, 2, 4}},
        {{{S("VAL_ANTI"), S("1.234,5")}}, {3}},
        {{{S("VAL_ANTI"), S(">= 1000,5")}}, {1, 2, 3}},
        {{{S("RMT_ANTI"), S("<3")}, {S("COD_EMPR"), S("1")}}, {1, 2}},
    };
    auto ds = fx->Advances(&fx->connection);
    const QString base = ds->CommandText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criteria.first().toStdString());
        QbeConditionBuilder builder(base, QbeConditionBuilder::FieldsOf(*ds));
        QVariantMap params;
        const QString condition = builder.Build(c.criteria, &params);
        ds->Close();
        ds->SetCommandText(SqlAnalyzer(base).WithCondition(condition));
        for (auto it = params.cbegin(); it != params.cend(); ++it) ds->ParamByName(it.key()).SetValue(it.value());
        ds->Open();
        QList<int> found;
        for (ds->First(); !ds->Eof(); ds->Next()) found << ds->FieldByName(S("RMT_ANTI"))->AsInteger();
        EXPECT_EQ(found, c.advances) << ds->CommandText().toStdString();
    }
}

// The engine's ZFOLD and the client's FoldText (the lookup's incremental search) fold alike, and as
// a clerk expects: case and accents go, ñ becomes n, the letters without accents are spelt out,
// wildcards and NULL stay.
TEST_P(QbeOnEngine, TheServersFoldIsTheClientsFold)
{
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Pérez", "perez"},         {"PEREZ GÓMEZ", "perez gomez"}, {"PEÑA", "pena"},      {"peña", "pena"},
        {"Müller", "muller"},       {"ÁÉÍÓÚ áéíóú", "aeiou aeiou"}, {"Ñandú", "nandu"},    {"Çelik", "celik"},
        {"İstanbul", "istanbul"},   {"Łódź", "lodz"},               {"Øre", "ore"},        {"Æon", "aeon"},
        {"Straße", "strasse"},      {"Þór", "thor"},                {"Ĳssel", "ijssel"},   {"Đorđe", "dorde"},
        {"a%b_c", "a%b_c"},         {"O'Brien 100", "o'brien 100"}, {"", ""},
    };
    SClientDataSet ds(nullptr, S("QryFold"));
    ds.SetRemoteServer(&fx->connection);
    ds.SetProviderName(S("DtsPTemporal"));
    ds.SetCommandText(S("SELECT ZFOLD(:T) AS F"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FoldText(S(c.text)), S(c.folded)) << "the client";
        ds.Close();
        ds.ParamByName(S("T")).SetAsString(S(c.text));
        ds.Open();
        EXPECT_EQ(ds.FieldByName(S("F"))->AsString(), S(c.folded)) << "the server";
    }
    ds.Close();
    ds.ParamByName(S("T")).Clear();
    ds.Open();
    EXPECT_TRUE(ds.FieldByName(S("F"))->IsNull());
}

INSTANTIATE_TEST_SUITE_P(Engines, QbeOnEngine, zentra::test::AllBackends(), zentra::test::BackendParamName);

}  // namespace
