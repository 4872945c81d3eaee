#pragma once
// A clerk's client of the advances without a window: the module's data module on the session's
// connection (the session globals: protocol, alias, server list, user, password), with no main
// form; its saves settle each advance into concept lines inside the advance's own save, as every
// save does. For the programs that run against a primary and its standby.
#include "DNmAntce.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include <memory>

namespace zt {

class ClienteAnticipos {
public:
    // Connects with the session globals (throws Login/ConnectionLost) and opens the company's
    // advances; the company is the application object's tag.
    ClienteAnticipos();
    // A new advance of `valor` for the employee, its first contract, today; saved with its
    // settlement. Returns its number. Throws what the save throws; the advance being typed is
    // kept, so the next call saves it again ("Grabar" pressed once more), unless the failure came
    // before it was complete, when it is cancelled and typed again.
    int Grabar(double empleado, double valor);

    zentra::SDCOMConnection conexion;
    zentra::SClientDataSet cdsGnEmpre;
    TdtmNmAntce dtm;
};

}  // namespace zt
