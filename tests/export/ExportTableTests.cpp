// The table to export refuses what no writer could write, and stays as it was.
#include "Error.h"
#include "ExportTable.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <limits>

using namespace zentra;
using zentra::test::Thrown;
using zentra::test::U;

namespace {

// Three columns and one row before each case.
ExportTable Small()
{
    ExportTable table;
    table.AddColumn(QStringLiteral("Cantidad"), ExportKind::Integer, true);
    table.AddColumn(QStringLiteral("Valor"), ExportKind::Amount, true);
    table.AddColumn(QStringLiteral("Fecha"), ExportKind::Date);
    // The quantity sits close to the 64-bit limit of 9223372036854775807, so that one more large
    // row overflows the total.
    table.AddRow({9'000'000'000'000'000'000LL, 1.5, QDate(2026, 1, 5)});
    return table;
}

// One change that the table must refuse, with the full message expected for it.
struct Refusal {
    const char* name;
    std::function<void(ExportTable&)> call;
    QString message;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class RefusedValue : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedValue, NamesTheRowAndColumnAndLeavesTheTableAsItWas)
{
    // Built anew for each case, so no case sees what another did.
    ExportTable table = Small();
    const Error error = Thrown([&] { GetParam().call(table); });
    EXPECT_EQ(error.Message(), GetParam().message);
    EXPECT_EQ(error.Code(), ErrorCode::Validation);
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Columns().size(), 3);
    // A refused row must not leave part of itself in the totals: in the NotANumber case the
    // quantity 1 is valid, and adding it before the amount is checked would show here.
    EXPECT_EQ(table.Total(0), 9'000'000'000'000'000'000LL);
    // Amounts are totalled in whole cents: 1.5 is 150.
    EXPECT_EQ(table.Total(1), 150);
}

// Rows are counted from 1 in the messages, so the one added after the row of Small is row 2. The
// two cases of a total on a text or date column also come after a row, yet expect the message
// about the total: that check goes before the one on order.
const Refusal kRefusals[] = {
    {"FractionInAnIntegerColumn",
     [](ExportTable& t) {
         // The fraction is what is refused, not the double.
         t.AddRow({7.5, 1, QVariant()});
     },
     U(u"El valor «7.5» de la fila 2 en la columna «Cantidad» no es un número entero.")},
    {"TextInAnIntegerColumn",
     [](ExportTable& t) {
         t.AddRow({QStringLiteral("siete"), 1, QVariant()});
     },
     U(u"El valor «siete» de la fila 2 en la columna «Cantidad» no es un número entero.")},
    {"TextInAnAmountColumn",
     [](ExportTable& t) {
         t.AddRow({1, QStringLiteral("mucho"), QVariant()});
     },
     U(u"El valor «mucho» de la fila 2 en la columna «Valor» no es un número de menos de mil billones.")},
    {"NotANumber",
     [](ExportTable& t) {
         // Every ordered comparison with NaN is false, so a test for too large a value alone would
         // let it through.
         t.AddRow({1, std::numeric_limits<double>::quiet_NaN(), QVariant()});
     },
     U(u"El valor «nan» de la fila 2 en la columna «Valor» no es un número de menos de mil billones.")},
    {"AThousandBillion",
     [](ExportTable& t) {
         // The limit itself is already refused, and it holds for negative amounts too.
         t.AddRow({1, -1e15, QVariant()});
     },
     U(u"El valor «-1e+15» de la fila 2 en la columna «Valor» no es un número de menos de mil billones.")},
    {"TextInADateColumn",
     [](ExportTable& t) {
         // QVariant could turn this ISO text into a date, so the refusal rests on the value's
         // type.
         t.AddRow({1, 1, QStringLiteral("2026-01-05")});
     },
     U(u"El valor «2026-01-05» de la fila 2 en la columna «Fecha» no es una fecha.")},
    {"ShortRow",
     [](ExportTable& t) {
         t.AddRow({1, 1});
     },
     U(u"La fila 2 tiene 2 valores y la lista tiene 3 columnas.")},
    {"TotalThatOverflows",
     [](ExportTable& t) {
         // The value fits by itself; the sum, 9300000000000000000, does not.
         t.AddRow({300'000'000'000'000'000LL, 1, QVariant()});
     },
     U(u"El total de la columna «Cantidad» es demasiado grande.")},
    {"TotalOfAText", [](ExportTable& t) { t.AddColumn(QStringLiteral("Nombre"), ExportKind::Text, true); },
     U(u"La columna «Nombre» no es numérica y no puede llevar total.")},
    {"TotalOfADate", [](ExportTable& t) { t.AddColumn(QStringLiteral("Fecha"), ExportKind::Date, true); },
     U(u"La columna «Fecha» no es numérica y no puede llevar total.")},
    {"ColumnAfterTheRows", [](ExportTable& t) { t.AddColumn(QStringLiteral("Nombre"), ExportKind::Text); },
     U(u"La columna «Nombre» llega después de las filas.")},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedValue, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

}  // namespace
