// A settlement that fails at any request to the server, as a lost connection makes it fail: the
// window keeps nothing the settlement began (no concept line left inserting or editing behind the
// clerk's back, the lines shown as stored), and once the server answers again the next press or save
// works with no extra step and stores exactly the lines it should.
#include "Error.h"
#include "FormFixture.h"
#include "PgSession.h"
#include "TDBNavigator.h"
#include "TZNavegador.h"
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>

using namespace zentra;

namespace {

// The concept lines of one advance: concept, value and state of each.
using Lineas = std::map<int, std::pair<double, QString>>;

// Two roads into the settlement: "&Liquidar Novedades" on stored advance 5, whose three concepts
// then change a line, add one and remove one; and the save of a new advance of 1001 for 1,000,
// which adds two lines under the number it is given.
enum class Camino { Boton, Grabacion };

class FallaLiquidacion : public zt::EntornoForma {
protected:
    void PrepararBase() override
    {
        base->Exec(QStringLiteral("UPDATE NM_FACON SET FAC_CONC = 2 WHERE COD_EMPR = 1 AND COD_CONC = 120"));
        base->Exec(QStringLiteral("UPDATE NM_FACON SET FAC_CONC = 0.5 WHERE COD_EMPR = 1 AND COD_CONC = 121"));
    }

    // The same starting point for every attempt.
    void Preparar(Camino camino)
    {
        d()->QryNmDAntc->Cancel();
        d()->QryNmAntce->Cancel();
        base->Exec(QStringLiteral("DELETE FROM NM_DANTC WHERE COD_EMPR = 1 AND RMT_ANTI IN (5, 41)"));
        base->Exec(QStringLiteral("DELETE FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI >= 41"));
        base->Exec(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = 41 WHERE COD_EMPR = 1 AND NOM_TABL = 'NM_ANTCE'"));
        for (const char* linea : {"120, 0, 200000", "122, 0, 77"})
            base->Exec(
                QStringLiteral(
                    "INSERT INTO NM_DANTC (ACT_USUA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) "
                    "VALUES ('SEMILLA', 'A', 1, 5, %1)")
                    .arg(QLatin1String(linea)));
        d()->QryNmAntce->Refresh();
        ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, 5}));
        if (camino == Camino::Grabacion) {
            d()->QryNmAntce->Insert();
            d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
            d()->QryNmAntceVAL_ANTI->SetAsFloat(1000);
        }
        mensajes.messages.clear();
    }
    // What the clerk does: the button, or Ctrl+S on the new advance (again on the stored one once it
    // went through).
    void Actuar(Camino camino)
    {
        if (camino == Camino::Boton) {
            frmNmAntCe->FDestino->click();
            return;
        }
        if (d()->QryNmAntce->State() == DataSetState::Browse) d()->QryNmAntce->Edit();
        frmNmAntCe->ZNvgdrFrm->BtnClick(TDBNavigator::nbPost);
    }
    int Numero(Camino camino) const { return camino == Camino::Boton ? 5 : 41; }
    Lineas Esperadas(Camino camino) const
    {
        if (camino == Camino::Boton)
            return {{120, {400000, QStringLiteral("M")}}, {121, {100000, QStringLiteral("A")}}};
        return {{120, {2000, QStringLiteral("A")}}, {121, {500, QStringLiteral("A")}}};
    }
    Lineas Guardadas(int rmt)
    {
        const ResultSet r = base->admin->Query(
            QStringLiteral("SELECT COD_CONC, VAL_CONC, ACT_ESTA FROM NM_DANTC WHERE COD_EMPR = 1 AND RMT_ANTI = %1")
                .arg(rmt));
        Lineas lineas;
        for (const QVariantList& f : r.rows)
            lineas[f.value(0).toInt()] = {f.value(1).toDouble(), f.value(2).toString()};
        return lineas;
    }
    Lineas Mostradas()
    {
        Lineas lineas;
        SClientDataSet* l = d()->QryNmDAntc;
        if (!l->Active()) return lineas;
        for (int r = 0; r < l->RowCount(); ++r)
            lineas[l->RowValue(r, d()->QryNmDAntcCOD_CONC).toInt()] = {
                l->RowValue(r, d()->QryNmDAntcVAL_CONC).toDouble(), l->RowValue(r, d()->QryNmDAntcACT_ESTA).toString()};
        return lineas;
    }
    // The requests the settlement makes from the clerk's action to its end.
    int Peticiones(Camino camino)
    {
        Preparar(camino);
        int n = 0;
        servidor->AntesDePeticion = [&](const char*) { ++n; };
        Actuar(camino);
        servidor->AntesDePeticion = nullptr;
        EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
        EXPECT_EQ(Guardadas(Numero(camino)), Esperadas(camino)) << "the settlement as it goes without a failure";
        return n;
    }
    // Fails request k of the action in the way `fallar` makes it fail, then checks the window and
    // the next action.
    void FallarEnCadaPeticion(Camino camino, const std::function<void(const char*)>& fallar)
    {
        const int total = Peticiones(camino);
        ASSERT_GT(total, 5);
        for (int k = 1; k <= total; ++k) {
            SCOPED_TRACE(testing::Message() << "request " << k << " of " << total);
            Preparar(camino);
            int n = 0;
            QString cual;
            servidor->AntesDePeticion = [&](const char* peticion) {
                if (++n != k) return;
                cual = QString::fromLatin1(peticion);
                fallar(peticion);
            };
            Actuar(camino);
            servidor->AntesDePeticion = nullptr;
            SCOPED_TRACE(cual.toStdString());

            // Nothing left half-done behind the clerk's back.
            EXPECT_FALSE(IsEditing(d()->QryNmDAntc->State())) << "a concept line was left begun";
            EXPECT_FALSE(servidor->InTransaction());
            if (camino == Camino::Boton) {
                EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Browse);
                EXPECT_EQ(d()->QryNmAntceRMT_ANTI->AsInteger(), 5);
            } else {
                EXPECT_NE(d()->QryNmAntce->State(), DataSetState::Edit);
                EXPECT_EQ(d()->QryNmAntceCOD_EMPL->AsFloat(), 1001) << "the clerk's advance keeps its values";
                EXPECT_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), 1000);
            }
            if (!mensajes.messages.isEmpty() && d()->QryNmDAntc->Active()) {
                EXPECT_EQ(Mostradas(), Guardadas(d()->QryNmAntceRMT_ANTI->AsInteger()))
                    << "the grid shows the lines as stored";
            }

            // The server answers again: the next press or save works at once.
            mensajes.messages.clear();
            Actuar(camino);
            EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
            EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Browse);
            EXPECT_EQ(d()->QryNmAntceRMT_ANTI->AsInteger(), Numero(camino));
            EXPECT_EQ(Guardadas(Numero(camino)), Esperadas(camino));
            EXPECT_EQ(Mostradas(), Esperadas(camino));
            EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI >= 41")),
                      camino == Camino::Grabacion ? 1 : 0);
            EXPECT_EQ(
                base->Cuenta(QStringLiteral("NM_DANTC"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI NOT IN (5, 41)")), 0)
                << "no line under another number";
        }
    }
};

