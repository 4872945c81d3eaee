// The library's exports: conversions at the boundary, the work is ModuleLoader's.
#define CNMANTCE_BUILDING
#include "CNmAntce.h"
#include "ComString.h"
#include "ExportarDocumentos.h"
#include "ExportarReporte.h"
#include "ModuleLoader.h"
#include "ServerIdentity.h"

using namespace zentra;

namespace {

// A null pointer becomes a null QString, which isEmpty() also reports as empty. A host that passes
// null for the file name of a letter is thus refused by ExportarDocumento's check for a missing
// name.
QString DesdeW(const char16_t* pTexto)
{
    return pTexto ? QString::fromUtf16(pTexto) : QString();
}

// Shared by the three COM-string getters. The variable is both input and output: what it holds on
// entry is released, so the host must set it to null before its first call.
void EntregarComString(char16_t** pVariable, const char16_t* pValor) noexcept
{
    if (!pVariable) return;
    ComStringFree(*pVariable);
    *pVariable = ComStringAlloc(pValor);
}

// Copying the texts may run out of memory; that must not leave the export either.
template <typename F>
auto SinExcepcion(F pFuncion, decltype(pFuncion()) pFallo) noexcept -> decltype(pFuncion())
{
    // The catch takes any exception type, because the callers on the other side may be C and
    // cannot unwind one. pFallo has the work's own return type, so each export names its failure
    // value beside its work: 0 for a load, 1 for an export.
    try {
        return pFuncion();
    } catch (...) {
        return pFallo;
    }
}

// Nothing is allocated or released here, unlike EntregarComString: the host gets the address of
// the module's own constant and must not pass it to ComStringFree.
const char16_t* EntregarW(const char16_t** pVariable, const char16_t* pValor) noexcept
{
    if (pVariable) *pVariable = pValor;
    return pValor;
}

}  // namespace

