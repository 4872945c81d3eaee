/*
 * Settles the session's user against the one the server verified; an empty gStCodiUsua is filled
 * first, so the comparison fails only when another user was already set.
 */
#include "SessionUser.h"
#include "Error.h"
#include "Globals.h"

namespace zentra {

void VerifySessionUser(IAppServer& server)
{
    const QString verified = server.UserCode();
    if (gStCodiUsua.isEmpty()) gStCodiUsua = verified;
    if (gStCodiUsua != verified)
        throw Error(QStringLiteral("La sesión dice ser del usuario %1, pero el servidor verificó al usuario %2; "
                                   "no se abre la ventana.")
                        .arg(gStCodiUsua, verified),
                    ErrorCode::Login);
}

}  // namespace zentra
