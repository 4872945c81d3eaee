/*
 * Writes an export table as a workbook with one sheet: a header row, the data and, if asked for, a
 * totals row. WriteXlsx checks limits and folder first, fills the sheet through SheetWriter while
 * measuring column widths, and then closes the workbook, which is when the library produces the
 * file. The result is read back before success is answered. Errors from the library become
 * exceptions through Check and LibraryReason, and the Workbook guard frees the book on the ways
 * out before the close.
 */
#include "XlsxExport.h"
#include "Error.h"
#include "ExportFailure.h"
#include "WrittenArchive.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <vector>
#include <xlsxwriter.h>

namespace zentra {

namespace {

using exportfailure::Fail;
using exportfailure::Reason;

// The widths Excel is given, in characters of its default font.
constexpr int kNarrowest = 8;
constexpr int kWidest = 60;

// The workbook is freed unless workbook_close took it (which frees it whatever it answers).
struct Workbook {
    lxw_workbook* book = nullptr;
    ~Workbook()
    {
        if (book) lxw_workbook_free(book);
    }
};

// Fits a title to Excel's rules for sheet names: none of []:*?/\, no apostrophe at either end, and
// at most 31 characters. "Ventas: 2024/05" becomes "Ventas 202405", and a title with nothing left
// becomes "Hoja1".
QString SheetName(const QString& title)
{
    QString name;
    for (const QChar ch : title)
        if (!QStringLiteral("[]:*?/\\").contains(ch) && ch.isPrint()) name += ch;
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
    // Lengths count UTF-16 units, so when the 31st is the first half of a surrogate pair the cut
    // falls one earlier rather than splitting the character. Closing apostrophes are removed after
    // the cut because it can expose one.
    if (name.size() > 31) name.truncate(name.at(30).isHighSurrogate() ? 30 : 31);
    while (name.endsWith(QLatin1Char('\''))) name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Hoja1") : name;
}

// Combines the library's code with the errno of the moment, since the code alone cannot tell a
// full disk from another failure.
QString LibraryReason(lxw_error error, int systemError, const QString& fileName)
{
    const bool diskFull = systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return QStringLiteral("no hay memoria suficiente");
    // Without an errno the failed open is reported as a lack of permission.
    case LXW_ERROR_CREATING_XLSX_FILE: return Reason(systemError ? systemError : EACCES, fileName);
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        // A full disk is named as such before the temporary file is blamed.
        if (diskFull) return Reason(systemError, fileName);
        return QStringLiteral("no se pudo usar un archivo temporal en la carpeta «%1»")
            .arg(QFileInfo(fileName).absolutePath());
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        if (diskFull || systemError == EIO) return Reason(systemError, fileName);
        return QStringLiteral("falló la escritura del libro comprimido (%1)")
            .arg(QString::fromUtf8(lxw_strerror(error)));
    default: return QStringLiteral("la biblioteca de Excel respondió «%1»").arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

// How many characters a cell shows.
int ShownLength(const QVariant& cell, ExportKind kind)
{
    if (!cell.isValid()) return 0;
    switch (kind) {
    // A text with line breaks needs only the width of its longest line.
    case ExportKind::Text: {
        int longest = 0;
        for (const QString& line : cell.toString().split(QLatin1Char('\n')))
            longest = std::max(longest, static_cast<int>(line.size()));
        return longest;
    }
    case ExportKind::Integer: return static_cast<int>(QString::number(cell.toLongLong()).size());
    case ExportKind::Amount: {
        // Counts the digits before the decimals, a separator per further group of three, three
        // characters for the decimals and one for a minus sign: 123456789 cents has 7 digits, so 7
        // + 2 + 3 = 12. Dividing before std::abs keeps the lowest qint64 from overflowing.
        const qint64 cents = cell.toLongLong();
        const int digits = static_cast<int>(QString::number(std::abs(cents / 100)).size());
        return digits + (digits - 1) / 3 + 3 + (cents < 0 ? 1 : 0);  // 1.234.567,89
    }
    case ExportKind::Date: return 10;
    }
    return 0;
}

// Puts typed values into one worksheet and throws when the library refuses one, so callers need
// not test results. The sheet and the formats belong to the workbook; the writer just borrows them
// and must not be used after the close.
class SheetWriter {
public:
    SheetWriter(const QString& fileName, lxw_workbook* book, lxw_worksheet* sheet)
        : m_fileName(fileName), m_sheet(sheet)
    {
        m_header = workbook_add_format(book);
        format_set_bold(m_header);
        format_set_bottom(m_header, LXW_BORDER_THIN);
        m_amount = workbook_add_format(book);
        // The pattern uses the file format's fixed notation; Excel shows the separators of the
        // reader's region.
        format_set_num_format(m_amount, "#,##0.00");
        m_date = workbook_add_format(book);
        format_set_num_format(m_date, "dd/mm/yyyy");
        m_totalText = workbook_add_format(book);
        format_set_bold(m_totalText);
        m_totalAmount = workbook_add_format(book);
        format_set_bold(m_totalAmount);
        format_set_num_format(m_totalAmount, "#,##0.00");
        if (!m_header || !m_amount || !m_date || !m_totalText || !m_totalAmount)
            Fail(m_fileName, QStringLiteral("no hay memoria suficiente"));
    }

    void Text(lxw_row_t row, lxw_col_t col, const QString& text, lxw_format* format, const QString& columnTitle)
    {
        const lxw_error error = worksheet_write_string(m_sheet, row, col, text.toUtf8().constData(), format);
        // Handled apart from Check so that the message can name the cell. Row 0 of the sheet is
        // the header, so the sheet's row number equals the data row counted from 1.
        if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            Fail(m_fileName,
                 QStringLiteral("el texto de la fila %1 en la columna «%2» pasa de 32.767 caracteres, lo más "
                                "que cabe en una celda")
                     .arg(row)
                     .arg(columnTitle));
        Check(error);
    }

    void Cell(lxw_row_t row, lxw_col_t col, const QVariant& cell, const ExportColumn& column)
    {
        // Empty cells are not written at all, which keeps them distinct from a zero or an empty
        // text.
        if (!cell.isValid()) return;
        switch (column.kind) {
        case ExportKind::Text: Text(row, col, cell.toString(), nullptr, column.title); return;
        case ExportKind::Integer:
            Check(worksheet_write_number(m_sheet, row, col, static_cast<double>(cell.toLongLong()), nullptr));
            return;
        case ExportKind::Amount:
            // Cents become units here, 123456 turning into 1234.56, and the format supplies the
            // two decimals.
            Check(worksheet_write_number(m_sheet, row, col, static_cast<double>(cell.toLongLong()) / 100, m_amount));
            return;
        case ExportKind::Date: {
            const QDate date = cell.toDate();
            // Excel's calendar starts in 1900, so a date outside these years goes in as text
            // instead of being refused.
            if (date.year() < 1900 || date.year() > 9999) {
                Text(row, col, date.toString(QStringLiteral("dd/MM/yyyy")), nullptr, column.title);
                return;
            }
            lxw_datetime when = {date.year(), date.month(), date.day(), 0, 0, 0};
            Check(worksheet_write_datetime(m_sheet, row, col, &when, m_date));
            return;
        }
        }
    }

    void Total(lxw_row_t row, lxw_col_t col, lxw_row_t firstRow, lxw_row_t lastRow, qint64 total, ExportKind kind)
    {
        const double value = kind == ExportKind::Amount ? static_cast<double>(total) / 100 : static_cast<double>(total);
        lxw_format* format = kind == ExportKind::Amount ? m_totalAmount : m_totalText;
        if (lastRow < firstRow) {  // no rows: a SUM over nothing would take the header's cell
            Check(worksheet_write_number(m_sheet, row, col, value, format));
            return;
        }
        // For data in rows 1 to 3 of column 2 the range is C2:C4 and the formula =SUM(C2:C4). The
        // table's own total goes along as the stored result, for programs that show a formula
        // without calculating it.
        char range[LXW_MAX_CELL_RANGE_LENGTH];
        lxw_rowcol_to_range(range, firstRow, col, lastRow, col);
        const QByteArray formula = QByteArrayLiteral("=SUM(") + range + ')';
        Check(worksheet_write_formula_num(m_sheet, row, col, formula.constData(), format, value));
    }

    void Check(lxw_error error)
    {
        if (error != LXW_NO_ERROR) Fail(m_fileName, LibraryReason(error, errno, m_fileName));
    }

    lxw_format* Header() const { return m_header; }
    lxw_format* TotalText() const { return m_totalText; }

private:
    QString m_fileName;
    lxw_worksheet* m_sheet;
    lxw_format* m_header = nullptr;
    lxw_format* m_amount = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_totalText = nullptr;
    lxw_format* m_totalAmount = nullptr;
};

}  // namespace

bool WriteXlsx(const ExportTable& table, const QString& fileName, const ExportProgress& progress)
{
    const QList<ExportColumn>& columns = table.Columns();
    const qsizetype rows = table.RowCount();
    // The header and the totals row count against Excel's limit too: 3 data rows with totals take
    // 5.
    const qsizetype sheetRows = rows + 1 + (table.HasTotals() ? 1 : 0);
    if (sheetRows > LXW_ROW_MAX || columns.size() > LXW_COL_MAX) {
        const QLocale colombia(QLocale::Spanish, QLocale::Colombia);
        throw Error(
            QStringLiteral("La lista no cabe en una hoja de Excel, que admite a lo sumo %1 filas y %2 columnas.")
                .arg(colombia.toString(LXW_ROW_MAX), colombia.toString(LXW_COL_MAX)));
    }
    // The library would find a bad target only at the close, after all the rows; checking here
    // fails early and with a precise reason.
    const QFileInfo target(fileName);
    if (target.isDir()) Fail(fileName, Reason(EISDIR, fileName));
    if (!target.absoluteDir().exists()) Fail(fileName, Reason(ENOENT, fileName));

    // Temporary files go to the target's own folder. The buffer is declared before the workbook,
    // so it outlives it.
    QByteArray folder = QFile::encodeName(target.absolutePath());
    const QByteArray name = QFile::encodeName(fileName);
    lxw_workbook_options options = {};
    // Cells stay in memory until the close, so memory use grows with the table.
    options.constant_memory = LXW_FALSE;
    options.tmpdir = folder.data();
    Workbook workbook;
    workbook.book = workbook_new_opt(name.constData(), &options);
    if (!workbook.book) Fail(fileName, QStringLiteral("no hay memoria suficiente"));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.book, SheetName(table.Title()).toUtf8().constData());
    if (!sheet) Fail(fileName, QStringLiteral("no hay memoria suficiente"));
    SheetWriter writer(fileName, workbook.book, sheet);

