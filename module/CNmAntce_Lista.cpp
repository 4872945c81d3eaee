// The exports of the advances' list without a window: conversions at the boundary, the work is
// ExportarLista's.
#define CNMANTCE_BUILDING
#include "CNmAntce.h"
#include "ComString.h"
#include "ExportarLista.h"

using namespace zentra;

namespace {

// Has internal linkage, so it does not clash with the function of the same name behind the
// module's other exports. Null gives a null QString.
QString DesdeW(const char16_t* pTexto)
{
    return pTexto ? QString::fromUtf16(pTexto) : QString();
}

// Both list exports come through here and differ only in pFormato. The session is a reference to
// an array of exactly eight: a ninth text would not compile, but a forgotten one would arrive as
// null, so a change to the callers' lists needs care.
int32_t Exportar(nmantce::FormatoLista pFormato, const char16_t* const (&pSesion)[8], const char16_t* pArchivo,
                 char16_t** pMensaje) noexcept
{
    // Copying the texts may run out of memory; that must not leave the export either.
    try {
        std::array<QString, 8> sesion;
        // Position is the only thing that identifies a text from here on: index 0 is the protocol,
        // 5 the company and 7 the version.
        for (int i = 0; i < 8; ++i) sesion[static_cast<size_t>(i)] = DesdeW(pSesion[i]);
        QString mensaje;
        const int resultado = ExportarLista(sesion, pFormato, DesdeW(pArchivo), &mensaje);
        // A host that passes null for the message still gets the result. Otherwise its previous
        // string is released first, and null is stored on success.
        if (pMensaje) {
            ComStringFree(*pMensaje);
            *pMensaje = resultado == 0 ? nullptr : ComStringFromQString(mensaje);
        }
        return static_cast<int32_t>(resultado);
    } catch (...) {
        // The same 1 as an ordinary failure, so hosts need to test only for 0.
        return 1;
    }
}

}  // namespace

extern "C" {

int32_t ZVeExportarListaCsvW(const char16_t* pProtocolo, const char16_t* pAlias, const char16_t* pServidor,
                             const char16_t* pUsuario, const char16_t* pPassword, const char16_t* pEmpresa,
                             const char16_t* pParametros, const char16_t* pVersion, const char16_t* pArchivo,
                             char16_t** pMensaje)
{
    // The braced list is a temporary array that lives until Exportar returns, which is long enough
    // because the texts are copied there.
    return Exportar(nmantce::FormatoLista::Csv,
                    {pProtocolo, pAlias, pServidor, pUsuario, pPassword, pEmpresa, pParametros, pVersion}, pArchivo,
                    pMensaje);
}

int32_t ZVeExportarListaXlsxW(const char16_t* pProtocolo, const char16_t* pAlias, const char16_t* pServidor,
                              const char16_t* pUsuario, const char16_t* pPassword, const char16_t* pEmpresa,
                              const char16_t* pParametros, const char16_t* pVersion, const char16_t* pArchivo,
                              char16_t** pMensaje)
{
    return Exportar(nmantce::FormatoLista::Xlsx,
                    {pProtocolo, pAlias, pServidor, pUsuario, pPassword, pEmpresa, pParametros, pVersion}, pArchivo,
                    pMensaje);
}

}  // extern "C"
