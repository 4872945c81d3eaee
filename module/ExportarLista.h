#pragma once
// The company's advances' list exported to a CSV file or an Excel workbook without a window (the
// exports ZVeExportarListaCsvW and ZVeExportarListaXlsxW; CNmAntce.h says what a host may rely
// on). Links no widgets.
#include "ListaAnticipos.h"
#include <QString>
#include <array>

// pSesion: load arguments 2 to 9 (GuardarSesion stores them as a load does). The company is the
// one current in the application object (its tag), as for the window. 0 when the file is written;
// otherwise 1, nothing is left under the name given, and pMensaje (when not null) says why. Never
// throws.
int ExportarLista(const std::array<QString, 8>& pSesion, nmantce::FormatoLista pFormato, const QString& pArchivo,
                  QString* pMensaje) noexcept;
