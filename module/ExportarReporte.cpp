#include "ExportarReporte.h"
#include "DNmAntce.h"
#include "Error.h"
#include "ReporteAnticipos.h"
#include "SesionModulo.h"
#include "ExportacionSinVentana.h"
#include "TProveedorReporte.h"
#include <QGuiApplication>

using namespace zentra;

int ExportarReporte(const std::array<QString, 8>& pSesion, const QString& pArchivo, QString* pMensaje) noexcept
{
    return ResultadoDeExportacion(pMensaje, [&] {
        // Fonts and the PDF writer need the host's application.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw Error(QStringLiteral(
                "No se puede exportar el reporte de anticipos: el programa anfitrión no ha creado su aplicación."));
        // The session globals are the loaded window's while it lives.
        if (dtmNmAntce)
            throw Error(QStringLiteral(
                "El módulo de anticipos sobre cesantías está cargado; descárguelo antes de exportar el reporte "
                "sin ventana."));
        GuardarSesion(pSesion);
        TProveedorReporte proveedor;
        TdtmNmAntce modulo;
        AbrirAnticiposSinVentana(proveedor, modulo, QStringLiteral("el reporte"));
        nmantce::CrearReporteAnticipos(modulo, proveedor.CdsGnEmpre)->ExportToPdf(pArchivo);
    });
}
