#pragma once
// The session's user is the one the server verified with the load's user and password, so that no
// host can stamp rows or open companies under another name.
#include "AppServer.h"

namespace zentra {

// An empty gStCodiUsua becomes the user `server` verified; the same one stays; any other is
// refused (Error Login: "La sesión dice ser del usuario X, pero el servidor verificó al usuario Y;
// no se abre la ventana.") and gStCodiUsua keeps it.
void VerifySessionUser(IAppServer& server);

}  // namespace zentra