extern "C" {

uint32_t ZVeLoadDll(int32_t, char16_t* pProtocolo, char16_t* pAlias, char16_t* pServidor,
                    char16_t* pUsuario, char16_t* pPassword, char16_t* pEmpresa,
                    char16_t* pParametros, char16_t* pVersion)
{
    // The eight texts are converted inside the lambda, so a failed copy also ends as handle 0, the
    // value a host already reads as a failed load. Their order is that of load arguments 2 to 9,
    // and CargarModulo receives them by position.
    return SinExcepcion([&] {
        return CargarModulo({ComStringToQString(pProtocolo), ComStringToQString(pAlias),
                             ComStringToQString(pServidor), ComStringToQString(pUsuario),
                             ComStringToQString(pPassword), ComStringToQString(pEmpresa),
                             ComStringToQString(pParametros), ComStringToQString(pVersion)});
    }, 0u);
}

// Differs from ZVeLoadDll only in how the texts are read: up to their terminator, with no length
// prefix. Both end in the same CargarModulo call.
uint32_t ZVeLoadDllW(int32_t, const char16_t* pProtocolo, const char16_t* pAlias,
                     const char16_t* pServidor, const char16_t* pUsuario, const char16_t* pPassword,
                     const char16_t* pEmpresa, const char16_t* pParametros, const char16_t* pVersion)
{
    return SinExcepcion([&] {
        return CargarModulo({DesdeW(pProtocolo), DesdeW(pAlias), DesdeW(pServidor), DesdeW(pUsuario),
                             DesdeW(pPassword), DesdeW(pEmpresa), DesdeW(pParametros), DesdeW(pVersion)});
    }, 0u);
}

void ZVeUnLoadDll(void)
{
    DescargarModulo();
}

void getServerGuidNet(char16_t** pVariable) { EntregarComString(pVariable, kServerGUIDNet); }
void getServerNameNet(char16_t** pVariable) { EntregarComString(pVariable, kServerNameNet); }
void getServerPublicT(char16_t** pVariable) { EntregarComString(pVariable, kPublicKeyToken); }

const char16_t* getServerGuidNetW(const char16_t** pVariable) { return EntregarW(pVariable, kServerGUIDNet); }
const char16_t* getServerNameNetW(const char16_t** pVariable) { return EntregarW(pVariable, kServerNameNet); }
const char16_t* getServerPublicTW(const char16_t** pVariable) { return EntregarW(pVariable, kPublicKeyToken); }

void CambiarAltura(int32_t pInAltura) { CambiarAlturaModulo(pInAltura); }
void CambiarTamano(int32_t pInPrimero, int32_t pInSegundo) { CambiarTamanoModulo(pInPrimero, pInSegundo); }

void CambiarTamanoW(const char16_t* pPrimero, const char16_t* pSegundo)
{
    // The texts go to the CargarTamano counterpart that takes QStrings, CambiarTamanoModulo's text
    // overload, not to the integer one CambiarTamano uses.
    SinExcepcion([&] {
        CambiarTamanoModulo(DesdeW(pPrimero), DesdeW(pSegundo));
        // SinExcepcion takes a fallback value of the lambda's return type, which cannot be void.
        // This value exists only for that and is dropped.
        return true;
    }, false);
}

int32_t ZVeExportarReportePdfW(const char16_t* pProtocolo, const char16_t* pAlias, const char16_t* pServidor,
                               const char16_t* pUsuario, const char16_t* pPassword, const char16_t* pEmpresa,
                               const char16_t* pParametros, const char16_t* pVersion, const char16_t* pArchivo,
                               char16_t** pMensaje)
{
    return SinExcepcion([&] {
        QString mensaje;
        const int resultado =
            ExportarReporte({DesdeW(pProtocolo), DesdeW(pAlias), DesdeW(pServidor), DesdeW(pUsuario), DesdeW(pPassword),
                             DesdeW(pEmpresa), DesdeW(pParametros), DesdeW(pVersion)},
                            DesdeW(pArchivo), &mensaje);
        // The old string is released whatever the result, so a host can reuse one variable for
        // several exports: after a failure followed by a success it holds null, with nothing left
        // to free.
        if (pMensaje) {
            ComStringFree(*pMensaje);
            *pMensaje = resultado == 0 ? nullptr : ComStringFromQString(mensaje);
        }
        return static_cast<int32_t>(resultado);
    }, int32_t(1));
}

int32_t ZVeExportarDocumentoPdfW(const char16_t* pProtocolo, const char16_t* pAlias, const char16_t* pServidor,
                                 const char16_t* pUsuario, const char16_t* pPassword, const char16_t* pEmpresa,
                                 const char16_t* pParametros, const char16_t* pVersion, int32_t pDocumento,
                                 int32_t pAnticipo, const char16_t* pArchivo, char16_t** pMensaje)
{
    return SinExcepcion([&] {
        QString mensaje;
        int resultado = 1;
        // The range is checked on the plain integer, before the cast, so only the enum's three
        // values reach ExportarDocumento. With 3 or -1 no session is stored and no file touched:
        // resultado keeps its initial 1 and the message names the number received.
        if (pDocumento >= 0 && pDocumento <= 2)
            resultado =
                ExportarDocumento({DesdeW(pProtocolo), DesdeW(pAlias), DesdeW(pServidor), DesdeW(pUsuario),
                                   DesdeW(pPassword), DesdeW(pEmpresa), DesdeW(pParametros), DesdeW(pVersion)},
                                  static_cast<DocumentoExportado>(pDocumento), pAnticipo, DesdeW(pArchivo), &mensaje);
        else
            mensaje =
                QStringLiteral("El documento %1 no existe: 0 es la carta al fondo, 1 el comprobante, 2 el resumen.")
                    .arg(pDocumento);
        // Reached by both branches, so an unknown document number is reported to the host in the
        // same way as a failed export.
        if (pMensaje) {
            ComStringFree(*pMensaje);
            *pMensaje = resultado == 0 ? nullptr : ComStringFromQString(mensaje);
        }
        return static_cast<int32_t>(resultado);
    }, int32_t(1));
}

}  // extern "C"
