#pragma once
// The documents of an advance exported to a PDF file without a window (the export
// ZVeExportarDocumentoPdfW; CNmAntce.h says what a host may rely on). Links no widgets.
#include <QString>
#include <array>

// Which document: the letter to the fund and the voucher of one advance, or the summary of the
// company's advances (the list as the window opens it; pInAnticipo is not used and nothing is
// recorded).
enum class DocumentoExportado { Carta = 0, Comprobante = 1, Resumen = 2 };

// pSesion: load arguments 2 to 9 (GuardarSesion stores them as a load does); the company is the
// one current in the application object (its tag). The advance pInAnticipo of that company must be
// approved (or delivered, for a reprint) and paid by the document's payer. The file is written
// and put in place first; the number drawn and the move to "E" are committed only then, and a
// failure anywhere leaves no number drawn, the procedure as it was and nothing under the name
// given. 0 when done; otherwise 1 and pMensaje (when not null) says why. Never throws.
int ExportarDocumento(const std::array<QString, 8>& pSesion, DocumentoExportado pDocumento, int pInAnticipo,
                      const QString& pArchivo, QString* pMensaje) noexcept;
