#pragma once
// Reads back a zip archive just written (internal to the Excel writer). libxlsxwriter writes each part
// of a workbook to a temporary file without checking those writes, then zips what the file holds:
// when the disk fills up (or a size limit is hit) while a part is written and the archive itself
// still fits, it answers success for a workbook whose parts are cut short. Reading it back is the
// only way to know.
#include <QString>

namespace zentra::writtenarchive {

// Empty when the archive is whole: its directory readable, each member inflating to its stated size
// and CRC, and each XML part a complete document; otherwise what is wrong, in Spanish.
QString Damage(const QString& fileName);

}  // namespace zentra::writtenarchive
