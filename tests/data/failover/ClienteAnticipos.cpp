/*
 * Opens a data module without a main form on its own connection, then types and posts one advance
 * per call. An advance left in editing by a failed post is what the next call posts.
 */
#include "ClienteAnticipos.h"
#include "Application.h"
#include "Error.h"

using namespace zentra;

namespace zt {

ClienteAnticipos::ClienteAnticipos()
{
    conexion.SetCompany(Application().Tag());
    conexion.SetConnected(true);
    cdsGnEmpre.setObjectName(QStringLiteral("CdsGnEmpre"));
    cdsGnEmpre.SetRemoteServer(&conexion);
    cdsGnEmpre.SetProviderName(QStringLiteral("DtsPGnEmpre"));
    cdsGnEmpre.SQL().Add(QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
    cdsGnEmpre.Open();
    // No window: the user is the session's (gStCodiUsua).
    dtm.SetMainForm(nullptr, &conexion, &cdsGnEmpre);
    dtm.QryNmAntce->Open();
}

int ClienteAnticipos::Grabar(double empleado, double valor)
{
    SClientDataSet* anticipo = dtm.QryNmAntce;
    if (!anticipo->Active()) anticipo->Open();
    // Still editing means the last Post failed: that advance goes out as typed and the new
    // arguments are not used.
    if (!IsEditing(anticipo->State())) {
        try {
            anticipo->Insert();
            dtm.QryNmAntceCOD_EMPL->SetAsFloat(empleado);
            dtm.QryNmAntceVAL_ANTI->SetAsFloat(valor);
        } catch (...) {
            // Leaves editing, so the next call types afresh instead of posting a half-filled
            // advance.
            anticipo->Cancel();
            throw;
        }
    }
    anticipo->Post();
    return dtm.QryNmAntceRMT_ANTI->AsInteger();
}

}  // namespace zt
