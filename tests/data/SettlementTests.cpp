// The settlement of an advance into concept lines and the one-transaction save, on the data module
// alone: every save settles the advance with the server of the module's connection, and a
// settlement of its own runs in a transaction of its caller (as "&Liquidar Novedades" does).
#include "Application.h"
#include "Error.h"
#include "NmAntceFixture.h"
#include <algorithm>
#include <gtest/gtest.h>

using namespace zentra;
using zt::Refusal;
using zt::U;

namespace {

// One row of NM_DANTC as the tests compare it: concept, value, row state and the user who wrote
// it. State and user tell whether a settlement rewrote a line or left it alone, so they belong in
// the comparison.
struct Linea {
    int concepto;
    double valor;
    QString estado;
    QString usuario;
    // The values are compared exactly. That works because the amounts expected here, such as
    // 1,000, 500, 77 or 250,000, are whole numbers that a double holds without rounding.
    bool operator==(const Linea& o) const
    {
        return concepto == o.concepto && valor == o.valor && estado == o.estado && usuario == o.usuario;
    }
};
// GoogleTest finds this through the argument's namespace and prints the fields when two lists of
// lines differ.
void PrintTo(const Linea& l, std::ostream* os)
{
    *os << "{" << l.concepto << ", " << l.valor << ", " << l.estado.toStdString() << ", " << l.usuario.toStdString()
        << "}";
}

// Adds to the common fixture one more prototype, a record of the remote calls, and two views of
// the lines: Guardadas asks the database, Mostradas asks the module's dataset. Comparing both
// shows whether the screen data follows what was stored.
class Liquidacion : public zt::EntornoAnticipos {
protected:
    void SetUp() override
    {
        zt::EntornoAnticipos::SetUp();
        // A fatal failure or a skip in the base SetUp just returns from that function, so it must
        // be asked for here before base, modulo or servidor are used.
        if (HasFatalFailure() || IsSkipped()) return;
        base->Exec(QStringLiteral(
            "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, ACT_ESTA) VALUES (1, 30, 'DOS POSITIVOS', 'A')"));
        // Prototype 30 joins concept 120 (factor 1) and concept 130 (factor 0.5), so an advance of
        // 1,000 settles into two positive lines, 1,000 and 500. FailedSave needs the second line
        // to break a save that has already written one.
        base->Exec(QStringLiteral("INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (1, 30, 120)"));
        base->Exec(QStringLiteral("INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (1, 30, 130)"));
        base->Exec(QStringLiteral("INSERT INTO NM_FACON (COD_EMPR, COD_CONC, FAC_CONC) VALUES (1, 130, 0.5)"));
        // The user the window stamps: the session's.
        modulo->forma.usuario = base->user.code;
        // The hook runs before the call is forwarded, so a call that then fails is recorded as
        // well.
        servidor->AntesDeFuncion = [this](const QVariant& args) { llamadas << args.toList(); };
    }
    TdtmNmAntce* d() { return &dtm(); }
    // Reads over the admin connection the lines of an advance of company 1. They come in concept
    // order, so expected lists must be written in that order, and the user is trimmed so that
    // padding does not count as a difference.
    QList<Linea> Guardadas(int rmt)
    {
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
    // Sorted because the row order of the dataset is not what the tests check. The rows are read
    // by index, without asking the dataset to move.
    QList<int> Mostradas()
    {
        QList<int> conceptos;
        SClientDataSet* l = d()->QryNmDAntc;
        for (int r = 0; r < l->RowCount(); ++r) conceptos << l->RowValue(r, d()->QryNmDAntcCOD_CONC).toInt();
        std::sort(conceptos.begin(), conceptos.end());
        return conceptos;
    }
    void Ir(int rmt)
    {
        // A failure here returns from this helper alone: the calling test goes on with the dataset
        // wherever it was.
        ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, rmt}));
    }
    // Leaves the new advance in Insert, unsaved, so that each test decides how to post it. The
    // default prototype 10 has three concepts: 120, 121 and 122.
    void Nuevo(double empleado, double valor, int prototipo = 10)
    {
        d()->QryNmAntce->Insert();
        d()->QryNmAntceCOD_EMPL->SetAsFloat(empleado);
        d()->QryNmAntceVAL_ANTI->SetAsFloat(valor);
        d()->QryNmAntceCOD_PROT->SetAsInteger(prototipo);
    }
    // The number the next new advance of company 1 takes: it reads 41 before a save, and that save
    // stores advance 41. After a failed save it must still read 41.
    int Contador() { return base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(); }
    // The stored advance settled in a transaction of its own, with the module's own server, as the
    // window's "&Liquidar Novedades" runs the settlement.
    void LiquidarAparte()
    {
        // Must be created before Liquidar writes anything. Commit is the last statement, so an
        // exception from the settlement skips it and nothing is confirmed.
        SDCOMConnection::Save transaccion(&modulo->conexion);
        d()->Liquidar([this](const QString& nombre, const QVariant& argumentos, QVariant& resultado, QString& error) {
            return d()->FuncionRemotaDelServidor(nombre, argumentos, resultado, error);
        });
        transaccion.Commit();
    }

    // Arguments of the remote calls in the order they were made, one entry for each concept asked
    // for.
    QList<QVariantList> llamadas;
};

