/*
 * Defines the session texts, empty until someone writes them, and the one function that brings
 * them back to that state. A text added here must also join the list in ResetSessionGlobals, or
 * its value would outlive a logout.
 */
#include "Globals.h"

namespace zentra {

QString gStProtocolo;
QString gStAliasCnx;
QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
std::optional<QStringList> gSlParams;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStVersionCliente;
QString gStFechaCliente;
QString gStNombProg;
QString gStCodiUsua;
QString gStPassUsua;
QString gStCodiEmpr;
QString gStTipoUsuario;

void ResetSessionGlobals()
{
    for (QString* s : {&gStProtocolo, &gStAliasCnx, &gStParSrv, &gStParUsu, &gStParPas, &gStParEmp,
                       &gStParHpv, &gStServerGUID, &gStServerName, &gStServerGUIDNet, &gStServerNameNet,
                       &gStPublicKeyToken, &gStVersionCliente, &gStFechaCliente, &gStNombProg,
                       &gStCodiUsua, &gStPassUsua, &gStCodiEmpr, &gStTipoUsuario})
        s->clear();
    // Leaves the list absent, which differs from present but empty.
    gSlParams.reset();
}

}  // namespace zentra
