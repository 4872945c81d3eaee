#pragma once
// The session a host hands over with a load (or with the export of the report): load arguments 2
// to 9 — protocol, alias, server, user, password, company, host parameters, "version;date" —
// stored in the session globals in the load's order, the host parameters split when they are not
// blank, the module's server identity assigned, and the client's version and date split at the
// first semicolon (without one, all of it is the version).
#include <QString>
#include <array>

void GuardarSesion(const std::array<QString, 8>& pArgumentos);