    // Holds the longest shown length per column, starting with its title and raised by each cell
    // and total.
    std::vector<int> widths(columns.size(), 0);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        writer.Text(0, static_cast<lxw_col_t>(c), columns.at(c).title, writer.Header(), columns.at(c).title);
        widths[c] = static_cast<int>(columns.at(c).title.size());
    }
    for (qsizetype r = 0; r < rows; ++r) {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const QVariant& cell = table.Cell(r, c);
            writer.Cell(static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), cell, columns.at(c));
            widths[c] = std::max(widths[c], ShownLength(cell, columns.at(c).kind));
        }
        // A cancel leaves the target untouched, since the library opens it only at the close; the
        // guard frees the workbook.
        if (progress && !progress(r + 1, rows)) return false;
    }
    if (table.HasTotals()) {
        const auto row = static_cast<lxw_row_t>(rows + 1);
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const ExportColumn& column = columns.at(c);
            if (column.total) {
                // Data fills sheet rows 1 to the row count; with no rows the last falls before the
                // first, and Total writes a plain number.
                writer.Total(row, static_cast<lxw_col_t>(c), 1, static_cast<lxw_row_t>(rows), table.Total(c),
                             column.kind);
                widths[c] = std::max(widths[c], ShownLength(qlonglong(table.Total(c)), column.kind));
            } else if (c == 0) {
                writer.Text(row, 0, QStringLiteral("Total"), writer.TotalText(), column.title);
                widths[c] = std::max(widths[c], 5);
            }
        }
    }
    // Two characters of margin are added before the limits apply: a longest text of 3 gives 5,
    // raised to 8, and one of 100 gives 102, cut to 60.
    for (qsizetype c = 0; c < columns.size(); ++c)
        writer.Check(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                          std::clamp(widths[c] + 2, kNarrowest, kWidest), nullptr));
    worksheet_freeze_panes(sheet, 1, 0);

    // Cleared so that an errno read after the close comes from the close.
    errno = 0;
    const lxw_error error = workbook_close(workbook.book);
    // workbook_close has freed the book, so the pointer is dropped before the guard could free it
    // again.
    workbook.book = nullptr;
    if (error != LXW_NO_ERROR) {
        // Saved at once, because the file checks and the removal below may change errno.
        const int systemError = errno;
        // The library opens the file only to write it: unless that open failed, what is there is its.
        if (error != LXW_ERROR_CREATING_XLSX_FILE && QFileInfo(fileName).isFile()) QFile::remove(fileName);
        Fail(fileName, LibraryReason(error, systemError, fileName));
    }
    // A successful close does not prove the parts complete, so a damaged file is deleted and
    // reported as a failure.
    if (const QString damage = writtenarchive::Damage(fileName); !damage.isEmpty()) {
        QFile::remove(fileName);
        Fail(fileName, damage);
    }
    return true;
}

}  // namespace zentra
