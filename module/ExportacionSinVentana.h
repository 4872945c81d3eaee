#pragma once
// What the module's exports without a window share: the session's company and its advances opened
// as the window opens them, and the result a host reads.
#include <QString>
#include <functional>

class TProveedorReporte;
class TdtmNmAntce;

// The company current in the application object (its tag) and its advances; a list that cannot be
// read is refused with the window's words and pQueNoSeExporto ("el reporte", "la lista"…), since an
// empty file would look like a company without advances. Throws zentra::Error.
void AbrirAnticiposSinVentana(TProveedorReporte& pProveedor, TdtmNmAntce& pModulo, const QString& pQueNoSeExporto);

// Runs pTrabajo: 0 when it returns, with pMensaje (when not null) emptied; 1 when it throws, with
// pMensaje saying why. Never throws.
int ResultadoDeExportacion(QString* pMensaje, const std::function<void()>& pTrabajo) noexcept;