class Settlement : public test::OnEngines<Liquidacion> {};
template <typename Caso>
using LiquidacionCasos = test::OnEnginesWithCases<Liquidacion, Caso>;

TEST_P(Settlement, ThreeConceptsGiveOneLineUnderTheNumberOfTheSameSave)
{
    Nuevo(1001, 1000);  // factors 1, 0 and -0.005: 1,000.00, 0 and -5.00
    // Refusal returns the message of the error the action raised, and an empty text when the
    // action went through.
    EXPECT_EQ(Refusal([&] { d()->QryNmAntce->Post(); }), QString());
    EXPECT_EQ(d()->QryNmAntceRMT_ANTI->AsInteger(), 41);
    const QString usuario = base->user.code;
    // Three concepts were calculated but one row is stored: a result of zero (1,000 x 0) or below
    // zero (1,000 x -0.005 = -5) leaves no line.
    EXPECT_EQ(Guardadas(41), (QList<Linea>{{120, 1000, QStringLiteral("A"), usuario}}));
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT SEC_CONC FROM NM_DANTC WHERE RMT_ANTI = 41")).toInt(), 0);
    EXPECT_EQ(Mostradas(), QList<int>{120}) << "QryNmDAntc shows the lines of this advance";
    EXPECT_EQ(d()->QryNmDAntcDtfNmbConce->AsString(), QStringLiteral("ANTICIPO"));
    // Fatal on purpose, since the next check indexes the list.
    ASSERT_EQ(llamadas.size(), 3);
    // Employee, contract, concept and advance value, in that order. The test sets no contract, so
    // C-1 was filled in before the call.
    EXPECT_EQ(llamadas[0], (QVariantList{1001.0, QStringLiteral("C-1"), 120, 1000.0}));
}

// A save that must be refused before the settlement starts. The last member is the number of
// remote calls expected by then.
struct CasoRechazo {
    const char* nombre;
    double valor;
    int prototipo;
    const char16_t* mensaje;
    int llamadas;
};
void PrintTo(const CasoRechazo& c, std::ostream* os) { *os << c.nombre; }

// Each case has a single reason to be refused: a zero value on a prototype with concepts, or a
// good value on a prototype without them.
const CasoRechazo kRechazos[] = {{"valor cero", 0, 10, u"Valor para anticipo debe ser mayor a cero ", 0},
                                 {"prototipo sin conceptos", 1000, 20, u"Debe seleccionar un prototipo...", 0}};

class RefusalBeforeSettling : public LiquidacionCasos<CasoRechazo> {};

TEST_P(RefusalBeforeSettling, DrawsNoNumberAndWritesNoLine)
{
    const CasoRechazo& c = TheCase();
    Nuevo(1001, c.valor, c.prototipo);
    EXPECT_EQ(Refusal([&] { d()->QryNmAntce->Post(); }), U(c.mensaje));
    EXPECT_EQ(llamadas.size(), c.llamadas);
    // The refused record stays in Insert with what was typed, so it can be corrected and posted
    // again.
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Insert);
    EXPECT_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), c.valor);
    EXPECT_EQ(Contador(), 41) << "a refused save draws no number";
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_DANTC"), QStringLiteral("RMT_ANTI = 41")), 0);
    d()->QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, RefusalBeforeSettling,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kRechazos)),
                         test::BackendCaseName<CasoRechazo>);

