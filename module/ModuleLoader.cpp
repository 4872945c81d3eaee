#include "ModuleLoader.h"
#include "Application.h"
#include "DLLUFORM.h"
#include "DNmAntce.h"
#include "Error.h"
#include "MessageService.h"
#include "SesionModulo.h"
#include "SpanishUi.h"
#include "TMessageBoxService.h"
#include "UNmAntCe.h"
#include <QApplication>

using namespace zentra;

TfrmNmAntCe* gFrmPrincipal = nullptr;

namespace {

// A reference must not outlive its object: a host may delete the form with its own window.
template <typename T>
void OlvidarAlDestruir(T* pObjeto, T*& pReferencia)
{
    QObject::connect(pObjeto, &QObject::destroyed, [&pReferencia, pObjeto] {
        if (pReferencia == pObjeto) pReferencia = nullptr;
        if (static_cast<QObject*>(gFrmPrincipal) == static_cast<QObject*>(pObjeto)) gFrmPrincipal = nullptr;
    });
}

std::uint32_t Manejador()
{
    return gFrmPrincipal ? static_cast<std::uint32_t>(gFrmPrincipal->winId()) : 0u;
}

// Strict: decimal digits with an optional sign, blanks around them allowed.
int ATexto(const QString& pStTexto)
{
    bool ok = false;
    const int valor = pStTexto.trimmed().toInt(&ok, 10);
    if (!ok) throw Error(QStringLiteral("'%1' no es un valor entero válido.").arg(pStTexto));
    return valor;
}

}  // namespace

std::uint32_t CargarModulo(const std::array<QString, 8>& a) noexcept
{
    std::uint32_t manejador = 0;
    Guard([&] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw Error(
                QStringLiteral("No se puede cargar el módulo: el programa anfitrión no ha creado su aplicación."));
        // The window speaks Spanish also in a host that did not ask for it.
        InstallSpanish();
        // A host that chose no way of telling the user gets message boxes, as the suite's own host.
        if (!MessageServiceInstalled()) TMessageBoxService::Install();
        if (dtmNmAntce || frmNmAntCe || Captura) {
            // Also after a failed load: the survivors stay until the unload frees them.
            ShowMessage(QStringLiteral("El módulo de anticipos sobre cesantías ya está cargado; "
                                       "descárguelo antes de cargarlo de nuevo."),
                        MessageKind::Warning);
            manejador = Manejador();
            return;
        }
        GuardarSesion(a);

        dtmNmAntce = Application().CreateForm<TdtmNmAntce>(QStringLiteral("dtmNmAntce"));
        OlvidarAlDestruir(dtmNmAntce, dtmNmAntce);
        frmNmAntCe = Application().CreateForm<TfrmNmAntCe>(QStringLiteral("frmNmAntCe"));
        OlvidarAlDestruir(frmNmAntCe, frmNmAntCe);
        // FormCreate must reach this form's override, so it runs once the constructor is done.
        frmNmAntCe->Initialize();
        Captura = Application().CreateForm<TCaptura>(QStringLiteral("Captura"));
        OlvidarAlDestruir(Captura, Captura);
        gFrmPrincipal = frmNmAntCe;
        manejador = Manejador();
    });
    return manejador;
}

void DescargarModulo() noexcept
{
    if (frmNmAntCe) {
        TfrmNmAntCe* forma = frmNmAntCe;
        bool cerrada = true;
        Guard([&] { cerrada = forma->close(); });
        // The user chose to keep working on changes not saved yet: nothing is unloaded.
        if (!cerrada) return;
        Application().Free(forma);
        frmNmAntCe = nullptr;
        gFrmPrincipal = nullptr;
    }
    if (Captura) {
        Application().Free(Captura);
        Captura = nullptr;
    }
    if (dtmNmAntce) {
        Application().Free(dtmNmAntce);
        dtmNmAntce = nullptr;
    }
}

void CambiarAlturaModulo(int pInAltura) noexcept
{
    if (!gFrmPrincipal) return;
    Guard([&] { gFrmPrincipal->CambiarAltura(pInAltura); });
}

void CambiarTamanoModulo(int pInPrimero, int pInSegundo) noexcept
{
    if (!gFrmPrincipal) return;
    Guard([&] { gFrmPrincipal->CambiarTamano(pInPrimero, pInSegundo); });
}

void CambiarTamanoModulo(const QString& pStPrimero, const QString& pStSegundo) noexcept
{
    Guard([&] {
        const int primero = ATexto(pStPrimero);
        const int segundo = ATexto(pStSegundo);
        if (gFrmPrincipal) gFrmPrincipal->CambiarTamano(primero, segundo);
    });
}
