#pragma once
// A seeded database for the advance rules, on either engine, and the module's data module on it.
//
// Year Y is the current one (the rules date a new advance today). Company 1 (counter 41):
//   1001 ANA MARIA ROJAS  contracts C-2 (IND_ACTI 2), C-1 (IND_ACTI 1); C-1: Y-1 'A' CES_CONS
//        1,000,000 CES_CAUS 150,000, Y-3 'P' 850,400.50; advance 5 (Y, 200,000) with a line.
//   1002 LUIS PEREZ       K-1: Y-1 CES_CONS 1,000,000 CES_CAUS 150,000; advance 6 (Y, 300,000).
//   1003 SIN CONTRATO     no contract.
//   1004 PRO CESADO       P-1: advance 7 PRO_CESA 'S', advance 8 PRO_CESA 's'.
//   1005 EDI TADO         E-1: Y-1 CES_CONS 1,000,000; advance 9 (Y, 600,000).
//   1006 DOS CLIENTES     X-1: Y-1 CES_CONS 1,000,000; no advance.
//   1007 MIL PESOS        M-1: Y-1 CES_CONS 1000; no advance.
//   1008 AÑOS VARIOS      A-1: 2020 CES_CONS 400,000, 2019 CES_CONS 999.
//   1009 ULTIMA LIQUIDA   U-1: ANO Y-1 on Y-1-06-30 CES_CAUS 70,000, ANO Y-2 on Y-1-12-31
//        CES_CAUS 90,000 (the latest date), Y-1 CES_CONS 1,000,000.
//   1010 NULOS CESEN      N-1: Y-1 row with CES_CONS and CES_CAUS NULL.
//   1011 DEFI NITIVA      F-1: Y-1 CES_CONS 1,000,000, Y-2 'P' 600,000.
// Prototype 10 of company 1: concepts 120 (factor 1), 121 (factor 0), 122 (factor -0.005);
// prototype 20 without concepts; concept 130 outside every prototype.
// Company 2: no counter; advances 3 and 17; employee 2001 (D-1, Y-1 CES_CONS 5,000,000).
// Company 3: NM_PACES with PRO_ANTI NULL. Company 4: no NM_PACES row.
// Company 5: counter row with RMT_MAXI NULL, advance 30; employee 5001. Company 6: no counter, no
// advance; employee 6001. Company 9: counter 900, advance 500 (other companies play no part).
#include "AppServer.h"
#include "TestHelpers.h"
#include "Error.h"
#include "DNmAntce.h"
#include "INmAntceForm.h"
#include "ServidorPrueba.h"
#include "TestDatabase.h"
#include <QDate>
#include <functional>
#include <memory>

namespace zt {

int AnoActual();

using zentra::test::Refusal;
using zentra::test::U;

struct FormaFalsa : INmAntceForm {
    QString usuario = QStringLiteral("PRUEBA");
    QList<bool> activaciones;
    QString CodiUsua() override { return usuario; }
    QString getNomProg() const override { return QStringLiteral("ZNmAntce"); }
    void ActivarValores(bool pBoActivar) override { activaciones << pBoActivar; }
};

// The settlements that reached the server through `servidor`: each asks it once for the concepts
// of the advance's prototype (QryNmProto), once past its refusals of a value of 0.
inline int Liquidaciones(const ServidorPrueba& servidor)
{
    return servidor.aperturas.value(QStringLiteral("DtsPNmProto"));
}

class BaseAnticipos {
public:
    explicit BaseAnticipos(zentra::test::Backend backend);
    // A new client of the module's user, through a hookable server.
    std::shared_ptr<ServidorPrueba> NuevoServidor();
    // What another user sees, committed.
    QVariant Valor(const QString& sql);
    int Cuenta(const QString& tabla, const QString& donde);
    void Exec(const QString& sql);
    bool EsPostgres() const { return db->GetBackend() == zentra::test::Backend::Postgres; }

    std::unique_ptr<zentra::test::TestDatabase> db;
    std::unique_ptr<zentra::AdminConnection> admin;
    zentra::test::TestUser user;
};

// The data module on its own connection, with a stand-in for the main form; the connection is
// handed the company current when it is made.
struct ModuloDatos {
    explicit ModuloDatos(std::shared_ptr<zentra::IAppServer> servidor);
    zentra::SDCOMConnection conexion;
    zentra::SClientDataSet cdsGnEmpre;
    FormaFalsa forma;
    TdtmNmAntce dtm;
};

// A seeded database on the engine of Engine(), company 1 current, the module's user logged in.
class EntornoAnticipos : public testing::Test {
protected:
    virtual zentra::test::Backend Engine() const = 0;
    void SetUp() override;
    void TearDown() override;
    // Begins a new advance and chooses the employee (type first when not "A").
    void NuevoCon(double empleado, const QString& tipo = QStringLiteral("A"));
    // The settlements of this test's own client so far.
    int Liquidaciones() const { return zt::Liquidaciones(*servidor); }

    std::unique_ptr<BaseAnticipos> base;
    std::shared_ptr<ServidorPrueba> servidor;
    std::unique_ptr<ModuloDatos> modulo;
    TdtmNmAntce& dtm() { return modulo->dtm; }
};

// On both engines; with a table of cases, each case on both (TheCase()).
using AnticiposTest = zentra::test::OnEngines<EntornoAnticipos>;
template <typename Caso>
using AnticiposCasos = zentra::test::OnEnginesWithCases<EntornoAnticipos, Caso>;

}  // namespace zt
