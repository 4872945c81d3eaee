#pragma once
// A clerk's client of the advances without a window: the module's data module on the session's
// connection (the session globals: protocol, alias, server list, user, password), with a stand-in
// for the main form whose settlement writes a concept line per concept of the prototype valued
// above zero by the server's LiquidarConcepto, inside the advance's own save, as the window's does.
// For the programs that run against a primary and its standby.
#include "DNmAntce.h"
#include "INmAntceForm.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include <memory>

namespace zt {

class FormaSinVentana : public INmAntceForm {
public:
    explicit FormaSinVentana(zentra::SDCOMConnection* conexion) : m_conexion(conexion) {}
    QString CodiUsua() override;
    QString getNomProg() const override { return QStringLiteral("ZNmAntce"); }
    void FDestinoClick(QObject* sender) override;
    void ActivarValores(bool) override {}
    TdtmNmAntce* dtm = nullptr;

private:
    zentra::SDCOMConnection* m_conexion;
};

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
    FormaSinVentana forma{&conexion};
    TdtmNmAntce dtm;
};

}  // namespace zt
