#pragma once
// Session state of the suite: one copy per process, shared by the host, the suite's libraries and
// every loaded module. All texts are UTF-16 (QString).
#include <QString>
#include <QStringList>
#include <optional>

namespace zentra {

// Written by the module's load call.
extern QString gStProtocolo;
extern QString gStAliasCnx;
extern QString gStParSrv;
extern QString gStParUsu;
extern QString gStParPas;
extern QString gStParEmp;
extern QString gStParHpv;
// Absent until the host-parameter parser creates it; each parse replaces it.
extern std::optional<QStringList> gSlParams;

// Identity of the module's application server.
extern QString gStServerGUID;
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;

extern QString gStVersionCliente;
extern QString gStFechaCliente;
extern QString gStNombProg;

// Written by the suite after a successful login.
extern QString gStCodiUsua;
extern QString gStPassUsua;
extern QString gStCodiEmpr;
extern QString gStTipoUsuario;

// Empties every global and drops gSlParams (tests, and a host that logs out).
void ResetSessionGlobals();

}  // namespace zentra
