#pragma once
// The advance report of a company exported to a PDF file without a window (the export
// ZVeExportarReportePdfW; CNmAntce.h says what a host may rely on). Links no widgets.
#include <QString>
#include <array>

// pSesion: load arguments 2 to 9 (GuardarSesion stores them as a load does). The company is the
// one current in the application object (its tag), as for the window. 0 when the file is written;
// otherwise 1, nothing is left under the name given, and pMensaje (when not null) says why. Never
// throws.
int ExportarReporte(const std::array<QString, 8>& pSesion, const QString& pArchivo, QString* pMensaje) noexcept;
