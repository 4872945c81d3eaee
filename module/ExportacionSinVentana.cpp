/*
 * Opens a company and its advances for exports that have no window, and turns the outcome of an
 * export into a code and a message. The first function reports failure by throwing, so it belongs
 * inside work handed to the second.
 */
#include "ExportacionSinVentana.h"
#include "Application.h"
#include "DNmAntce.h"
#include "Error.h"
#include "MessageService.h"
#include "TProveedorReporte.h"
#include <exception>

using namespace zentra;

void AbrirAnticiposSinVentana(TProveedorReporte& pProveedor, TdtmNmAntce& pModulo, const QString& pQueNoSeExporto)
{
    pProveedor.AbrirEmpresa(Application().Tag());
    // Guard returning false and a query left closed are both failures.
    if (!Guard([&] { pProveedor.AbrirAnticipos(pModulo); }) || !pModulo.QryNmAntce->Active())
        throw Error(QStringLiteral("No se pudo leer la lista de anticipos de la empresa; no se exportó %1.")
                        .arg(pQueNoSeExporto));
}

int ResultadoDeExportacion(QString* pMensaje, const std::function<void()>& pTrabajo) noexcept
{
    QString mensaje;
    try {
        pTrabajo();
        if (pMensaje) pMensaje->clear();
        return 0;
    } catch (const Error& e) {
        // An Error's text is taken as it is; other exceptions' bytes are decoded from the local
        // encoding.
        mensaje = e.Message();
    } catch (const std::exception& e) {
        mensaje = QString::fromLocal8Bit(e.what());
    } catch (...) {
        mensaje = QStringLiteral("Error inesperado.");
    }
    if (pMensaje) *pMensaje = mensaje;
    return 1;
}
