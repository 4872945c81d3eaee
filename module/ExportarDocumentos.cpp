/*
 * Exports a letter, a voucher or a summary to PDF by opening the session, the company and its
 * advances on local objects. A summary is only read and written out. The other two run inside a
 * transaction that goes from reading the advance to committing after the file is written. Every
 * failure is thrown, and the handlers at the end turn it into 1 and a message.
 */
#include "ExportarDocumentos.h"
#include "Application.h"
#include "DNmAntce.h"
#include "DNmAntce_Documentos.h"
#include "DNmAntce_Tramite.h"
#include "DNmAntce_Resumen.h"
#include "DocumentosAnticipo.h"
#include "ResumenAnticipos.h"
#include "Error.h"
#include "MessageService.h"
#include "SesionModulo.h"
#include "TProveedorReporte.h"
#include <QFile>
#include <QGuiApplication>

using namespace zentra;

int ExportarDocumento(const std::array<QString, 8>& pSesion, DocumentoExportado pDocumento, int pInAnticipo,
                      const QString& pArchivo, QString* pMensaje) noexcept
{
    QString mensaje;
    try {
        // The cast also gives null when there is no application at all, so one test covers that
        // and a plain QCoreApplication.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw Error(
                QStringLiteral("No se puede exportar el documento: el programa anfitrión no ha creado su aplicación."));
        if (dtmNmAntce)
            throw Error(
                QStringLiteral("El módulo de anticipos sobre cesantías está cargado; descárguelo antes de exportar "
                               "documentos sin ventana."));
        if (pArchivo.isEmpty()) throw Error(QStringLiteral("Falta el nombre del archivo PDF del documento."));
        // A summary gets Comprobante here too, harmlessly: its branch returns before tipo is used.
        const nmantce::TipoDocumento tipo = pDocumento == DocumentoExportado::Carta
            ? nmantce::TipoDocumento::Carta
            : nmantce::TipoDocumento::Comprobante;
        // Comes after the checks, so a refused call leaves the stored session alone.
        GuardarSesion(pSesion);
        TProveedorReporte proveedor;
        TdtmNmAntce modulo;
        proveedor.AbrirEmpresa(Application().Tag());
        if (!Guard([&] { proveedor.AbrirAnticipos(modulo); }) || !modulo.QryNmAntce->Active())
            throw Error(
                QStringLiteral("No se pudo leer la lista de anticipos de la empresa; no se exportó el documento."));

        if (pDocumento == DocumentoExportado::Resumen) {
            nmantce::TResumenImpreso resumen(nmantce::LeerResumen(modulo), proveedor.CdsGnEmpre);
            resumen.Reporte().ExportToPdf(pArchivo);
            if (pMensaje) pMensaje->clear();
            return 0;
        }
        // One transaction: the number and the state stand only once the file is in place.
        SDCOMConnection::Save grabacion(proveedor.DCOMCnction);
        nmantce::DocumentoAnticipo documento = nmantce::LeerDocumento(modulo, tipo, pInAnticipo, modulo.Tramite->Hoy());
        // Recorded before the document is drawn, but still uncommitted: if the export below
        // throws, Commit is not reached.
        nmantce::RegistrarImpresion(modulo, documento);
        nmantce::TDocumentoImpreso impreso(documento, proveedor.CdsGnEmpre);
        impreso.Reporte().ExportToPdf(pArchivo);
        try {
            grabacion.Commit();
        } catch (...) {
            // Not recorded: a file under the name would say the letter was given its number.
            QFile::remove(pArchivo);
            // Rethrown so the handlers below report the commit's own error.
            throw;
        }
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