struct CasoCamino {
    const char* nombre;
    Camino camino;
};
void PrintTo(const CasoCamino& c, std::ostream* os) { *os << c.nombre; }

const CasoCamino kCaminos[] = {{"TheButton", Camino::Boton}, {"TheSaveOfANewAdvance", Camino::Grabacion}};

class SettlementFailure : public test::OnEnginesWithCases<FallaLiquidacion, CasoCamino> {};

// A request that fails inside the product's server call, on either engine.
TEST_P(SettlementFailure, AFailureAtAnyRequestLeavesNothingBegunAndTheNextActionWorks)
{
    FallarEnCadaPeticion(TheCase().camino, [](const char* peticion) {
        throw Error(QStringLiteral("Se perdió la conexión con el servidor (%1).").arg(QLatin1String(peticion)),
                    ErrorCode::ConnectionLost);
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, SettlementFailure, testing::Combine(test::AllBackends(), testing::ValuesIn(kCaminos)),
                         test::BackendCaseName<CasoCamino>);

// The way it was found: the PostgreSQL backend of the window's connection ended from another session
// just before request k.
class SettlementKilledBackend : public SettlementFailure {};

TEST_P(SettlementKilledBackend, ABackendEndedAtAnyRequestLeavesNothingBegunAndTheNextActionWorks)
{
    const std::optional<test::PgCluster> cluster = test::TestPgCluster();
    ASSERT_TRUE(cluster.has_value());
    test::PgSession otra(*cluster, base->db->PgDatabase());
    const QString terminar = QStringLiteral(
                                 "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                                 "WHERE datname = current_database() AND usename = %1")
                                 .arg(otra.Literal(base->user.code));
    FallarEnCadaPeticion(TheCase().camino, [&](const char*) {
        const test::PgOutcome fin = otra.Must(terminar);
        ASSERT_EQ(fin.rows.size(), 1) << "the window's one connection";
        ASSERT_EQ(fin.Value(), QStringLiteral("t"));
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, SettlementKilledBackend,
                         testing::Combine(testing::Values(test::Backend::Postgres), testing::ValuesIn(kCaminos)),
                         test::BackendCaseName<CasoCamino>);

}  // namespace
