// The lookup buttons of the main form, with the data module, the main form and the lookup dialog
// created as the module's load creates them, offscreen: a clerk picks an employee's contract for a
// new advance and saves it; the statements follow the company; the prototype list leaves out
// what is withdrawn; the employee button opens only while an advance is being inserted.
#include "Application.h"
#include "Globals.h"
#include "FormFixture.h"
#include "LookupDriver.h"
#include "MessageService.h"
#include "NmAntceFixture.h"
#include "TDBEdit.h"
#include "TDBNavigator.h"
#include "TZNavegador.h"
#include "UNmAntCe.h"
#include "TZsCmbCodigo.h"
#include <QMap>
#include <QLabel>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

// Each test drives the real widgets with key and mouse events, then compares what the dataset, the
// form and the database hold. The base fixture builds the globals frmNmAntCe, dtmNmAntce and
// Captura over a fresh database, and this class adds the dialog and the detail view. A test first
// arms the answer to the search prompt where it matters, then hands lt::DentroDelDialogo the steps
// to run inside the dialog and the action that should open it. What the steps read goes into
// locals that are checked after the dialog has closed. Every test ends by requiring that
// `mensajes` is empty.
class Busqueda : public zt::EntornoForma {
protected:
    // The base SetUp creates Captura only when this returns true; the tests dereference it without
    // a check. It also arms a cancelling answer for the prompt, which stands until a test calls
    // lt::Responder itself.
    bool ConDialogo() const override { return true; }
    void SetUp() override
    {
        zt::EntornoForma::SetUp();
        // The base SetUp can leave early, and control still comes back here. The pointer is then
        // null, since TearDown resets it after each test.
        if (frmNmAntCe) frmNmAntCe->MostrarDetalle(true);
    }
};

class EmployeeLookup : public test::OnEngines<Busqueda> {};
// For suites whose parameter is an engine plus a row of a case table; the test reads the row
// through TheCase().
template <typename Caso>
using BusquedaCasos = test::OnEnginesWithCases<Busqueda, Caso>;

