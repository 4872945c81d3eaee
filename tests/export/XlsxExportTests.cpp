// The list as an Excel workbook, read back as another program reads it (Python's zipfile).
#include "Error.h"
#include "ExportSample.h"
#include "TestHelpers.h"
#include "XlsxExport.h"
#include "XlsxReadBack.h"
#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace zentra;
using zentra::test::Refusal;
using zentra::test::Sample;
using zentra::test::U;
using zentra::test::XlsxCell;
using zentra::test::XlsxReadBack;

namespace {

// The serial number Excel gives a date (days since 30 December 1899).
QString Serial(QDate date) { return QString::number(QDate(1899, 12, 30).daysTo(date)); }

// Google Test builds a new fixture for each test, so every test starts with an empty folder of its
// own. That is why the tests can compare Files() with an exact list, or expect it to be empty, to
// prove that a write left nothing behind.
class Xlsx : public testing::Test {
protected:
    QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // Everything in the folder, hidden files too.
    QStringList Files() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Deleted with its contents when the fixture is destroyed, so the tests needn't clean up.
    QTemporaryDir folder;
};

TEST_F(Xlsx, TheListIsATypedSheetWithItsTotals)
{
    const QString path = Path(U(u"anticipos-año.xlsx"));
    ASSERT_TRUE(WriteXlsx(Sample(), path));
    EXPECT_EQ(Files(), QStringList{U(u"anticipos-año.xlsx")}) << "no temporary file is left beside it";
    const XlsxReadBack book(path);
    EXPECT_EQ(book.SheetName(), U(u"Anticipos de cesantías"));
    EXPECT_EQ(book.Rows(), (QList<int>{1, 2, 3, 4, 5})) << "the header, three rows and the totals";

    struct Esperada {
        const char* ref;
        QString type;
        QString value;
        QString format;
    };
    const QString amount = QStringLiteral("#,##0.00");
    const QString date = QStringLiteral("dd/mm/yyyy");
    const QString general = QStringLiteral("builtin:0");
    // The order here is free because the references are sorted before they are compared. Every
    // cell of the sheet must have an entry: D3, F3 and A4, for example, are absent because they
    // must not exist. The amounts add up as 1234567.89 + 0.29 + 500000 = 1734568.18 in C5, and the
    // days as 5 + 3 = 8 in E5.
    const Esperada esperadas[] = {
        {"A1", QStringLiteral("s"), QStringLiteral("Empleado"), general},
        {"B1", QStringLiteral("s"), U(u"Código"), general},
        {"E1", QStringLiteral("s"), U(u"Días"), general},
        {"F1", QStringLiteral("s"), U(u"Observación"), general},
        {"A2", QStringLiteral("s"), U(u"Peña Núñez, María José"), general},
        {"C1", QStringLiteral("s"), QStringLiteral("Valor"), general},
        {"D1", QStringLiteral("s"), QStringLiteral("Fecha"), general},
        {"B2", QStringLiteral("n"), QStringLiteral("1001"), general},
        {"C2", QStringLiteral("n"), QStringLiteral("1234567.89"), amount},
        {"D2", QStringLiteral("n"), Serial(QDate(2026, 3, 15)), date},
        {"E2", QStringLiteral("n"), QStringLiteral("5"), general},
        {"F2", QStringLiteral("s"), U(u"Anticipo; vivienda \"propia\""), general},
        {"A3", QStringLiteral("s"), U(u"Ángel Ríos"), general},
        {"B3", QStringLiteral("n"), QStringLiteral("1002"), general},
        {"C3", QStringLiteral("n"), QStringLiteral("0.29"), amount},
        {"E3", QStringLiteral("n"), QStringLiteral("3"), general},
        {"C4", QStringLiteral("n"), QStringLiteral("500000"), amount},
        {"D4", QStringLiteral("n"), Serial(QDate(2026, 12, 28)), date},
        {"F4", QStringLiteral("s"), U(u"línea uno\nlínea dos"), general},
        {"A5", QStringLiteral("s"), QStringLiteral("Total"), general},
        {"C5", QStringLiteral("n"), QStringLiteral("1734568.18"), amount},
        {"E5", QStringLiteral("n"), QStringLiteral("8"), general},
    };
    QStringList referencias;
    for (const Esperada& e : esperadas) {
        SCOPED_TRACE(e.ref);
        const XlsxCell c = book.Cell(QString::fromLatin1(e.ref));
        // Ends the test at the first missing cell, so the comparison of references below mainly
        // catches cells that should not be there.
        ASSERT_TRUE(c.present);
        EXPECT_EQ(c.type, e.type);
        EXPECT_EQ(c.value, e.value);
        EXPECT_EQ(c.format, e.format);
        referencias << QString::fromLatin1(e.ref);
    }
    // References() takes its order from the sorted keys of a JSON object, so the expected list
    // needs the same order. Plain text order is enough while the rows have one digit; it would put
    // A10 before A2.
    referencias.sort();
    EXPECT_EQ(book.References(), referencias) << "empty values leave no cell";

    // The totals are formulas whose value a reader that does not calculate still shows.
    EXPECT_EQ(book.Cell(QStringLiteral("C5")).formula, QStringLiteral("SUM(C2:C4)"));
    EXPECT_EQ(book.Cell(QStringLiteral("E5")).formula, QStringLiteral("SUM(E2:E4)"));
    for (const char* ref : {"A1", "F1", "A5", "C5", "E5"}) EXPECT_TRUE(book.Cell(QString::fromLatin1(ref)).bold) << ref;
    for (const char* ref : {"A2", "C2", "C4"}) EXPECT_FALSE(book.Cell(QString::fromLatin1(ref)).bold) << ref;

    // The header stays in place when scrolling.
    EXPECT_EQ(book.Pane().value(QStringLiteral("state")).toString(), QStringLiteral("frozen"));
    EXPECT_EQ(book.Pane().value(QStringLiteral("ySplit")).toString(), QStringLiteral("1"));
    EXPECT_EQ(book.Pane().value(QStringLiteral("topLeftCell")).toString(), QStringLiteral("A2"));
    // Only the header row is frozen; a split in x would hold columns in place as well.
    EXPECT_FALSE(book.Pane().contains(QStringLiteral("xSplit")));
}

TEST_F(Xlsx, ColumnsAreAsWideAsTheirLongestText)
{
    const QString path = Path(QStringLiteral("anchos.xlsx"));
    ASSERT_TRUE(WriteXlsx(Sample(), path));
    const XlsxReadBack book(path);
    struct Ancho {
        int column;
        int longest;  // characters of the longest text the column shows
    };
    const Ancho anchos[] = {
        {1, 22},  // Peña Núñez, María José
        {3, 12},  // 1.234.567,89
        {4, 10},  // 28/12/2026
        {6, 27},  // Anticipo; vivienda "propia" (the longest line)
    };
    for (const Ancho& a : anchos) {
        SCOPED_TRACE(a.column);
        // The width may exceed the text by 1 to 4 characters: column 1, with 22, must measure
        // between 23 and 26. A column without a width reads as 0 and fails here.
        EXPECT_GE(book.Width(a.column), a.longest + 1);
        EXPECT_LE(book.Width(a.column), a.longest + 4);
    }
    // Short columns keep a readable width; none of them grows past it.
    EXPECT_GE(book.Width(2), 8);
    EXPECT_LT(book.Width(2), 10);
    EXPECT_LT(book.Width(5), 10);
}

TEST_F(Xlsx, AListWithoutRowsHasItsHeaderAndZeroTotals)
{
    // The colon, the brackets and the question mark go, while the spaces and the accent stay.
    ExportTable table(QStringLiteral("Vacía: [sin] filas?"));
    table.AddColumn(QStringLiteral("Empleado"), ExportKind::Text);
    table.AddColumn(QStringLiteral("Valor"), ExportKind::Amount, true);
    const QString path = Path(QStringLiteral("vacia.xlsx"));
    ASSERT_TRUE(WriteXlsx(table, path));
    const XlsxReadBack book(path);
    EXPECT_EQ(book.SheetName(), U(u"Vacía sin filas")) << "characters Excel refuses in a sheet's name are dropped";
    EXPECT_EQ(book.Rows(), (QList<int>{1, 2}));
    EXPECT_EQ(book.Cell(QStringLiteral("B2")).value, QStringLiteral("0"));
    // With the first data row at 2 and the last at 1 the range would be B2:B1, which Excel takes
    // as B1:B2: the header and the total's own cell.
    EXPECT_TRUE(book.Cell(QStringLiteral("B2")).formula.isEmpty()) << "a SUM over no rows would take the header";
}

TEST_F(Xlsx, ADateExcelCannotHoldIsWrittenAsText)
{
    ExportTable table;
    table.AddColumn(QStringLiteral("Fecha"), ExportKind::Date);
    // The two rows are consecutive days on either side of the limit: the first becomes text in A2,
    // the second a number in A3.
    table.AddRow({QDate(1899, 12, 31)});
    table.AddRow({QDate(1900, 1, 1)});
    const QString path = Path(QStringLiteral("fechas.xlsx"));
    ASSERT_TRUE(WriteXlsx(table, path));
    const XlsxReadBack book(path);
    // The table was built without a title, so the sheet gets this default name.
    EXPECT_EQ(book.SheetName(), QStringLiteral("Hoja1"));
    EXPECT_EQ(book.Cell(QStringLiteral("A2")).type, QStringLiteral("s"));
    EXPECT_EQ(book.Cell(QStringLiteral("A2")).value, QStringLiteral("31/12/1899"));
    EXPECT_EQ(book.Cell(QStringLiteral("A3")).type, QStringLiteral("n"));
    // Counting from 30 December 1899, as Serial() does, would give 2. Excel counts a 29 February
    // 1900 that never existed, so dates before 1 March 1900 have a serial one lower. Serial() is
    // therefore right only from that day on.
    EXPECT_EQ(book.Cell(QStringLiteral("A3")).value, QStringLiteral("1"));
}

TEST_F(Xlsx, ProgressIsToldEveryRowAndACancelLeavesNothing)
{
    QList<QPair<qsizetype, qsizetype>> llamadas;
    const QString path = Path(QStringLiteral("lista.xlsx"));
    EXPECT_TRUE(WriteXlsx(Sample(), path, [&](qsizetype done, qsizetype total) {
        llamadas.append({done, total});
        return true;
    }));
    // The total counts the three data rows, without the header or the totals row, and the calls
    // come in order, each after one more row.
    EXPECT_EQ(llamadas, (QList<QPair<qsizetype, qsizetype>>{{1, 3}, {2, 3}, {3, 3}}));
    // The same path is used again below, so the first workbook must go or it would be taken for a
    // leftover of the cancelled write.
    ASSERT_TRUE(QFile::remove(path));

    // The callback accepts row 1 and answers false at row 2. A cancel is told by the false result,
    // not by an error message as the failures are.
    EXPECT_FALSE(WriteXlsx(Sample(), path, [](qsizetype done, qsizetype) { return done < 2; }));
    EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();
}

// ---------------------------------------------------------------- failures

struct Destination {
    // Becomes the last part of the test's name, where Google Test accepts only letters, digits and
    // underscores.
    const char* name;
    const char* path;  // % is the test's folder
    const char* reason;
};
// Google Test finds this by the argument's type and prints the name instead of the bytes of the
// struct.
void PrintTo(const Destination& c, std::ostream* os) { *os << c.name; }

class UnwritableWorkbook : public Xlsx, public testing::WithParamInterface<Destination> {};

TEST_P(UnwritableWorkbook, GivesAClearMessageAndLeavesNothing)
{
    // Puts in place the folder and the file that the cases run into. Both must exist before the
    // listing is taken, since that listing is what the folder must still hold after the refusal.
    QDir(folder.path()).mkdir(QStringLiteral("carpeta.xlsx"));
    QFile(Path(QStringLiteral("archivo.txt"))).open(QIODevice::WriteOnly);
    const QStringList antes = Files();
    // The temporary folder changes with each run, so it replaces % both in the path and in the
    // expected reason.
    const QString path = QString::fromUtf8(GetParam().path).replace(QLatin1Char('%'), folder.path());
    EXPECT_EQ(Refusal([&] { WriteXlsx(Sample(), path); }),
              QString(U(u"No se puede escribir el archivo «") + path + U(u"»: ")
                      + QString::fromUtf8(GetParam().reason).replace(QLatin1Char('%'), folder.path())
                      + QLatin1Char('.')));
    EXPECT_EQ(Files(), antes);
}

const Destination kDestinations[] = {
    {"FolderThatDoesNotExist", "%/no/existe/lista.xlsx", "la carpeta «%/no/existe» no existe"},
    {"InsideAFile", "%/archivo.txt/lista.xlsx", "la carpeta «%/archivo.txt» no existe"},
    {"NameOfAFolder", "%/carpeta.xlsx", "ese nombre es el de una carpeta"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableWorkbook, testing::ValuesIn(kDestinations),
                         [](const testing::TestParamInfo<Destination>& i) { return std::string(i.param.name); });

TEST_F(Xlsx, ATextTooLongForACellIsAFailureThatLeavesNothing)
{
    ExportTable table;
    table.AddColumn(QStringLiteral("Nombre"), ExportKind::Text);
    table.AddColumn(U(u"Observación"), ExportKind::Text);
    table.AddRow({QStringLiteral("A"), QStringLiteral("corta")});
    // 40000 characters pass the limit of 32767. The message says row 2 because it counts the rows
    // of the list; in the sheet, below the header, it would be row 3.
    table.AddRow({QStringLiteral("B"), QString(40000, QLatin1Char('x'))});
    const QString path = Path(QStringLiteral("larga.xlsx"));
    EXPECT_EQ(Refusal([&] { WriteXlsx(table, path); }),
              QString(U(u"No se puede escribir el archivo «") + path +
                      U(u"»: el texto de la fila 2 en la columna «Observación» pasa de 32.767 caracteres, lo más que "
                        u"cabe en una celda.")));
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(Xlsx, AListWiderThanASheetIsRefusedBeforeAnythingIsWritten)
{
    ExportTable table;
    // The <= makes 16385 columns, one more than a sheet admits.
    for (int i = 0; i <= 16384; ++i) table.AddColumn(QString::number(i), ExportKind::Integer);
    EXPECT_EQ(Refusal([&] { WriteXlsx(table, Path(QStringLiteral("ancha.xlsx"))); }),
              U(u"La lista no cabe en una hoja de Excel, que admite a lo sumo 1.048.576 filas y 16.384 columnas."));
    EXPECT_TRUE(Files().isEmpty());
}

// A limit on the size of the files this process writes: every write past it fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, the
        // signal lets the write return an error instead, so it has to be set before the limit is
        // lowered.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        // Only the soft limit goes down. The hard one stays as it was, so the destructor can raise
        // the soft limit again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the signal's handler comes back, so no write can meet the
        // limit with the default action in force.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

struct Limit {
    const char* name;
    rlim_t bytes;
    const char* reason;
};
void PrintTo(const Limit& c, std::ostream* os) { *os << c.name; }

class FailedWrite : public Xlsx, public testing::WithParamInterface<Limit> {};

TEST_P(FailedWrite, IsAFailureThatLeavesNothing)
{
    ExportTable table;
    table.AddColumn(QStringLiteral("Fila"), ExportKind::Integer);
    table.AddColumn(QStringLiteral("Texto"), ExportKind::Text);
    // Each text is different, so sharing equal strings can't shrink the workbook. The size of this
    // table decides which write meets each limit in kLimits; changing it may call for other
    // limits.
    for (int i = 0; i < 5000; ++i) table.AddRow({i, U(u"texto distinto número %1").arg(i * 7919)});
    const QString path = Path(QStringLiteral("grande.xlsx"));
    QString mensaje;
    {
        // The limit applies to the whole process, so it lives only in this block: the checks, the
        // second write and the read-back run without it.
        const FileSizeLimit limite(GetParam().bytes);
        mensaje = Refusal([&] { WriteXlsx(table, path); });
    }
    EXPECT_EQ(mensaje, QString(U(u"No se puede escribir el archivo «") + path + U(u"»: ") +
                               QString::fromUtf8(GetParam().reason) + QLatin1Char('.')));
    EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(WriteXlsx(table, path)) << "without the limit the same list is written";
    // 5000 rows and the header; no column asks for a total, so there is no totals row.
    EXPECT_EQ(XlsxReadBack(path).Rows().size(), 5001);
}

const Limit kLimits[] = {
    // The library sees the workbook's own write fail.
    {"TheWorkbookCannotGrow", 4096, "el archivo pasa del tamaño que el sistema permite"},
    // Only the library's temporary files are cut short: it answers success for a broken workbook.
    {"TheTemporaryFilesAreCutShort", 16 * 1024, "el libro quedó incompleto; puede que no quede espacio en el disco"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FailedWrite, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<Limit>& i) { return std::string(i.param.name); });

}  // namespace
