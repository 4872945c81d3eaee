#pragma once
// The table as a CSV file for Spanish-language spreadsheets: UTF-8 with a byte-order mark, ';'
// between fields, CRLF after every record, the column titles first. Amounts are plain numbers
// with a decimal comma and two decimals, never a thousands separator (1234567,89), so a
// spreadsheet reads them as numbers; integers as digits; dates dd/MM/yyyy. A field holding ';',
// '"', CR or LF is quoted, its quotes doubled (RFC 4180 with ';'). When the table has totals a last
// record holds them, with "Total" in the first column unless that column has a total itself.
#include "ExportTable.h"
#include <QByteArray>
#include <QIODevice>

namespace zentra {

// Writes the file to a device open for writing (the caller places the file: SaveBesideFile, a
// QSaveFile). The text is built first and written at once, so a cancel (progress answered false)
// writes nothing and answers false. A file device is flushed before the answer.
// Errors: zentra::Error "No se puede escribir el archivo «NAME»: <why>." when the device refuses
// the write (a full disk) or is not open for writing ("No se puede escribir la lista en CSV: <why>."
// for a device that is not a file); what was written is the caller's to drop.
bool WriteCsv(const ExportTable& table, QIODevice& device, const ExportProgress& progress = {});

}  // namespace zentra
