#include "ExportarLista.h"
#include "Application.h"
#include "DNmAntce.h"
#include "Error.h"
#include "MessageService.h"
#include "SesionModulo.h"
#include "TProveedorReporte.h"
#include <QCoreApplication>

using namespace zentra;

int ExportarLista(const std::array<QString, 8>& pSesion, nmantce::FormatoLista pFormato, const QString& pArchivo,
                  QString* pMensaje) noexcept
{
    QString mensaje;
    try {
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
        proveedor.AbrirEmpresa(Application().Tag());
        // Told as the window tells it; an empty file would look like a company without advances.
        if (!Guard([&] { proveedor.AbrirAnticipos(modulo); }) || !modulo.QryNmAntce->Active())
            throw Error(QStringLiteral("No se pudo leer la lista de anticipos de la empresa; no se exportó la lista."));
        if (!nmantce::ExportarLista(*modulo.QryNmAntce, pFormato, pArchivo))
            throw Error(QStringLiteral("Se canceló la exportación de la lista."));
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
