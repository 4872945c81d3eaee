#include "ExportarReporte.h"
#include "Application.h"
#include "DNmAntce.h"
#include "Error.h"
#include "MessageService.h"
#include "ReporteAnticipos.h"
#include "SesionModulo.h"
#include "TProveedorReporte.h"
#include <QGuiApplication>

using namespace zentra;

int ExportarReporte(const std::array<QString, 8>& pSesion, const QString& pArchivo, QString* pMensaje) noexcept
{
    QString mensaje;
    try {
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
        proveedor.AbrirEmpresa(Application().Tag());
        // Told as the window tells it; an empty report would look like a company without advances.
        if (!Guard([&] { proveedor.AbrirAnticipos(modulo); }) || !modulo.QryNmAntce->Active())
            throw Error(
                QStringLiteral("No se pudo leer la lista de anticipos de la empresa; no se exportó el reporte."));
        nmantce::CrearReporteAnticipos(modulo, proveedor.CdsGnEmpre)->ExportToPdf(pArchivo);
        if (pMensaje) pMensaje->clear();
        return 0;
    } catch (const Error& e) {
        mensaje = e.Message();
    } catch (const std::exception& e) {
        mensaje = QString::fromLocal8Bit(e.what());
    } catch (...) {
        mensaje = QStringLiteral("Error inesperado.");
    }
    if (pMensaje) *pMensaje = mensaje;
    return 1;
}