TEST_P(Settlement, AFailingConceptIsSkippedAndTheOthersAreSettled)
{
    // Without its factor row the call for concept 121 fails. Concept 122 is raised to 0.5 so that
    // the concept after the failing one has a line to store, 1,000 x 0.5 = 500. The failure must
    // not refuse the save.
    base->Exec(QStringLiteral("DELETE FROM NM_FACON WHERE COD_EMPR = 1 AND COD_CONC = 121"));
    base->Exec(QStringLiteral("UPDATE NM_FACON SET FAC_CONC = 0.5 WHERE COD_EMPR = 1 AND COD_CONC = 122"));
    Nuevo(1001, 1000);
    EXPECT_EQ(Refusal([&] { d()->QryNmAntce->Post(); }), QString());
    const QString u = base->user.code;
    EXPECT_EQ(Guardadas(41), (QList<Linea>{{120, 1000, QStringLiteral("A"), u}, {122, 500, QStringLiteral("A"), u}}));
}

// The table of cases is built before any session exists and cannot hold the real user code; the
// test swaps this text for it. Both constants must be defined above the table, which copies them.
const QString kElUsuario = QStringLiteral("<el usuario>");
const QString kSemilla = QStringLiteral("SEMILLA");

// A change made to advance 5 or its factors, how the advance is settled afterwards, and the lines
// that must then be stored, in concept order.
struct CasoOtraVez {
    const char* nombre;
    QStringList antes;         // statements of another user
    double nuevoValor;         // > 0: the advance is edited to this value and saved; else settled on its own
    int veces;
    QList<Linea> esperadas;    // usuario kElUsuario: the session's user
};
void PrintTo(const CasoOtraVez& c, std::ostream* os) { *os << c.nombre; }

const QString kLineaUsuario = QStringLiteral("INSERT INTO NM_DANTC (ACT_USUA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, "
                                             "SEC_CONC, VAL_CONC) VALUES ('OTRO', 'A', 1, 5, 130, 0, 77)");
// Advance 5 starts with one line of concept 120 for 200,000 by SEMILLA. An equal result leaves
// that line untouched, state A and user included; a different one updates it to state M under the
// session's user. A zero result removes it, a failed call keeps the old 200,000 even when the
// advance becomes 250,000, a duplicate is reduced to one line, and a line of another concept
// survives. With factor 2, concept 121 gains a line of 400,000.
const CasoOtraVez kOtraVez[] = {
    {"mismo valor", {}, 0, 1, {{120, 200000, QStringLiteral("A"), kSemilla}}},
    {"mismo valor, dos veces", {}, 0, 2, {{120, 200000, QStringLiteral("A"), kSemilla}}},
    {"nuevo valor", {}, 250000, 1, {{120, 250000, QStringLiteral("M"), kElUsuario}}},
    {"guardado dos veces", {}, 250000, 2, {{120, 250000, QStringLiteral("M"), kElUsuario}}},
    {"valor a cero",
     {QStringLiteral("UPDATE NM_FACON SET FAC_CONC = 0 WHERE COD_EMPR = 1 AND COD_CONC = 120")},
     0,
     1,
     {}},
    {"llamada fallida",
     {QStringLiteral("DELETE FROM NM_FACON WHERE COD_EMPR = 1 AND COD_CONC = 120")},
     250000,
     1,
     {{120, 200000, QStringLiteral("A"), kSemilla}}},
    {"linea del usuario",
     {kLineaUsuario},
     250000,
     1,
     {{120, 250000, QStringLiteral("M"), kElUsuario}, {130, 77, QStringLiteral("A"), QStringLiteral("OTRO")}}},
    {"lineas repetidas",
     {QStringLiteral("INSERT INTO NM_DANTC (ACT_USUA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) "
                     "VALUES ('OTRO', 'A', 1, 5, 120, 0, 200000)")},
     0,
     1,
     {{120, 200000, QStringLiteral("A"), kSemilla}}},
    {"nuevo concepto positivo",
     {QStringLiteral("UPDATE NM_FACON SET FAC_CONC = 2 WHERE COD_EMPR = 1 AND COD_CONC = 121")},
     0,
     1,
     {{120, 200000, QStringLiteral("A"), kSemilla}, {121, 400000, QStringLiteral("A"), kElUsuario}}},
};

