#pragma once
// Which companies the connected user may open: GN_UEMPR decides, for every user type.
#include "AppServer.h"
#include <QList>

namespace zentra {

bool UserMayOpenCompany(IAppServer& server, int company);
// In ascending company code.
QList<int> CompaniesOfUser(IAppServer& server);

}  // namespace zentra
