#include "ExportarLista.h"
#include "DNmAntce.h"
#include "Error.h"
#include "SesionModulo.h"
#include "ExportacionSinVentana.h"
#include "TProveedorReporte.h"
#include <QCoreApplication>

using namespace zentra;

int ExportarLista(const std::array<QString, 8>& pSesion, nmantce::FormatoLista pFormato, const QString& pArchivo,
                  QString* pMensaje) noexcept
{
    return ResultadoDeExportacion(pMensaje, [&] {
        if (!QCoreApplication::instance())
            throw Error(QStringLiteral(
                "No se puede exportar la lista de anticipos: el programa anfitrión no ha creado su aplicación."));
        // The session globals are the loaded window's while it lives.
        if (dtmNmAntce)
            throw Error(QStringLiteral(
                "El módulo de anticipos sobre cesantías está cargado; descárguelo antes de exportar la lista "
                "sin ventana."));
        if (pArchivo.trimmed().isEmpty()) throw Error(QStringLiteral("No se indicó el nombre del archivo."));
        GuardarSesion(pSesion);
        // The company's row and its advances as the window has them: the report's windowless
        // provider of what the main form gives the data module.
        TProveedorReporte proveedor;
        TdtmNmAntce modulo;
        AbrirAnticiposSinVentana(proveedor, modulo, QStringLiteral("la lista"));
        if (!nmantce::ExportarLista(*modulo.QryNmAntce, pFormato, pArchivo))
            throw Error(QStringLiteral("Se canceló la exportación de la lista."));
    });
}
