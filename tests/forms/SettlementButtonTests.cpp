// "&Liquidar Novedades" itself, with the data module and the main form created as the module's
// load creates them, offscreen: what the button saves, refuses and writes in its own transaction,
// and the value edits the settlement's type rule opens and closes. The settlement and the save are
// the data module's (tests/data/SettlementTests.cpp).
#include "Application.h"
#include "Error.h"
#include "Globals.h"
#include "MessageService.h"
#include "NmAntceFixture.h"
#include "TDBEdit.h"
#include "UNmAntCe.h"
#include <QPushButton>
#include <gtest/gtest.h>

using namespace zentra;
using zt::Refusal;
using zt::U;

namespace {

// One concept line as Guardadas reads it back. State and user take part in the comparison, so a
// line rewritten with the same value but by another user does not pass for the seeded one.
struct Linea {
    int concepto;
    double valor;
    QString estado;
    QString usuario;
    bool operator==(const Linea& o) const
    {
        return concepto == o.concepto && valor == o.valor && estado == o.estado && usuario == o.usuario;
    }
};
// GoogleTest finds this overload through the argument's namespace and prints the fields of a line
// when a comparison fails, instead of its raw bytes.
void PrintTo(const Linea& l, std::ostream* os)
{
    *os << "{" << l.concepto << ", " << l.valor << ", " << l.estado.toStdString() << ", " << l.usuario.toStdString()
        << "}";
}

// Engine() is left pure so that one setup serves both the plain tests and the ones that cross
// engines with cases.
class BotonLiquidar : public testing::Test {
protected:
    virtual test::Backend Engine() const = 0;
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Engine());
        base = std::make_unique<zt::BaseAnticipos>(Engine());
        Application().SetTag(1);
        gStCodiUsua = base->user.code;
        servidor = base->NuevoServidor();
        // Keeps the arguments of the server function calls. A test that counts them clears the
        // list just before its action, so that calls made while loading do not count.
        servidor->AntesDeFuncion = [this](const QVariant& args) { llamadas << args.toList(); };
        dtmNmAntce = Application().CreateForm<TdtmNmAntce>(QStringLiteral("dtmNmAntce"));
        frmNmAntCe = Application().CreateForm<TfrmNmAntCe>(QStringLiteral("frmNmAntCe"));
        // The connection must have its server before Initialize, after which the list of advances
        // has to be open; the assertion below stops a test that would run on a closed one.
        frmNmAntCe->DCOMCnction->SetAppServer(servidor);
        frmNmAntCe->Initialize();
        ASSERT_TRUE(d()->QryNmAntce->Active());
    }
    void TearDown() override
    {
        // The form is freed before the data module, the reverse of their creation, and the
        // database goes last. The pointers are checked because SetUp may have stopped before
        // creating them.
        if (frmNmAntCe) Application().Free(frmNmAntCe);
        if (dtmNmAntce) Application().Free(dtmNmAntce);
        frmNmAntCe = nullptr;
        dtmNmAntce = nullptr;
        base.reset();
    }
    TdtmNmAntce* d() { return dtmNmAntce; }
    QList<Linea> Guardadas(int rmt)
    {
        // Reads through the admin connection rather than the window's data sets, so it returns
        // what is stored and not what is shown. The order by concept lets a test compare whole
        // lists.
        const ResultSet r =
            base->admin->Query(QStringLiteral("SELECT COD_CONC, VAL_CONC, ACT_ESTA, ACT_USUA FROM NM_DANTC WHERE "
                                              "COD_EMPR = 1 AND RMT_ANTI = %1 ORDER BY COD_CONC")
                                   .arg(rmt));
        QList<Linea> lineas;
        for (const QVariantList& f : r.rows)
            lineas << Linea{f.value(0).toInt(), f.value(1).toDouble(), f.value(2).toString(),
                            f.value(3).toString().trimmed()};
        return lineas;
    }
    void Ir(int rmt)
    {
        // A failed assertion here returns from this helper only; the test is marked as failed but
        // its next lines still run.
        ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, rmt}));
    }
    void Nuevo(double empleado, double valor, int prototipo = 10)
    {
        // Leaves the new advance unsaved, in insertion: the caller has to post or cancel it.
        d()->QryNmAntce->Insert();
        d()->QryNmAntceCOD_EMPL->SetAsFloat(empleado);
        d()->QryNmAntceVAL_ANTI->SetAsFloat(valor);
        d()->QryNmAntceCOD_PROT->SetAsInteger(prototipo);
    }

    std::unique_ptr<zt::BaseAnticipos> base;
    std::shared_ptr<zt::ServidorPrueba> servidor;
    QList<QVariantList> llamadas;
};

class SettlementButton : public test::OnEngines<BotonLiquidar> {};
template <typename Caso>
using BotonCasos = test::OnEnginesWithCases<BotonLiquidar, Caso>;

TEST_P(SettlementButton, TheButtonWhileEditingSavesTheAdvance)
{
    // The test never posts the edit itself, so the 250,000 read back can only have been saved by
    // the click.
    Ir(5);
    d()->QryNmAntce->Edit();
    d()->QryNmAntceVAL_ANTI->SetAsFloat(250000);
    RecordingMessageService mensajes;
    // click() does nothing on a disabled button, so it is enabled first to make sure the handler
    // runs.
    frmNmAntCe->FDestino->setEnabled(true);
    frmNmAntCe->FDestino->click();
    EXPECT_EQ(mensajes.messages, QStringList());
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Browse);
    EXPECT_EQ(
        base->Valor(QStringLiteral("SELECT VAL_ANTI FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 5")).toDouble(),
        250000);
    EXPECT_EQ(Guardadas(5), (QList<Linea>{{120, 250000, QStringLiteral("M"), base->user.code}}));
}