class SettlingAgain : public LiquidacionCasos<CasoOtraVez> {};

TEST_P(SettlingAgain, GivesTheSameLines)
{
    const CasoOtraVez& c = TheCase();
    // Puts advance 5 in a known state whatever the seed holds: one line, a value of 200,000,
    // factor 1 for concept 120 and 0 for 121. The statements of the case run afterwards so that
    // they can override it.
    base->Exec(QStringLiteral("DELETE FROM NM_DANTC WHERE COD_EMPR = 1 AND RMT_ANTI = 5"));
    base->Exec(
        QStringLiteral("INSERT INTO NM_DANTC (ACT_USUA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) "
                       "VALUES ('SEMILLA', 'A', 1, 5, 120, 0, 200000)"));
    base->Exec(QStringLiteral("UPDATE NM_ANTCE SET VAL_ANTI = 200000 WHERE COD_EMPR = 1 AND RMT_ANTI = 5"));
    base->Exec(QStringLiteral("DELETE FROM NM_FACON WHERE COD_EMPR = 1 AND COD_CONC IN (120, 121)"));
    base->Exec(QStringLiteral("INSERT INTO NM_FACON (COD_EMPR, COD_CONC, FAC_CONC) VALUES (1, 120, 1)"));
    base->Exec(QStringLiteral("INSERT INTO NM_FACON (COD_EMPR, COD_CONC, FAC_CONC) VALUES (1, 121, 0)"));
    for (const QString& s : c.antes) base->Exec(s);
    // The rows were changed behind the dataset, so it must read them again before the advance is
    // located and edited.
    d()->QryNmAntce->Refresh();
    Ir(5);
    for (int i = 0; i < c.veces; ++i) {
        if (c.nuevoValor > 0) {
            d()->QryNmAntce->Edit();
            // On the second pass (i = 1) the field goes to 249,999 and then back to 250,000, so it
            // is written with a different value even though the stored one is already 250,000.
            d()->QryNmAntceVAL_ANTI->SetAsFloat(c.nuevoValor - i);  // each save really changes the value
            d()->QryNmAntceVAL_ANTI->SetAsFloat(c.nuevoValor);
            EXPECT_EQ(Refusal([&] { d()->QryNmAntce->Post(); }), QString());
        } else {
            EXPECT_EQ(Refusal([&] { LiquidarAparte(); }), QString());
        }
    }
    // The lines the session's user writes carry its code.
    QList<Linea> esperadas = c.esperadas;
    for (Linea& l : esperadas)
        if (l.usuario == kElUsuario) l.usuario = base->user.code;
    EXPECT_EQ(Guardadas(5), esperadas);
    QList<int> conceptos;
    for (const Linea& l : esperadas) conceptos << l.concepto;
    // The dataset must show the stored lines without being reopened by the test. Both lists are in
    // ascending concept order.
    EXPECT_EQ(Mostradas(), conceptos);
    EXPECT_FALSE(servidor->InTransaction());
}

INSTANTIATE_TEST_SUITE_P(Engines, SettlingAgain, testing::Combine(test::AllBackends(), testing::ValuesIn(kOtraVez)),
                         test::BackendCaseName<CasoOtraVez>);

