// The list as CSV for a Spanish-language spreadsheet, read back byte for byte.
#include "CsvExport.h"
#include "Error.h"
#include "ExportSample.h"
#include "TestHelpers.h"
#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace zentra;
using zentra::test::Refusal;
using zentra::test::Sample;
using zentra::test::U;

namespace {

// A false return fails the calling test without stopping it, so the bytes are still compared.
QByteArray Csv(const ExportTable& table)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteCsv(table, buffer));
    return buffer.data();
}

TEST(Csv, TheListIsWrittenByteForByte)
{
    // The byte order mark comes first. Only fields that need it are quoted, with inner quotes
    // doubled; the line feed inside the last text stays bare while records end in CRLF. The totals
    // add what is shown: 1234567,89 + 0,29 + 500000,00 = 1734568,18, and 5 + 3 = 8 with the empty
    // cell left out.
    const QByteArray esperado = QByteArray("\xEF\xBB\xBF")
        + U(u"Empleado;Código;Valor;Fecha;Días;Observación\r\n"
            u"Peña Núñez, María José;1001;1234567,89;15/03/2026;5;\"Anticipo; vivienda \"\"propia\"\"\"\r\n"
            u"Ángel Ríos;1002;0,29;;3;\r\n"
            u";;500000,00;28/12/2026;;\"línea uno\nlínea dos\"\r\n"
            u"Total;;1734568,18;;8;\r\n")
              .toUtf8();
    EXPECT_EQ(Csv(Sample()), esperado);
}

TEST(Csv, WithoutTotalsTheLastRecordIsTheLastRow)
{
    ExportTable table;
    table.AddColumn(QStringLiteral("Nombre"), ExportKind::Text);
    table.AddColumn(QStringLiteral("Valor"), ExportKind::Amount);
    table.AddRow({QStringLiteral("A"), 1});
    // A hex escape swallows any hex digit after it, so a caption written straight after \xBF must
    // not begin with 0-9 or A-F. No column asks for a total, so no Total record follows.
    EXPECT_EQ(Csv(table), QByteArray("\xEF\xBB\xBFNombre;Valor\r\nA;1,00\r\n"));
}

TEST(Csv, ATotalInTheFirstColumnTakesThePlaceOfItsCaption)
{
    ExportTable table;
    table.AddColumn(QStringLiteral("Valor"), ExportKind::Amount, true);
    table.AddColumn(QStringLiteral("Nombre"), ExportKind::Text);
    table.AddRow({2.5, QStringLiteral("A")});
    table.AddRow({-1, QStringLiteral("B")});
    // 2,50 - 1,00 = 1,50 fills the first cell, where the word Total would otherwise go.
    EXPECT_EQ(Csv(table), QByteArray("\xEF\xBB\xBFValor;Nombre\r\n2,50;A\r\n-1,00;B\r\n1,50;\r\n"));
}

// ---------------------------------------------------------------- one field

struct Field {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    ExportKind kind;
    QVariant value;
    // The bytes between the header's line end and the record's own, quotes included.
    QByteArray written;
};
// GoogleTest finds this by argument type and shows the case's name instead of a dump of its bytes.
void PrintTo(const Field& c, std::ostream* os) { *os << c.name; }

class CsvField : public testing::TestWithParam<Field> {};

TEST_P(CsvField, IsWrittenAsASpreadsheetReadsIt)
{
    ExportTable table;
    table.AddColumn(QStringLiteral("X"), GetParam().kind);
    table.AddRow({GetParam().value});
    // With a single column the field is the whole record, so no separator hides a stray byte; an
    // empty value leaves an empty line.
    EXPECT_EQ(Csv(table), "\xEF\xBB\xBFX\r\n" + GetParam().written + "\r\n");
}

