#pragma once
// The table as an Excel workbook of one sheet (libxlsxwriter): a bold header row that stays in place
// when scrolling, typed cells (texts as strings, integers and amounts as numbers, amounts with the
// format "#,##0.00", dates as Excel dates shown dd/mm/yyyy), columns as wide as their longest text,
// and a totals row whose SUM formulas carry their value, so a reader that does not calculate still
// shows the totals. Dates before 1900 or after 9999, which an Excel date cannot hold, are written
// as the text dd/MM/yyyy.
#include "ExportTable.h"
#include <QString>

namespace zentra {

// Writes the workbook to fileName, a name the caller chooses beside its target and renames into
// place afterwards. The file appears only at the end: a cancel (progress answered false) leaves
// nothing on disk and answers false, and a failure removes what it wrote. The library's temporary
// files go to the file's own folder (so a full disk shows up as a failed write there) and are gone
// on return.
// Errors: zentra::Error "No se puede escribir el archivo «NAME»: <why>." (no folder, no permission,
// a full disk, a text too long for a cell…), and for a table larger than a sheet.
bool WriteXlsx(const ExportTable& table, const QString& fileName, const ExportProgress& progress = {});

}  // namespace zentra