// The settlement reopens the lines: a save of the advance is refused while a line is typed, its
// values kept.
TEST_P(Settlement, ASaveIsRefusedWhileAConceptLineIsBeingTyped)
{
    // Gives advance 5 a second stored line, so the count of 2 below also shows that the refused
    // save neither removed nor added one.
    base->Exec(
        QStringLiteral("INSERT INTO NM_DANTC (ACT_USUA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) "
                       "VALUES ('OTRO', 'A', 1, 5, 130, 0, 77)"));
    Ir(5);
    d()->QryNmAntce->Edit();
    d()->QryNmAntceVAL_ANTI->SetAsFloat(250000);
    // The line is opened after the advance is already in Edit, so both datasets hold unsaved
    // values when the advance is posted.
    d()->QryNmDAntc->Insert();
    d()->QryNmDAntcCOD_CONC->SetAsInteger(130);
    d()->QryNmDAntcVAL_CONC->SetAsFloat(88);
    EXPECT_EQ(Refusal([&] { d()->QryNmAntce->Post(); }),
              U(u"Hay una línea de concepto sin grabar: grábela o cancélela antes de grabar el anticipo."));
    EXPECT_EQ(d()->QryNmDAntc->State(), DataSetState::Insert);
    EXPECT_EQ(d()->QryNmDAntcVAL_CONC->AsFloat(), 88) << "the line being typed is kept";
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Edit);
    EXPECT_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), 250000);
    EXPECT_EQ(Guardadas(5).size(), 2);
    d()->QryNmDAntc->Cancel();
    d()->QryNmAntce->Cancel();
}

TEST_P(Settlement, TheLinesUserInLatin1Text)
{
    modulo->forma.usuario = U(u"PEÑA€");
    Nuevo(1001, 1000);
    d()->QryNmAntce->Post();
    // The euro sign has no place in Latin-1 and becomes a question mark in the line, while the Ñ
    // survives. The advance's own field keeps the text as it was given.
    EXPECT_EQ(Guardadas(41).value(0).usuario, U(u"PEÑA?"));
    EXPECT_EQ(d()->QryNmAntceACT_USUA->AsString(), U(u"PEÑA€"));
}

// The point at which a save or a deletion breaks. The switch in FailedSave turns each value into a
// server hook or, for the conflict, into an update by someone else.
enum class Falla {
    AlSubirElContador,
    EnLaSegundaLinea,
    EnLaFilaDelAnticipo,
    ConflictoConOtroUsuario,
    AlBorrarLasLineas,
    AlBorrarElAnticipo
};

struct CasoFalla {
    const char* nombre;
    int anticipo;  // 0: a new advance of 1001 for 1,000 on prototype 30 (two positive concepts)
    bool borrar;
    Falla falla;
    const char16_t* mensaje;  // null: the conflict with another user
    int lineasGuardadas;  // lines then stored under the advance's number
    // State of the advance dataset afterwards: a failed post stays in Insert or Edit with its
    // values, a failed deletion returns to Browse.
    DataSetState estado;
};
void PrintTo(const CasoFalla& c, std::ostream* os) { *os << c.nombre; }

// Text returned by a failing statement is shown behind a prefix naming the table, whereas an error
// thrown while a row is written arrives unchanged. A new advance must leave 0 lines, advance 5 its
// original one.
const CasoFalla kFallas[] = {
    {"al subir el contador", 0, false, Falla::AlSubirElContador, u"Error al actualizar GN_CORMT. \rsin permiso", 0,
     DataSetState::Insert},
    {"en la segunda linea", 0, false, Falla::EnLaSegundaLinea, u"línea rechazada", 0, DataSetState::Insert},
    {"en la fila del anticipo", 0, false, Falla::EnLaFilaDelAnticipo, u"fila rechazada", 0, DataSetState::Insert},
    {"conflicto con otro usuario", 5, false, Falla::ConflictoConOtroUsuario, nullptr, 1, DataSetState::Edit},
    {"al borrar las lineas", 5, true, Falla::AlBorrarLasLineas, u"Error al eliminar de NM_DANTC. \rdisco lleno", 1,
     DataSetState::Browse},
    {"al borrar el anticipo", 5, true, Falla::AlBorrarElAnticipo, u"fila bloqueada", 1, DataSetState::Browse},
};

class FailedSave : public LiquidacionCasos<CasoFalla> {};