// The amounts pin the rounding. 0.285 times 100 falls just under 28.5 in a double, yet must give
// 0,29; -0.004 rounds to zero and loses its sign, while -0.05 keeps it although its whole part is
// zero. 9007199254740993 is 2^53 + 1, which a double cannot hold, so integers must not pass
// through one.
const Field kFields[] = {
    {"PlainText", ExportKind::Text, U(u"Peña"), U(u"Peña").toUtf8()},
    {"Semicolon", ExportKind::Text, QStringLiteral("a;b"), "\"a;b\""},
    {"Quotes", ExportKind::Text, QStringLiteral("di \"hola\""), "\"di \"\"hola\"\"\""},
    {"LineFeed", ExportKind::Text, QStringLiteral("a\nb"), "\"a\nb\""},
    {"CarriageReturn", ExportKind::Text, QStringLiteral("a\r\nb"), "\"a\r\nb\""},
    {"CommaIsNotQuoted", ExportKind::Text, QStringLiteral("Rojas, Ana"), "Rojas, Ana"},
    {"BlanksStay", ExportKind::Text, QStringLiteral("  x  "), "  x  "},
    {"EmptyText", ExportKind::Text, QString(), ""},
    {"NullText", ExportKind::Text, QVariant(), ""},
    {"Amount", ExportKind::Amount, 1234567.89, "1234567,89"},
    {"AmountWithoutCents", ExportKind::Amount, 1e12, "1000000000000,00"},
    {"NegativeAmount", ExportKind::Amount, -5.5, "-5,50"},
    {"NegativeCents", ExportKind::Amount, -0.05, "-0,05"},
    {"HalfACentUp", ExportKind::Amount, 0.285, "0,29"},
    {"NoisySum", ExportKind::Amount, 0.1 + 0.2, "0,30"},
    {"LessThanHalfACentNegative", ExportKind::Amount, -0.004, "0,00"},
    {"ZeroAmount", ExportKind::Amount, 0, "0,00"},
    {"AmountFromText", ExportKind::Amount, QStringLiteral("1234.5"), "1234,50"},
    {"NullAmount", ExportKind::Amount, QVariant(), ""},
    {"Integer", ExportKind::Integer, 42, "42"},
    {"NegativeInteger", ExportKind::Integer, -7, "-7"},
    {"WholeDoubleAsInteger", ExportKind::Integer, 7.0, "7"},
    {"IntegerPastADoublesDigits", ExportKind::Integer, 9007199254740993LL, "9007199254740993"},
    {"Date", ExportKind::Date, QDate(2026, 1, 5), "05/01/2026"},
    {"DateOfADateTime", ExportKind::Date, QDateTime(QDate(2026, 12, 31), QTime(23, 59)), "31/12/2026"},
    {"InvalidDate", ExportKind::Date, QDate(), ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, CsvField, testing::ValuesIn(kFields),
                         [](const testing::TestParamInfo<Field>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- progress and failures

TEST(Csv, ProgressIsToldEveryRow)
{
    QList<QPair<qsizetype, qsizetype>> llamadas;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteCsv(Sample(), buffer, [&](qsizetype done, qsizetype total) {
        llamadas.append({done, total});
        return true;
    }));
    // Counts run from 1 to the number of rows; neither the header nor the Total record is told.
    EXPECT_EQ(llamadas, (QList<QPair<qsizetype, qsizetype>>{{1, 3}, {2, 3}, {3, 3}}));
    // Listening to the progress must not change the bytes.
    EXPECT_EQ(buffer.data(), Csv(Sample()));
}

TEST(Csv, ACancelWritesNothing)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    qsizetype vistas = 0;
    EXPECT_FALSE(WriteCsv(Sample(), buffer, [&](qsizetype done, qsizetype) {
        vistas = done;
        // True for row 1 and false for row 2, which cancels; vistas staying at 2 shows that row 3
        // was never told.
        return done < 2;
    }));
    EXPECT_EQ(vistas, 2);
    // Row 1 had already been accepted, so nothing may reach the device until the last row has
    // passed.
    EXPECT_TRUE(buffer.data().isEmpty());
}

TEST(Csv, AFullDiskIsAFailureThatNamesTheFile)
{
    // On Linux this device opens normally and fails each write for lack of space. QFile buffers
    // small writes, so the error may only show when the data is flushed.
    QFile lleno(QStringLiteral("/dev/full"));
    ASSERT_TRUE(lleno.open(QIODevice::WriteOnly));
    EXPECT_EQ(Refusal([&] { WriteCsv(Sample(), lleno); }),
              U(u"No se puede escribir el archivo «/dev/full»: no queda espacio en el disco."));
}

TEST(Csv, ADeviceNotOpenForWritingIsRefused)
{
    QBuffer buffer;
    EXPECT_EQ(Refusal([&] { WriteCsv(Sample(), buffer); }),
              U(u"No se puede escribir la lista en CSV: no está abierto para escribir."));
    // Open, but only for reading: refused with the same message as a closed device.
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(Refusal([&] { WriteCsv(Sample(), buffer); }),
              U(u"No se puede escribir la lista en CSV: no está abierto para escribir."));
}

}  // namespace
