/*
 * Copies the eight load arguments into the session globals, where index n holds load argument n +
 * 2.
 */
#include "SesionModulo.h"
#include "Globals.h"
#include "SepararParametros.h"
#include "ServerIdentity.h"

using namespace zentra;

namespace {

QString Identidad(const char16_t* pTexto) { return QString::fromUtf16(pTexto); }

}  // namespace

void GuardarSesion(const std::array<QString, 8>& a)
{
    gStParSrv = a[2];
    gStParUsu = a[3];
    gStParPas = a[4];
    gStParEmp = a[5];
    gStParHpv = a[6];
    gStAliasCnx = a[1];
    // The split rewrites gStParHpv down to its AND clause and fills gSlParams with the other
    // values; a blank text skips both.
    if (!Recortar(gStParHpv).isEmpty()) SepararParametros(gStParHpv);
    gStProtocolo = a[0];
    gStServerGUID = Identidad(kServerGUID);
    gStServerName = Identidad(kServerName);
    gStServerGUIDNet = Identidad(kServerGUIDNet);
    gStServerNameNet = Identidad(kServerNameNet);
    gStPublicKeyToken = Identidad(kPublicKeyToken);
    const QString& versionFecha = a[7];
    const qsizetype punto = versionFecha.indexOf(QLatin1Char(';'));
    // "3.2;x;y" gives version "3.2" and date "x;y"; "3.2" alone leaves the date empty.
    gStVersionCliente = punto < 0 ? versionFecha : versionFecha.left(punto);
    gStFechaCliente = punto < 0 ? QString() : versionFecha.mid(punto + 1);
}