// Employee 1001 (ANA MARIA ROJAS) has contracts C-1 (the first, by IND_ACTI) and C-2, whose
// previous year consolidated 500,000. With the keys: Ctrl+N, F3, the surname in the prompt, C-2
// picked and Enter, the value typed, Ctrl+S: the advance holds C-2, the status line names its
// number and its concept line shows.
TEST_P(EmployeeLookup, AClerkPicksTheSecondContractOfAnEmployeeAndSavesTheAdvance)
{
    Mostrar();
    Tecla(Qt::Key_N, Qt::ControlModifier);
    // F3 opens the employee list only while an advance is being inserted, so without this state
    // the rest of the test would have nothing to look at.
    ASSERT_EQ(d()->QryNmAntce->State(), DataSetState::Insert);
    lt::Pregunta vista;
    // Armed before F3 is sent, because the prompt appears while that key is still being handled.
    // It replaces the cancelling answer from SetUp, and `vista` counts how often the prompt was
    // shown.
    lt::Responder(*Captura, {{QStringLiteral("ape_empl"), QStringLiteral("rojas")}}, true, &vista);
    QString titulo;
    QStringList empleados, contratos;
    const bool abrio = lt::DentroDelDialogo(
        *Captura,
        [&] {
            titulo = Captura->windowTitle();
            empleados = lt::Columna(*Captura, QStringLiteral("cod_empl"));
            contratos = lt::Columna(*Captura, QStringLiteral("nro_cont"));
            // The row is found by its contract number, not by position, so the test doesn't depend
            // on the order in which an engine returns the rows.
            const QList<int> fila = lt::Filas(*Captura, QStringLiteral("nro_cont"), QStringLiteral("C-2"));
            // A failed ASSERT leaves only this lambda, not the test; the checks after the dialog
            // still run.
            ASSERT_EQ(fila.size(), 1);
            lt::ClicEnFila(*Captura, fila.first());
            Captura->DBGrid1->setFocus();
            QTest::keyClick(Captura->DBGrid1, Qt::Key_Return);
        },
        [&] { Tecla(Qt::Key_F3); });
    ASSERT_TRUE(abrio);
    EXPECT_EQ(vista.veces, 1) << "tag 1: the prompt comes first";
    EXPECT_EQ(titulo, QStringLiteral(" Lista de Funcionarios"));
    EXPECT_EQ(empleados, (QStringList{QStringLiteral("1001"), QStringLiteral("1001")}));
    // Sorted because the statement has no guaranteed row order. The employee codes above need no
    // sorting, both being 1001.
    std::sort(contratos.begin(), contratos.end());
    EXPECT_EQ(contratos, (QStringList{QStringLiteral("C-1"), QStringLiteral("C-2")})) << "one row per contract";

    EXPECT_EQ(d()->QryNmAntceCOD_EMPL->AsFloat(), 1001);
    EXPECT_EQ(d()->QryNmAntceNRO_CONT->AsString().trimmed(), QStringLiteral("C-2"));
    EXPECT_EQ(d()->QryNmAntceCES_CONS->AsFloat(), 500000) << "the chosen contract's consolidated severance";
    EXPECT_EQ(d()->QryNmAntceFEC_LIQU->AsDateTime().date(), QDate::currentDate());
    // The button keeps the keys of the chosen row, employee then contract, while its text shows
    // only the name.
    EXPECT_EQ(frmNmAntCe->ZPFBiEmple->Valores(), (QStringList{QStringLiteral("1001"), QStringLiteral("C-2")}));
    EXPECT_EQ(frmNmAntCe->ZPFBiEmple->Text(), QStringLiteral("ANA MARIA"));
    EXPECT_EQ(frmNmAntCe->ZPFBiEmple->toolTip(), QStringLiteral("Lupa\nANA MARIA"));
    EXPECT_EQ(frmNmAntCe->DBENroCont->text(), QStringLiteral("C-2"));
    // Amounts are shown with a dot for thousands and a comma for decimals, so 500000 reads
    // 500.000,00.
    EXPECT_EQ(frmNmAntCe->DBEdit1->text(), QStringLiteral("500.000,00")) << "the balance shown";

    frmNmAntCe->DBEValAnti->setFocus();
    // Selects what the field already holds, so that the typed amount replaces it instead of being
    // added to it. The dot typed next is a thousands separator: 100.000 is stored as 100000.
    QTest::keyClick(frmNmAntCe->DBEValAnti, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(frmNmAntCe->DBEValAnti, QStringLiteral("100.000"));
    Tecla(Qt::Key_S, Qt::ControlModifier);
    // Browse means the save went through. If it was refused, the recorded messages are printed to
    // tell why.
    ASSERT_EQ(d()->QryNmAntce->State(), DataSetState::Browse) << mensajes.messages.join(u'\n').toStdString();

    // Read only after the save, as the queries below use it to find the stored advance.
    const int numero = d()->QryNmAntceRMT_ANTI->AsInteger();
    EXPECT_EQ(frmNmAntCe->Estado(), QString::fromUtf16(u"Anticipo N.º %1 grabado.").arg(numero));
    // Asks the database directly, so a value that only the dataset holds can't pass. The result is
    // trimmed so that padding of the column doesn't matter.
    EXPECT_EQ(
        base->Valor(QStringLiteral("SELECT NRO_CONT FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = %1").arg(numero))
            .toString()
            .trimmed(),
        QStringLiteral("C-2"));
    EXPECT_EQ(
        base->Valor(QStringLiteral("SELECT VAL_ANTI FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = %1").arg(numero))
            .toDouble(),
        100000);
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_DANTC"), QStringLiteral("COD_EMPR = 1 AND RMT_ANTI = %1").arg(numero)),
              1);
    TZentraGridModel* lineas = frmNmAntCe->DBGrid1->Model();
    // An ASSERT, since the cells of row 0 are read next. The single line, concept 120, carries the
    // whole 100.000,00 of the advance.
    ASSERT_EQ(lineas->rowCount(), 1) << "the advance's concept line shows";
    EXPECT_EQ(lineas->index(0, 0).data().toString(), QStringLiteral("120"));
    EXPECT_EQ(lineas->index(0, 2).data().toString(), QStringLiteral("100.000,00"));
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

// `empresa` is set as the application's tag and `texto` is the same number as the statements must
// spell it.
struct CasoEmpresa {
    const char* nombre;
    int empresa;
    const char* texto;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const CasoEmpresa& c, std::ostream* os) { *os << c.nombre; }

// Neither is company 1, which the test asks for first, so a statement kept from the earlier call
// would be noticed.
const CasoEmpresa kEmpresas[] = {{"CompanySeven", 7, "7"}, {"CompanyTwelve", 12, "12"}};

class LookupStatements : public BusquedaCasos<CasoEmpresa> {};

// The statements hold the company current when they are asked for, the last line padded as given;
// a click after a change of company lists the new one's.
TEST_P(LookupStatements, BothCarryTheCompanyOfTheMoment)
{
    // The trailing spaces count, because the lines are compared exactly. The company is appended
    // to the last line with no padding after it: for 7 it ends in "a.cod_empr= 7".
    const auto empleados = [](const char* empresa) {
        return QStringList{QStringLiteral("select a.cod_empl,a.nom_empl,a.ape_empl,b.nro_cont "),
                           QStringLiteral("from bi_emple a,nm_contr b              "),
                           QStringLiteral("where a.cod_empr=b.cod_empr and         "),
                           QStringLiteral("      a.cod_empl=b.cod_empl and         "),
                           QStringLiteral("      a.cod_empr= ") + QLatin1String(empresa)};
    };
    const auto prototipos = [](const char* empresa) {
        return QStringList{QStringLiteral("select cod_prot,nom_prot "), QStringLiteral("from nm_tprot            "),
                           QStringLiteral("where act_esta<>'B'   and"),
                           QStringLiteral("      cod_empr= ") + QLatin1String(empresa)};
    };
    // Runs both statements for one company. The tag must be set first, since both take the company
    // from it. The prototype statement is asked for through AssignSQL, the employee one by
    // clicking the button, which also shows what the dialog really opened.
    const auto conEmpresa = [&](int empresa, const char* texto) {
        SCOPED_TRACE(empresa);
        Application().SetTag(empresa);
        frmNmAntCe->ZPFNmtprot->AssignSQL(frmNmAntCe->ZPFNmtprot);
        EXPECT_EQ(frmNmAntCe->ZPFNmtprot->SQL().Lines(), prototipos(texto));
        QString abierta;
        EXPECT_TRUE(lt::DentroDelDialogo(
            *Captura,
            [&] {
                // Copied while the dialog is open, to compare the statement it ran with the one
                // the button holds.
                abierta = Captura->CdsTmp->CommandText();
                QTest::mouseClick(Captura->BitBtn2, Qt::LeftButton);
            },
            [&] { QTest::mouseClick(frmNmAntCe->ZPFBiEmple, Qt::LeftButton); }));
        EXPECT_EQ(frmNmAntCe->ZPFBiEmple->SQL().Lines(), empleados(texto));
        // Only the beginning is compared, which leaves room for conditions after the button's
        // statement. A prefix ending in 1 would also fit company 12; the exact comparison just
        // above settles the number.
        EXPECT_TRUE(abierta.startsWith(empleados(texto).join(QStringLiteral("\r\n")))) << abierta.toStdString();
    };
    Mostrar();
    // The employee button is enabled only during an insert. The insert stays open across both
    // calls.
    d()->QryNmAntce->Insert();
    conEmpresa(1, "1");
    conEmpresa(TheCase().empresa, TheCase().texto);
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, LookupStatements, testing::Combine(test::AllBackends(), testing::ValuesIn(kEmpresas)),
                         test::BackendCaseName<CasoEmpresa>);

// The prototype button has no click handler of its own: enabled, it opens the suite's list at once
// (tag 0), without the withdrawn prototype 30 or another company's, and the chosen one fills the
// advance.
TEST_P(EmployeeLookup, PrototypesMarkedBAreNeverListedAndTheChosenOneFillsTheAdvance)
{
    // This row fails only the state filter, being of company 1, and the next fails only the
    // company filter, being in state A. Each condition of the statement is thus tested alone.
    base->Exec(QStringLiteral(
        "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, ACT_ESTA) VALUES (1, 30, 'RETIRADO', 'B')"));
    base->Exec(QStringLiteral(
        "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, ACT_ESTA) VALUES (2, 40, 'OTRA EMPRESA', 'A')"));
    Mostrar();
    d()->QryNmAntce->Insert();
    d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
    // A disabled widget ignores mouse clicks, so the button is enabled here before it is clicked.
    frmNmAntCe->ZPFNmtprot->setEnabled(true);
    lt::Pregunta vista;
    // No answers are given; `vista` is there only to prove that the prompt was never shown.
    lt::Responder(*Captura, {}, false, &vista);
    QStringList listados;
    ASSERT_TRUE(lt::DentroDelDialogo(
        *Captura,
        [&] {
            listados = lt::Columna(*Captura, QStringLiteral("cod_prot"));
            const QList<int> fila = lt::Filas(*Captura, QStringLiteral("cod_prot"), QStringLiteral("20"));
            ASSERT_EQ(fila.size(), 1);
            lt::ClicEnFila(*Captura, fila.first());
            QTest::mouseClick(Captura->BitBtnAceptar, Qt::LeftButton);
        },
        [&] { QTest::mouseClick(frmNmAntCe->ZPFNmtprot, Qt::LeftButton); }));
    std::sort(listados.begin(), listados.end());
    EXPECT_EQ(listados, (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    EXPECT_EQ(vista.veces, 0) << "tag 0: the full list at once";
    // The one choice must reach four places: the dataset field, the button's key, the button's
    // text and the name box.
    EXPECT_EQ(d()->QryNmAntceCOD_PROT->AsInteger(), 20);
    EXPECT_EQ(frmNmAntCe->ZPFNmtprot->Valores(), QStringList{QStringLiteral("20")});
    EXPECT_EQ(frmNmAntCe->ZPFNmtprot->Text(), QStringLiteral("SIN CONCEPTOS"));
    EXPECT_EQ(frmNmAntCe->DBEdtDtfNmbProto->text(), QStringLiteral("SIN CONCEPTOS"));
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

enum class Estado { Consultando, Editando, Insertando };

// `abre` is the expected value twice over: whether the button is enabled and whether the dialog
// opens.
struct CasoBoton {
    const char* nombre;
    Estado estado;
    bool conTecla;  // F3, else a click
    bool abre;
};
void PrintTo(const CasoBoton& c, std::ostream* os) { *os << c.nombre; }

// Three dataset states, each with a click and with F3; only the two inserting rows expect the
// list.
const CasoBoton kBotones[] = {
    {"BrowsingClick", Estado::Consultando, false, false}, {"BrowsingF3", Estado::Consultando, true, false},
    {"EditingClick", Estado::Editando, false, false},     {"EditingF3", Estado::Editando, true, false},
    {"InsertingClick", Estado::Insertando, false, true},  {"InsertingF3", Estado::Insertando, true, true},
};

class EmployeeButton : public BusquedaCasos<CasoBoton> {};

// Click() is what a keyboard shortcut calls: like the mouse, it opens the list only while a new
// advance is being inserted, so a stored advance's employee and contract stay.
TEST_P(EmployeeButton, OpensTheListOnlyWhileInserting)
{
    const CasoBoton& c = TheCase();
    Mostrar();
    // Consultando needs no call, as the dataset is already open and browsing after SetUp.
    if (c.estado == Estado::Editando) d()->QryNmAntce->Edit();
    if (c.estado == Estado::Insertando) d()->QryNmAntce->Insert();
    EXPECT_EQ(frmNmAntCe->ZPFBiEmple->isEnabled(), c.abre);
    // Tecla calls Activa too, and waiting for the window runs the event loop. With the window
    // already active, that later call returns at once.
    Activa();  // before the dialog's steps are armed
    // When the button stays shut the Escape step never runs and the result is false, which is what
    // four of the six cases expect.
    const bool abrio = lt::DentroDelDialogo(
        *Captura, [&] { QTest::keyClick(Captura, Qt::Key_Escape); },
        [&] { c.conTecla ? Tecla(Qt::Key_F3) : frmNmAntCe->ZPFBiEmple->Click(); });
    EXPECT_EQ(abrio, c.abre);
    d()->QryNmAntce->Cancel();
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, EmployeeButton, testing::Combine(test::AllBackends(), testing::ValuesIn(kBotones)),
                         test::BackendCaseName<CasoBoton>);

// The list's columns carry the button's titles, each over its own column, in the grid and in the
// search combo.
TEST_P(EmployeeLookup, TheEmployeeListsColumnsCarryTheirTitles)
{
    const QMap<QString, QString> titulos{{QStringLiteral("cod_empl"), QStringLiteral("Código Empleado")},
                                         {QStringLiteral("nom_empl"), QStringLiteral("Nombre Empleado")},
                                         {QStringLiteral("ape_empl"), QStringLiteral("Apellido Empleado")},
                                         {QStringLiteral("nro_cont"), QStringLiteral("Contrato")}};
    Mostrar();
    Tecla(Qt::Key_N, Qt::ControlModifier);
    lt::Responder(*Captura, {{QStringLiteral("ape_empl"), QStringLiteral("rojas")}}, true);
    QStringList columnas, cabeceras, combo;
    ASSERT_TRUE(lt::DentroDelDialogo(
        *Captura,
        [&] {
            for (int i = 0; i < Captura->CdsTmp->FieldCount(); ++i) {
                // Lower case makes the names match the keys of `titulos` whatever case an engine
                // reports them in.
                columnas << Captura->CdsTmp->Field(i)->FieldName().toLower();
                // Section i of the grid is read next to field i of the dataset, so a title shifted
                // onto a neighbouring column fails the comparison.
                cabeceras << Captura->DBGrid1->Model()->headerData(i, Qt::Horizontal).toString();
            }
            for (int i = 0; i < Captura->CmbCampos->count(); ++i) combo << Captura->CmbCampos->itemText(i);
            QTest::keyClick(Captura, Qt::Key_Escape);
        },
        [&] { Tecla(Qt::Key_F3); }));
    ASSERT_EQ(columnas, (QStringList{QStringLiteral("cod_empl"), QStringLiteral("nom_empl"), QStringLiteral("ape_empl"),
                                     QStringLiteral("nro_cont")}));
    QStringList esperados;
    // A column missing from the map would give an empty title here and fail against the real
    // header.
    for (const QString& c : columnas) esperados << titulos.value(c);
    EXPECT_EQ(cabeceras, esperados);
    EXPECT_EQ(combo, esperados);
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, EmployeeLookup, test::AllBackends(), test::BackendParamName);

// Employees whose names are stored with accents, and one stored without them.
class BusquedaPorNombre : public Busqueda {
protected:
    // Runs before the forms are created, so their datasets open with these employees already
    // stored.
    void PrepararBase() override
    {
        // 1013 has PEÑA and 1014 has PENA, which lets one search show that ñ and n find each
        // other.
        base->Exec(test::U(u"INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES "
                           u"(1, 1012, 'JOSÉ LUIS', 'PÉREZ GÓMEZ'), (1, 1013, 'MARÍA', 'GÓMEZ PEÑA'), (1, 1014, "
                           u"'IÑAKI', 'PENA NUÑEZ')"));
        // The list joins employees to their contracts, so an employee without a row here would
        // never appear.
        base->Exec(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES "
                                  "(1, 1012, 'J-1', 1), (1, 1013, 'G-1', 1), (1, 1014, 'I-1', 1)"));
    }
};

// `empleados` holds one code per listed row, in ascending order; an employee with two contracts
// appears twice.
struct CasoNombre {
    const char* nombre;
    QString campo, texto;
    QStringList empleados;
};
void PrintTo(const CasoNombre& c, std::ostream* os) { *os << c.nombre; }

// For example, "peña" must find 1013 (GÓMEZ PEÑA) and 1014 (PENA NUÑEZ), and "pe_ez" finds both
// PEREZ and PÉREZ because the underscore stands for any one character in a LIKE pattern.
const CasoNombre kNombres[] = {
    {"Plain", QStringLiteral("ape_empl"), QStringLiteral("perez"), {QStringLiteral("1002"), QStringLiteral("1012")}},
    {"WithItsAccent", QStringLiteral("ape_empl"), test::U(u"Pérez"), {QStringLiteral("1002"), QStringLiteral("1012")}},
    {"InCapitalsWithItsAccent",
     QStringLiteral("ape_empl"),
     test::U(u"PÉREZ"),
     {QStringLiteral("1002"), QStringLiteral("1012")}},
    {"TheSecondSurname",
     QStringLiteral("ape_empl"),
     QStringLiteral("gomez"),
     {QStringLiteral("1012"), QStringLiteral("1013")}},
    {"AnEnyeFindsNAndEnye",
     QStringLiteral("ape_empl"),
     test::U(u"peña"),
     {QStringLiteral("1013"), QStringLiteral("1014")}},
    {"AnNFindsEnye", QStringLiteral("ape_empl"), QStringLiteral("nunez"), {QStringLiteral("1014")}},
    // 1001 has two contracts
    {"ANameAfterAnother",
     QStringLiteral("nom_empl"),
     QStringLiteral("maria"),
     {QStringLiteral("1001"), QStringLiteral("1001"), QStringLiteral("1013")}},
    {"TheClerksOwnWildcard",
     QStringLiteral("ape_empl"),
     QStringLiteral("pe_ez"),
     {QStringLiteral("1002"), QStringLiteral("1012")}},
    {"Nobody", QStringLiteral("ape_empl"), QStringLiteral("zuluaga"), {}},
};

class EmployeeLookupByName : public test::OnEnginesWithCases<BusquedaPorNombre, CasoNombre> {};

// With the keys, as a clerk looks an employee up for a new advance (Ctrl+N, F3, the prompt): what
// is typed matches anywhere in the name, whatever its case and accents, and the list gets the
// focus; a search that finds nobody says so in the dialog, with no message box.
TEST_P(EmployeeLookupByName, AClerkFindsAnEmployeeAsTypedWhateverTheAccentsCaseAndPlaceInTheName)
{
    const CasoNombre& c = TheCase();
    Mostrar();
    Tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(d()->QryNmAntce->State(), DataSetState::Insert);
    lt::Responder(*Captura, {{c.campo, c.texto}}, true);
    QStringList empleados;
    QWidget* foco = nullptr;
    bool aviso = false;
    QString texto;
    Activa();
    ASSERT_TRUE(lt::DentroDelDialogo(
        *Captura,
        [&] {
            empleados = lt::Columna(*Captura, QStringLiteral("cod_empl"));
            // Focus and visibility are read before Escape: once the dialog closes, the focus moves
            // and isVisible() is false for its children.
            foco = QApplication::focusWidget();
            aviso = Captura->LblSinFilas->isVisible();
            texto = Captura->LblSinFilas->text();
            QTest::keyClick(Captura, Qt::Key_Escape);
        },
        [&] { Tecla(Qt::Key_F3); }));
    // The codes all have four digits, so sorting them as text gives their numeric order.
    std::sort(empleados.begin(), empleados.end());
    EXPECT_EQ(empleados, c.empleados);
    EXPECT_EQ(foco, Captura->DBGrid1) << "the list has the focus after the query";
    // The notice must show exactly when no rows are expected, so a stale notice over a filled list
    // fails as well.
    EXPECT_EQ(aviso, c.empleados.isEmpty());
    if (c.empleados.isEmpty()) {
        EXPECT_EQ(texto, test::U(u"No se encontró ningún registro con esos criterios."));
    }
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, EmployeeLookupByName,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kNombres)),
                         test::BackendCaseName<CasoNombre>);

}  // namespace