// otroUsuario is the SQL statement the other user runs, and lineasDespues the number of concept
// lines advance 5 must have afterwards.
struct CasoCambiado {
    const char* nombre;
    QString otroUsuario;
    int lineasDespues;
};
void PrintTo(const CasoCambiado& c, std::ostream* os) { *os << c.nombre; }

// The three cases touch NM_ANTCE only, so even after the delete the seeded line of advance 5 is
// still stored and 1 is expected.
const CasoCambiado kCambiados[] = {
    {"otro valor", QStringLiteral("UPDATE NM_ANTCE SET VAL_ANTI = 999 WHERE COD_EMPR = 1 AND RMT_ANTI = 5"), 1},
    {"borrado", QStringLiteral("DELETE FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 5"), 1},
    {"procesado por la nómina",
     QStringLiteral("UPDATE NM_ANTCE SET PRO_CESA = 'S' WHERE COD_EMPR = 1 AND RMT_ANTI = 5"), 1},
};

class ChangedByAnotherUser : public BotonCasos<CasoCambiado> {};

// Another user changed the advance after this window read it: "&Liquidar Novedades" writes no line
// for a copy that is no longer what is stored, and says so.
TEST_P(ChangedByAnotherUser, TheSettlementRefusesTheAdvance)
{
    const QString conflicto =
        QStringLiteral("El registro fue modificado o eliminado por otro usuario. Vuelva a consultar los datos.");
    const CasoCambiado& c = TheCase();
    base->Exec(QStringLiteral("DELETE FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 5"));
    base->Exec(
        QStringLiteral(
            "INSERT INTO NM_ANTCE (ACT_USUA, ACT_ESTA, COD_EMPR, RMT_ANTI, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, "
            "COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, PAG_MENS) VALUES "
            "('SEMILLA', 'A', 1, 5, %1, 1001, 'C-1', 10, 0, 200000, 200000, 1000000, 'A', 'N', 'N', 'GUARDADO', 'N')")
            .arg(zt::AnoActual()));
    // With a factor for concept 121, a settlement that went through would add a line for it, and
    // the count of 1 below would show it.
    base->Exec(QStringLiteral("DELETE FROM NM_FACON WHERE COD_EMPR = 1 AND COD_CONC = 121"));
    base->Exec(QStringLiteral("INSERT INTO NM_FACON (COD_EMPR, COD_CONC, FAC_CONC) VALUES (1, 121, 2)"));
    // The order matters: the window reads the advance first and the other user's statement runs
    // after, which leaves the window holding an old copy.
    d()->QryNmAntce->Refresh();
    Ir(5);
    base->Exec(c.otroUsuario);
    llamadas.clear();
    EXPECT_EQ(Refusal([&] { frmNmAntCe->FDestinoClick(frmNmAntCe->FDestino); }), conflicto);
    EXPECT_EQ(Guardadas(5).size(), c.lineasDespues) << "no line written for the stale copy";
    // The refusal must also close the transaction the button opened.
    EXPECT_FALSE(servidor->InTransaction());
}

INSTANTIATE_TEST_SUITE_P(Engines, ChangedByAnotherUser,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kCambiados)),
                         test::BackendCaseName<CasoCambiado>);

// The settlement reopens the lines: a line being typed is saved first when the button is pressed.
TEST_P(SettlementButton, TheButtonSavesAConceptLineBeingTypedFirst)
{
    Ir(5);
    d()->QryNmDAntc->Insert();
    d()->QryNmDAntcCOD_CONC->SetAsInteger(130);
    d()->QryNmDAntcVAL_CONC->SetAsFloat(77);
    EXPECT_EQ(Refusal([&] { frmNmAntCe->FDestinoClick(frmNmAntCe->FDestino); }), QString());
    EXPECT_EQ(Guardadas(5), (QList<Linea>{{120, 200000, QStringLiteral("A"), QStringLiteral("SEMILLA")},
                                          {130, 77, QStringLiteral("A"), base->user.code}}));
}

TEST_P(SettlementButton, AProcessedAdvanceIsNotSettledAgain)
{
    Ir(7);
    llamadas.clear();
    // The handler is called directly with no sender. An empty call list then shows that the
    // refusal comes before any server function is called.
    EXPECT_EQ(Refusal([&] { frmNmAntCe->FDestinoClick(nullptr); }),
              U(u"Anticipo de Cesantías ya procesado. No puede ser liquidado de nuevo."));
    EXPECT_TRUE(llamadas.isEmpty());
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_DANTC"), QStringLiteral("RMT_ANTI = 7")), 0);
}

TEST_P(SettlementButton, TheValueEditsFollowTheType)
{
    Nuevo(1001, 1000);
    EXPECT_TRUE(frmNmAntCe->DBEdtTOT_ANTI->isEnabled());
    EXPECT_TRUE(frmNmAntCe->DBEValAnti->isEnabled());
    d()->QryNmAntce->Cancel();
    d()->QryNmAntce->Insert();
    // The type is set before the employee this time. With type D both value edits close, and the
    // colour check shows that the edit also looks closed, taking the window's background.
    d()->QryNmAntceTIP_ANTI->SetAsString(QStringLiteral("D"));
    d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
    EXPECT_FALSE(frmNmAntCe->DBEdtTOT_ANTI->isEnabled());
    EXPECT_FALSE(frmNmAntCe->DBEValAnti->isEnabled());
    EXPECT_EQ(frmNmAntCe->DBEValAnti->Color(), frmNmAntCe->palette().color(QPalette::Inactive, QPalette::Window));
}

INSTANTIATE_TEST_SUITE_P(Engines, SettlementButton, test::AllBackends(), test::BackendParamName);

}  // namespace