// Each way a save or deletion can fail: nothing of it stays on the server, and the datasets show
// what is stored.
TEST_P(FailedSave, IsUndoneWholeAsOneTransaction)
{
    const CasoFalla& c = TheCase();
    const QString conflicto =
        QStringLiteral("El registro fue modificado o eliminado por otro usuario. Vuelva a consultar los datos.");
    int lineasEscritas = 0;
    if (c.anticipo == 0) {
        Nuevo(1001, 1000, 30);
    } else {
        Ir(c.anticipo);
        if (!c.borrar) {
            d()->QryNmAntce->Edit();
            d()->QryNmAntceVAL_ANTI->SetAsFloat(250000);
        }
    }
    // The failure is set up after the record is prepared, so it strikes the save or deletion under
    // test and nothing before it.
    switch (c.falla) {
    case Falla::AlSubirElContador:
        servidor->FallarEjecucion = [](const QString& s, QString& e) {
            // The text is filled in for every statement, but the server looks at it as a failure
            // just when the returned value is true.
            e = QStringLiteral("sin permiso");
            return s.startsWith(QStringLiteral("UPDATE GN_CORMT"));
        };
        break;
    case Falla::EnLaSegundaLinea:
        servidor->AntesDeActualizar = [&](const RowDelta& delta) {
            // The counter moves for line rows alone. The first line passes and the second throws,
            // so the transaction already holds a written line that has to be undone.
            if (delta.table == QLatin1String("NM_DANTC") && ++lineasEscritas == 2)
                throw Error(U(u"línea rechazada"), ErrorCode::Server);
        };
        break;
    case Falla::EnLaFilaDelAnticipo:
        servidor->AntesDeActualizar = [](const RowDelta& delta) {
            if (delta.table == QLatin1String("NM_ANTCE"))
                throw Error(QStringLiteral("fila rechazada"), ErrorCode::Server);
        };
        break;
    case Falla::ConflictoConOtroUsuario:
        // Changes the row after the module has read it, so the pending edit rests on values that
        // are no longer stored.
        base->Exec(QStringLiteral("UPDATE NM_ANTCE SET OBS_ERVA = 'OTRO' WHERE COD_EMPR = 1 AND RMT_ANTI = 5"));
        break;
    case Falla::AlBorrarLasLineas:
        servidor->FallarEjecucion = [](const QString& s, QString& e) {
            e = QStringLiteral("disco lleno");
            return s.startsWith(QStringLiteral("DELETE FROM NM_DANTC"));
        };
        break;
    case Falla::AlBorrarElAnticipo:
        servidor->AntesDeActualizar = [](const RowDelta& delta) {
            if (delta.kind == UpdateKind::Delete) throw Error(QStringLiteral("fila bloqueada"), ErrorCode::Server);
        };
        break;
    }
    EXPECT_EQ(Refusal([&] { c.borrar ? d()->QryNmAntce->Delete() : d()->QryNmAntce->Post(); }),
              (c.mensaje ? U(c.mensaje) : conflicto));
    // Cleared before the checks so that they run without failures, and because one hook refers to
    // a local counter of this test.
    servidor->FallarEjecucion = nullptr;
    servidor->AntesDeActualizar = nullptr;
    EXPECT_FALSE(servidor->InTransaction());
    EXPECT_EQ(d()->QryNmAntce->State(), c.estado);
    EXPECT_EQ(Contador(), 41);
    // A new advance would have taken 41, so that is the number under which nothing may be found.
    const int numero = c.anticipo == 0 ? 41 : c.anticipo;
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = %1").arg(numero)),
              c.anticipo == 0 ? 0 : 1);
    EXPECT_EQ(Guardadas(numero).size(), c.lineasGuardadas);
    if (c.anticipo != 0) {
        EXPECT_EQ(Guardadas(5).value(0).valor, 200000) << "the stored line is untouched";
    }
    EXPECT_TRUE(d()->QryNmDAntc->Active());
    // Counts the dataset's rows too: lines settled inside the undone transaction must not remain
    // on display.
    EXPECT_EQ(d()->QryNmDAntc->RecordCount(), c.lineasGuardadas) << "QryNmDAntc shows what is stored";
    if (c.anticipo == 0) {
        EXPECT_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), 1000) << "the values entered are kept";
    }
    d()->QryNmAntce->Cancel();
}

// Runs the six failures on each backend.
INSTANTIATE_TEST_SUITE_P(Engines, FailedSave, testing::Combine(test::AllBackends(), testing::ValuesIn(kFallas)),
                         test::BackendCaseName<CasoFalla>);

INSTANTIATE_TEST_SUITE_P(Engines, Settlement, test::AllBackends(), test::BackendParamName);

}  // namespace
