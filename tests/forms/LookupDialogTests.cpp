// The list-of-values dialog opened for a lookup button, over the seeded database of the advance
// rules, offscreen, with the user's clicks and keys: how the list opens, its titles, the searches,
// and the transfer of the accepted row into a destination dataset.
#include "Application.h"
#include "FormatSettings.h"
#include "Globals.h"
#include "LookupDriver.h"
#include "MessageService.h"
#include "NmAntceFixture.h"
#include "SDCOMConnection.h"
#include "THelpWindow.h"
#include "TZsCmbCodigo.h"
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

// The notice LookupTitles expects when the number of titles differs from the number of columns. It
// is compared in full, so the wording here must match the dialog's to the letter.
const QString kTitulos = QStringLiteral("[Error en TITULOS][Falta definicion de titulos]");

// Column names come in the case each engine reports them.
QStringList Minusculas(const QStringList& textos)
{
    QStringList out;
    for (const QString& t : textos) out << t.toLower();
    return out;
}

// Common ground of the suites below: a database, a server over it, a connection, the dialog, the
// lookup button and the destination dataset. SetUp gives the button a working four-column lookup,
// and a test changes just the settings it is about before calling Abrir. The class stays abstract
// because of Engine(), so suites are built on it through the test::OnEngines wrappers.
class Dialogo : public testing::Test {
protected:
    virtual test::Backend Engine() const = 0;
    void SetUp() override
    {
        // Comes before anything is created. DialogoConTildes::SetUp tests base for null after
        // calling this method, so whatever builds on this fixture has to allow for a set-up that
        // ended here.
        ZENTRA_REQUIRE_BACKEND(Engine());
        base = std::make_unique<zt::BaseAnticipos>(Engine());
        Application().SetTag(1);
        gStCodiUsua = base->user.code;
        servidor = base->NuevoServidor();
        // Keeps a copy of each statement the server is about to open. Criteria later searches
        // these copies for the text the user typed, which must not appear in them.
        servidor->AntesDeAbrir = [this](const QString& sql) { abiertas << sql; };
        conexion.SetAppServer(servidor);
        dialogo = std::make_unique<TCaptura>();
        // A prompt nobody answers is cancelled, never waited for.
        lt::Responder(*dialogo, {}, false);

        boton.SetRemoteServer(&conexion);
        // The statement lists contracts, not employees, so an employee with two contracts takes
        // two rows: 1001 appears with C-1 and with C-2. EmptyList replaces the line at index 4 to
        // change the company, so the company condition has to remain the fifth line.
        boton.SQL().Assign({QStringLiteral("select a.cod_empl,a.nom_empl,a.ape_empl,b.nro_cont"),
                            QStringLiteral("from bi_emple a,nm_contr b"),
                            QStringLiteral("where a.cod_empr=b.cod_empr and"),
                            QStringLiteral("      a.cod_empl=b.cod_empl and"),
                            QStringLiteral("      a.cod_empr= 1"),
                            QStringLiteral("order by a.cod_empl, b.nro_cont")});
        // Variables and Destino are paired by position: the value of the list column named on line
        // n goes to the destination field named on line n. Titulos is matched by position too, but
        // against the columns of the select, which is why it has four entries and these have two.
        boton.Variables() = {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")};
        boton.Destino() = {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")};
        boton.Titulos() = {QStringLiteral("Código Empleado"), QStringLiteral("Nombre Empleado"),
                           QStringLiteral("Apellido Empleado"), QStringLiteral("Contrato")};
        boton.SetTitulo(QStringLiteral(" Lista de Funcionarios"));
        boton.SetLookUpField(QStringLiteral("nom_empl"));

        // The record the row goes into: LUIS PEREZ's contract, or a new one.
        destino.setObjectName(QStringLiteral("QryDestino"));
        destino.SetProviderName(QStringLiteral("DtsPTemporal"));
        destino.SetRemoteServer(&conexion);
        // The condition on 1002 puts the open dataset on the row 1002/K-1, which AcceptedRow
        // expects to find unchanged when nothing is written. NOM_EMPL is selected as well so that
        // DestinationFieldsTag has a third field to write.
        destino.SetCommandText(QStringLiteral("SELECT b.COD_EMPL, b.NRO_CONT, a.NOM_EMPL FROM NM_CONTR b, BI_EMPLE a "
                                              "WHERE a.COD_EMPR = b.COD_EMPR AND a.COD_EMPL = b.COD_EMPL "
                                              "AND b.COD_EMPR = 1 AND b.COD_EMPL = 1002"));
        destino.Open();
    }
    void TearDown() override
    {
        // Drops an insert or edit a test left pending while the server and the database still
        // exist. The check on Active covers a SetUp that ended before destino was opened. The
        // resets then run from the user to the used: the dialog, the server, and last the database
        // that supplied it.
        if (destino.Active()) destino.Cancel();
        dialogo.reset();
        servidor.reset();
        base.reset();
    }

    // Opens the dialog for the button with the user's steps inside; the dialog's result.
    bool Abrir(const std::function<void()>& usuario)
    {
        // Stays false if AbrirCaptura is not reached, so a dialog that fails to open reads as not
        // accepted, besides the failed expectation below. The steps in usuario run while the
        // dialog is open; as CdsTmp is closed afterwards, tests copy the rows and field values
        // they need into locals inside their steps.
        bool aceptado = false;
        EXPECT_TRUE(lt::DentroDelDialogo(*dialogo, usuario, [&] { aceptado = dialogo->AbrirCaptura(&boton); }))
            << "the dialog opened";
        return aceptado;
    }
    // Reads the list's current row, so it follows searches, arrow keys and clicks. The trim lets a
    // value padded with blanks compare equal to the plain one.
    QString Actual(const QString& columna) { return dialogo->CdsTmp->FieldByName(columna)->AsString().trimmed(); }
    // Chooses the row that has both the employee and the contract, by intersecting the rows found
    // for each. Neither is enough alone: 1001 has two rows, and nothing here says a contract
    // number belongs to one employee. A plain click just selects the row, while doble also
    // triggers the acceptance. A missing row is reported without stopping the test, whose later
    // steps still run.
    void Elegir(const QString& empleado, const QString& contrato, bool doble = false)
    {
        const QList<int> delEmpleado = lt::Filas(*dialogo, QStringLiteral("cod_empl"), empleado);
        for (int fila : lt::Filas(*dialogo, QStringLiteral("nro_cont"), contrato)) {
            if (delEmpleado.contains(fila)) {
                lt::ClicEnFila(*dialogo, fila, doble);
                return;
            }
        }
        ADD_FAILURE() << "no row " << empleado.toStdString() << "/" << contrato.toStdString();
    }
    // Sends one key press per character, so the search reacts after each as it does for a user.
    // Setting the text in one go would skip the intermediate searches.
    void Escribir(QWidget* w, const QString& texto) { QTest::keyClicks(w, texto); }

    // Collects the notices instead of showing them, so a test can compare the exact list. Being
    // the first member, it is constructed before the other members and destroyed after them.
    RecordingMessageService mensajes;
    std::unique_ptr<zt::BaseAnticipos> base;
    std::shared_ptr<zt::ServidorPrueba> servidor;
    // Declared ahead of boton and destino, which are both given its address, so that it is
    // destroyed after them.
    SDCOMConnection conexion;
    std::unique_ptr<TCaptura> dialogo;
    // The name given here is part of the text in kLookUp, so the two have to change together.
    TZPField boton{nullptr, QStringLiteral("ZPFPrueba")};
    SClientDataSet destino;
    QStringList abiertas;
};

// For tests that need nothing but an engine; the suites with a table of cases derive from
// DialogoCasos instead.
class LookupDialog : public test::OnEngines<Dialogo> {};
template <typename Caso>
using DialogoCasos = test::OnEnginesWithCases<Dialogo, Caso>;

struct CasoWhere {
    const char* nombre;
    QStringList sql;
    // The tag expected on the query-by-example button, not the Tag of the lookup button, which
    // this suite sets to 1 throughout.
    int etiqueta;
    QString condicion;
    QStringList tras10;  // prototypes listed after the query for code 10
};
// GoogleTest finds this overload by the argument's type and uses it to describe the parameter in
// its output; without it the struct would be printed as raw bytes. The other case structs have the
// same for the same reason.
void PrintTo(const CasoWhere& c, std::ostream* os) { *os << c.nombre; }

// Code 10 exists in two companies. The statement without a WHERE therefore lists it twice once the
// user asks for 10, while a statement limited to company 1 or 2 lists it once. The case with an
// ORDER BY checks that the added condition still leaves a statement that runs.
const CasoWhere kWheres[] = {
    {"no where", {QStringLiteral("select cod_prot,nom_prot"), QStringLiteral("from nm_tprot")}, 0,
     QStringLiteral(" WHERE 1=0"), {QStringLiteral("10"), QStringLiteral("10")}},
    {"where on a later line", {QStringLiteral("select cod_prot,nom_prot"), QStringLiteral("from nm_tprot"),
                               QStringLiteral("where cod_empr = 2")},
     1, QStringLiteral(" AND 1=0"), {QStringLiteral("10")}},
    {"where in mixed case", {QStringLiteral("select cod_prot,nom_prot from nm_tprot WhErE cod_empr = 1")}, 1,
     QStringLiteral(" AND 1=0"), {QStringLiteral("10")}},
    {"where before an order", {QStringLiteral("select cod_prot,nom_prot from nm_tprot"),
                               QStringLiteral("where cod_empr = 1"), QStringLiteral("order by cod_prot")},
     1, QStringLiteral(" AND 1=0"), {QStringLiteral("10")}},
};

class WhereScan : public DialogoCasos<CasoWhere> {};

// The list first opens with the statement's columns and no rows: " AND 1=0" after a WHERE found on
// any line in any case (tag 1 of the query by example), " WHERE 1=0" without one (tag 0). Until the
// user's query brings rows, Aceptar stays disabled.
TEST_P(WhereScan, SetsTheQueryTagAndTheListOpensWithItsColumnsAndNoRows)
{
    boton.SetTag(1);
    // The fixture's four titles do not fit these two-column statements and would cause the titles
    // notice, breaking the check for no messages at the end. With no titles at all the dialog uses
    // the column names and says nothing.
    boton.Titulos().clear();
    const CasoWhere& c = TheCase();
    boton.SQL().Assign(c.sql);
    lt::Pregunta vista;
    lt::Responder(*dialogo, {}, false, &vista);
    QStringList listados;
    // Both start with the opposite of what is expected, so the test fails if the steps that set
    // them do not run.
    bool aceptarAlAbrir = true, aceptarConFilas = false;
    Abrir([&] {
        aceptarAlAbrir = dialogo->BitBtnAceptar->isEnabled();
        // Replaces the cancelling answer before the button is pressed, so this second prompt is
        // accepted with code 10. No Pregunta is passed this time: vista keeps describing the first
        // prompt, and its count stays at 1 although the user is asked twice.
        lt::Responder(*dialogo, {{QStringLiteral("cod_prot"), QStringLiteral("10")}}, true);
        QTest::mouseClick(dialogo->ZSDBQbe1, Qt::LeftButton);
        listados = lt::Columna(*dialogo, QStringLiteral("cod_prot"));
        aceptarConFilas = dialogo->BitBtnAceptar->isEnabled();
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    // The prompt is shown over the list as first opened, so what vista saw is the empty opening:
    // the tag already set, the added condition in the statement, two columns and no rows.
    EXPECT_EQ(vista.veces, 1);
    EXPECT_EQ(vista.etiquetaQbe, c.etiqueta);
    EXPECT_TRUE(vista.sentencia.contains(c.condicion)) << vista.sentencia.toStdString();
    EXPECT_EQ(vista.columnas, 2);
    EXPECT_EQ(vista.filas, 0);
    EXPECT_FALSE(aceptarAlAbrir) << "nothing to accept in an empty list";
    EXPECT_EQ(listados, c.tras10);
    EXPECT_TRUE(aceptarConFilas);
    EXPECT_FALSE(dialogo->CdsTmp->Active()) << "closed between openings";
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

// Combine crosses the engines with the table, so a row added to kWheres runs on each engine
// without further changes. The later suites with cases are set up in the same way.
INSTANTIATE_TEST_SUITE_P(Engines, WhereScan, testing::Combine(test::AllBackends(), testing::ValuesIn(kWheres)),
                         test::BackendCaseName<CasoWhere>);

// Here etiqueta is the lookup button's own Tag. The two numbers after it are how many times the
// prompt appears and how many rows the list has once it is open.
struct CasoEtiqueta {
    const char* nombre;
    int etiqueta;
    int preguntas;
    int filas;
};
void PrintTo(const CasoEtiqueta& c, std::ostream* os) { *os << c.nombre; }

// Tag 0 asks nothing and shows the 11 rows the button's statement gives. Tags 1 and 5 ask once,
// and as the prompt is cancelled the list keeps its empty opening. The 5 shows that the test is
// for zero or not zero, not for the value 1.
const CasoEtiqueta kEtiquetas[] = {{"TagZero", 0, 0, 11}, {"TagOne", 1, 1, 0}, {"TagFive", 5, 1, 0}};

class QueryTag : public DialogoCasos<CasoEtiqueta> {};

TEST_P(QueryTag, ZeroShowsTheFullListAtOnceAndAnyOtherAsksFirst)
{
    const CasoEtiqueta& c = TheCase();
    boton.SetTag(c.etiqueta);
    lt::Pregunta vista;
    lt::Responder(*dialogo, {}, false, &vista);
    // A count no list can have, so a step that did not run cannot pass for an empty list.
    int filas = -1;
    const bool aceptado = Abrir([&] {
        filas = dialogo->CdsTmp->RecordCount();
        QTest::keyClick(dialogo.get(), Qt::Key_Escape);
    });
    EXPECT_FALSE(aceptado);
    EXPECT_EQ(vista.veces, c.preguntas);
    EXPECT_EQ(filas, c.filas);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryTag, testing::Combine(test::AllBackends(), testing::ValuesIn(kEtiquetas)),
                         test::BackendCaseName<CasoEtiqueta>);

// How many titles the button has against the four columns of its statement: the same number, none,
// three, or five. Having none is a valid choice and gives no notice; the last two give it.
enum class Titulos { UnoPorColumna, Ninguno, FaltaUno, SobraUno };

struct CasoTitulos {
    const char* nombre;
    Titulos titulos;
};
void PrintTo(const CasoTitulos& c, std::ostream* os) { *os << c.nombre; }

const CasoTitulos kTitulosCasos[] = {{"one per column", Titulos::UnoPorColumna},
                                     {"none", Titulos::Ninguno},
                                     {"one missing", Titulos::FaltaUno},
                                     {"one too many", Titulos::SobraUno}};

class LookupTitles : public DialogoCasos<CasoTitulos> {};

// Titles label the grid's columns and the combo's entries, whose codes are the field names; a
// count that does not match the columns is told at each opening and the labels stay the names.
TEST_P(LookupTitles, LabelTheColumnsAndTheComboOrTheMessageTellsTheyDoNotMatch)
{
    const QStringList nombres{QStringLiteral("cod_empl"), QStringLiteral("nom_empl"), QStringLiteral("ape_empl"),
                              QStringLiteral("nro_cont")};
    const QStringList cuatro = boton.Titulos();
    QStringList titulos, etiquetasEsperadas, comboEsperado, avisos;
    // Grid and combo treat a wrong count differently. With three titles the grid shows the four
    // field names, while the combo takes the three titles and completes the fourth entry with
    // nro_cont. With five, the grid again shows names and the combo uses the first four titles,
    // leaving out Sobrante. In both cases a single call to Abrir gives the notice twice.
    switch (TheCase().titulos) {
    case Titulos::UnoPorColumna: titulos = etiquetasEsperadas = comboEsperado = cuatro; break;
    case Titulos::Ninguno: etiquetasEsperadas = comboEsperado = nombres; break;
    case Titulos::FaltaUno:
        titulos = cuatro.mid(0, 3);
        etiquetasEsperadas = nombres;
        comboEsperado = cuatro.mid(0, 3) + nombres.mid(3);
        avisos = QStringList{kTitulos, kTitulos};
        break;
    case Titulos::SobraUno:
        titulos = cuatro + QStringList{QStringLiteral("Sobrante")};
        etiquetasEsperadas = nombres;
        comboEsperado = cuatro;
        avisos = QStringList{kTitulos, kTitulos};
        break;
    }
    boton.SetTag(0);
    mensajes.messages.clear();
    boton.Titulos() = titulos;
    QStringList etiquetas, cabeceras, combo, codigos;
    Abrir([&] {
        // Labels and headers are read while the dialog is open, because the fields belong to a
        // dataset that is closed when it ends. Both are read by the same index, so the comparison
        // below also proves that the grid's columns follow the order of the fields.
        for (int i = 0; i < dialogo->CdsTmp->FieldCount(); ++i) {
            etiquetas << dialogo->CdsTmp->Field(i)->DisplayLabel();
            cabeceras << dialogo->DBGrid1->Model()->headerData(i, Qt::Horizontal).toString();
        }
        for (int i = 0; i < dialogo->CmbCampos->count(); ++i) combo << dialogo->CmbCampos->itemText(i);
        codigos = dialogo->CmbCampos->Codigos().Lines();
        EXPECT_EQ(dialogo->CmbCampos->ItemIndex(), 0);
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(Minusculas(etiquetas), Minusculas(etiquetasEsperadas));
    EXPECT_EQ(cabeceras, etiquetas) << "the grid shows the labels";
    EXPECT_EQ(Minusculas(combo), Minusculas(comboEsperado));
    // The codes remain the field names whatever the titles are. The search depends on it, since it
    // finds its column by the combo's code and not by the text shown.
    EXPECT_EQ(Minusculas(codigos), nombres);
    EXPECT_EQ(mensajes.messages, avisos);
}

INSTANTIATE_TEST_SUITE_P(Engines, LookupTitles, testing::Combine(test::AllBackends(), testing::ValuesIn(kTitulosCasos)),
                         test::BackendCaseName<CasoTitulos>);

TEST_P(LookupDialog, TheDialogShowsTheButtonsTitleTheVersionAndTheLogoCentredOnTheScreen)
{
    QString titulo, version;
    QPointF centro;
    bool logo = false;
    Abrir([&] {
        titulo = dialogo->windowTitle();
        version = dialogo->LblVersion->text();
        // The frame is measured with its borders, and as a QRectF so that the half pixel is kept:
        // a window 401 wide at x 0 has its centre at 200.5, where the integer QRect would give
        // 200. The position of a window is a whole number, so each axis can be off by half a
        // pixel, and the two together give the 1.0 allowed below.
        centro = QRectF(dialogo->frameGeometry()).center();
        logo = !dialogo->ImgZentra->pixmap().isNull();
        EXPECT_FALSE(dialogo->ZSDBQbe1->Flat());
        EXPECT_TRUE(dialogo->DBGrid1->isEnabled());
        QTest::mouseClick(dialogo->BitBtn3, Qt::LeftButton);
        EXPECT_TRUE(dialogo->isVisible()) << "Ayuda has no action";
        EXPECT_EQ(THelpWindow::Current(), nullptr) << "Ayuda has no action";
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(titulo, QStringLiteral(" Lista de Funcionarios"));
    EXPECT_EQ(dialogo->LblZentra->text(), QStringLiteral("Norvale"))
        << "the panel names the maker, as the report's footer";
    // The text carries the year twice: two digits before the .0 and the full year after it. In
    // 2031 it has to read Versión 31.0 2031, which the next checks verify by comparing the last
    // two digits of one with the other.
    const auto m = QRegularExpression(QStringLiteral("^Versión (\\d\\d)\\.0 (\\d{4})$")).match(version);
    ASSERT_TRUE(m.hasMatch()) << version.toStdString();
    EXPECT_EQ(m.captured(2).toInt(), QDate::currentDate().year());
    EXPECT_EQ(m.captured(1), m.captured(2).right(2));
    EXPECT_TRUE(logo);
    // The available area leaves out what the system reserves, such as a task bar, so this is the
    // centre of the space a window can use.
    const QPointF pantalla = QRectF(QGuiApplication::primaryScreen()->availableGeometry()).center();
    EXPECT_LE((centro - pantalla).manhattanLength(), 1.0)
        << centro.x() << "," << centro.y() << " vs " << pantalla.x() << "," << pantalla.y();
}

// The search column is the combo's; each typed key searches by prefix without regard to case, a
// key the column's type cannot take is dropped without a word, and the search by value goes
// through the same box.
TEST_P(LookupDialog, IncrementalSearchLocatesByPrefixAndDropsWhatTheColumnCannotTake)
{
    enum class Accion { Escribir, BuscarValor, Abajo, Arriba };
    // The steps are one session: each starts from the text and the row the one before it left. On
    // the code column 100, a and 5 give 1005, as the letter is dropped. On the surname, a text
    // column, pe finds 1002, pes moves to 1007, and zz stays in the box as peszz although nothing
    // matches, so the row remains 1007. A failed step therefore usually brings down the ones after
    // it.
    const struct {
        const char* nombre;
        Accion accion;
        QString texto;
        QString busqueda;  // edtBusqueda afterwards
        QString valor;     // edtValor afterwards
        QString empleado;  // the list's current row
    } pasos[] = {
        {"code prefix of no code",
         Accion::Escribir,
         QStringLiteral("100"),
         QStringLiteral("100"),
         {},
         QStringLiteral("1001")},
        {"a letter in a number",
         Accion::Escribir,
         QStringLiteral("a"),
         QStringLiteral("100"),
         {},
         QStringLiteral("1001")},
        {"the whole code", Accion::Escribir, QStringLiteral("5"), QStringLiteral("1005"), {}, QStringLiteral("1005")},
        {"by value", Accion::BuscarValor, QStringLiteral("1009"), QStringLiteral("1009"), QStringLiteral("1009"),
         QStringLiteral("1009")},
        {"by value, not a number",
         Accion::BuscarValor,
         QStringLiteral("x9"),
         QStringLiteral("1009"),
         {},
         QStringLiteral("1009")},
        {"to the surname", Accion::Abajo, {}, {}, {}, QStringLiteral("1009")},
        {"surname prefix", Accion::Escribir, QStringLiteral("pe"), QStringLiteral("pe"), {}, QStringLiteral("1002")},
        {"longer prefix", Accion::Escribir, QStringLiteral("s"), QStringLiteral("pes"), {}, QStringLiteral("1007")},
        {"no surname matches",
         Accion::Escribir,
         QStringLiteral("zz"),
         QStringLiteral("peszz"),
         {},
         QStringLiteral("1007")},
        {"to the name", Accion::Arriba, {}, {}, {}, QStringLiteral("1007")},
        {"name in lower case",
         Accion::Escribir,
         QStringLiteral("ana"),
         QStringLiteral("ana"),
         {},
         QStringLiteral("1001")},
    };
    boton.SetTag(0);
    Abrir([&] {
        for (const auto& p : pasos) {
            SCOPED_TRACE(p.nombre);
            switch (p.accion) {
            case Accion::Escribir:
                Escribir(dialogo->edtBusqueda, p.texto);
                break;
            case Accion::BuscarValor:
                // A search by value leaves its text in the box, so without this x9 would be typed
                // onto the 1009 of the step before. After the refused x9 the box is expected
                // empty, while the search box and the row keep the last good value.
                dialogo->edtValor->clear();
                Escribir(dialogo->edtValor, p.texto);
                QTest::mouseClick(dialogo->SpeedButton1, Qt::LeftButton);
                break;
            case Accion::Abajo:
            case Accion::Arriba:
                // Puts something in the value box, so that its being empty afterwards proves that
                // changing the column clears it. The search box is checked for the same, having
                // text from the steps before.
                Escribir(dialogo->edtValor, QStringLiteral("1"));
                dialogo->CmbCampos->setFocus();
                QTest::keyClick(dialogo->CmbCampos, p.accion == Accion::Abajo ? Qt::Key_Down : Qt::Key_Up);
                // The combo follows the select's order, code, name, surname and contract, so the
                // surname is two presses down from the code. The later step up is one press, from
                // the surname back to the name, as the check after the loop confirms.
                if (p.accion == Accion::Abajo) QTest::keyClick(dialogo->CmbCampos, Qt::Key_Down);
                break;
            }
            EXPECT_EQ(dialogo->edtBusqueda->text(), p.busqueda);
            EXPECT_EQ(dialogo->edtValor->text(), p.valor);
            EXPECT_EQ(Actual(QStringLiteral("cod_empl")), p.empleado);
        }
        EXPECT_EQ(dialogo->CmbCampos->Codigo().toLower(), QStringLiteral("nom_empl"));
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

// The two ways of leaving without accepting: with tecla the Escape key, otherwise the Cancelar
// button.
struct CasoCancelar {
    const char* nombre;
    bool tecla;
};
void PrintTo(const CasoCancelar& c, std::ostream* os) { *os << c.nombre; }

const CasoCancelar kCancelaciones[] = {{"Cancelar", false}, {"escape", true}};

class Cancelling : public DialogoCasos<CasoCancelar> {};

TEST_P(Cancelling, LeavesTheButtonsValoresAndTheRecordUntouched)
{
    boton.SetTag(0);
    boton.SetDataSet(&destino);
    // A new record is in a state that accepts writes and its employee is null, so a transfer made
    // by mistake would show in the last check.
    destino.Insert();
    const CasoCancelar& c = TheCase();
    // Given known contents before the opening, as is the text below, so that either an emptied
    // list or collected values would be noticed. A row is then selected before cancelling, so
    // there is something that could have been transferred.
    boton.Valores() = {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")};
    boton.SetText(QStringLiteral("ANTES"));
    const bool aceptado = Abrir([&] {
        Elegir(QStringLiteral("1001"), QStringLiteral("C-2"));
        if (c.tecla) QTest::keyClick(dialogo.get(), Qt::Key_Escape);
        else QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    EXPECT_FALSE(aceptado);
    EXPECT_EQ(boton.Valores(), (QStringList{QStringLiteral("cod_empl"), QStringLiteral("nro_cont")}));
    EXPECT_EQ(boton.Text(), QStringLiteral("ANTES"));
    EXPECT_TRUE(destino.FieldByName(QStringLiteral("cod_empl"))->IsNull());
}

INSTANTIATE_TEST_SUITE_P(Engines, Cancelling, testing::Combine(test::AllBackends(), testing::ValuesIn(kCancelaciones)),
                         test::BackendCaseName<CasoCancelar>);

// The state of the destination when the row is accepted: a new record, an existing one being
// edited, one that is open but not being edited, or a button with no dataset. Of the four, the
// first two receive the values.
enum class Destino { Insertando, Editando, Consultando, Ninguno };
// Holds the component's name, given in the fixture, and the field name nombre used by the one case
// that expects it. That case receives it twice for a single accepted row.
const QString kLookUp = QStringLiteral(" Error de parametrización de componente [ZPFPrueba] campo LookUpField [nombre] "
                                       "no encontrado en query de consulta ");

struct CasoTransferencia {
    const char* nombre;
    QStringList variables, destinos;
    QString lookUpField;
    Destino destino;
    // avisos are the notices in order and valores what the button has collected by the end. In the
    // next line empleado and contrato are read from the destination dataset, also when the button
    // is not connected to it, and texto is the button's description.
    QStringList avisos, valores;
    QString empleado, contrato, texto;
};
void PrintTo(const CasoTransferencia& c, std::ostream* os) { *os << c.nombre; }

const CasoTransferencia kTransferencias[] = {
    {"two lines",
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     QStringLiteral("nom_empl"),
     Destino::Insertando,
     {},
     {QStringLiteral("1001"), QStringLiteral("C-2")},
     QStringLiteral("1001"),
     QStringLiteral("C-2"),
     QStringLiteral("ANA MARIA")},
    {"padded names in any case",
     {QStringLiteral("  Cod_Empl "), QStringLiteral("NRO_cont   ")},
     {QStringLiteral(" COD_empl"), QStringLiteral("  Nro_Cont ")},
     QStringLiteral(" nom_empl "),
     Destino::Editando,
     {},
     {QStringLiteral("1001"), QStringLiteral("C-2")},
     QStringLiteral("1001"),
     QStringLiteral("C-2"),
     QStringLiteral("ANA MARIA")},
    {"a blank variable line",
     {QStringLiteral("cod_empl"), QStringLiteral("   "), QStringLiteral("nro_cont")},
     {QStringLiteral("cod_empl"), QStringLiteral("nom_empl"), QStringLiteral("nro_cont")},
     QStringLiteral("nom_empl"),
     Destino::Insertando,
     {QStringLiteral("[Error en VARIABLES][Linea (2) vacia ]")},
     {QStringLiteral("1001")},
     QStringLiteral("1001"),
     QStringLiteral("C-1"),
     QStringLiteral("ANA MARIA")},
    {"a variable the list lacks",
     {QStringLiteral("cod_empl"), QStringLiteral("nro_contrato")},
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     QStringLiteral("nom_empl"),
     Destino::Insertando,
     {QStringLiteral("[Error en VARIABLES][no existe variable <NRO_CONTRATO> en Query ]")},
     {QStringLiteral("1001")},
     QStringLiteral("1001"),
     QStringLiteral("C-1"),
     QStringLiteral("ANA MARIA")},
    {"a blank destination line",
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     {QStringLiteral("cod_empl"), QStringLiteral(" ")},
     QStringLiteral("nom_empl"),
     Destino::Insertando,
     {QStringLiteral("[Error en DESTINO][Linea (2) vacia ]")},
     {QStringLiteral("1001"), QStringLiteral("C-2")},
     QStringLiteral("1001"),
     QStringLiteral("C-1"),
     QStringLiteral("ANA MARIA")},
    {"a description the list lacks",
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     QStringLiteral("nombre"),
     Destino::Insertando,
     {kLookUp, kLookUp},
     {QStringLiteral("1001"), QStringLiteral("C-2")},
     QStringLiteral("1001"),
     QStringLiteral("C-2"),
     QStringLiteral("ANTES")},
    {"no description",
     {QStringLiteral("cod_empl")},
     {QStringLiteral("cod_empl")},
     QString(),
     Destino::Insertando,
     {},
     {QStringLiteral("1001")},
     QStringLiteral("1001"),
     QStringLiteral("C-1"),
     QString()},
    {"a record not being edited",
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     QStringLiteral("nom_empl"),
     Destino::Consultando,
     {},
     {QStringLiteral("1001"), QStringLiteral("C-2")},
     QStringLiteral("1002"),
     QStringLiteral("K-1"),
     QStringLiteral("ANTES")},
    {"no destination",
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     {},
     QStringLiteral("nom_empl"),
     Destino::Ninguno,
     {},
     {QStringLiteral("1001"), QStringLiteral("C-2")},
     QStringLiteral("1002"),
     QStringLiteral("K-1"),
     QStringLiteral("ANTES")},
    {"no destination, a column the list lacks",
     {QStringLiteral("cod_empl"), QStringLiteral("nro_contrato")},
     {},
     QStringLiteral("nom_empl"),
     Destino::Ninguno,
     {QStringLiteral("CdsTmp: Campo 'NRO_CONTRATO' no encontrado.")},
     {QStringLiteral("1001")},
     QStringLiteral("1002"),
     QStringLiteral("K-1"),
     QStringLiteral("ANTES")},
};

class AcceptedRow : public DialogoCasos<CasoTransferencia> {};

// What an accepted row leaves, by the button's lines and the destination's state. Row 1001/C-2
// (ANA MARIA ROJAS) is chosen; the destination stands on 1002/K-1 (LUIS) unless it inserts.
TEST_P(AcceptedRow, IsCollectedAndWrittenLineByLine)
{
    boton.SetTag(0);
    // Taken from the dataset and not through the button, so the same two fields can be checked in
    // the cases where the button has no dataset or the record is not being edited.
    SField* empleado = destino.FieldByName(QStringLiteral("cod_empl"));
    SField* contrato = destino.FieldByName(QStringLiteral("nro_cont"));
    // Each assignment's rules run before the next line is read.
    QStringList reglas;
    empleado->OnChange = [&](SField* f) {
        reglas << QStringLiteral("empleado ") + f->AsString() + QStringLiteral(" con ") + contrato->AsString();
    };
    contrato->OnChange = [&](SField* f) { reglas << QStringLiteral("contrato ") + f->AsString(); };
    const CasoTransferencia& c = TheCase();
    mensajes.messages.clear();
    reglas.clear();
    destino.Cancel();
    if (c.destino == Destino::Insertando) destino.Insert();
    if (c.destino == Destino::Editando) {
        destino.Edit();
        // Gives the edited record the starting point of a new one, no employee and contract C-1,
        // so the log of rules expected at the end is the same for both. It also makes both writes
        // real changes: 1002 and K-1 are gone before the row arrives.
        empleado->Clear();
        contrato->SetAsString(QStringLiteral("C-1"));
        reglas.clear();
    }
    if (c.destino == Destino::Insertando) contrato->SetAsString(QStringLiteral("C-1"));
    // Preparing the record assigns fields whose OnChange writes to reglas, such as the C-1 just
    // above. Emptying it here, after the last of those assignments, leaves the log to the transfer
    // alone.
    reglas.clear();
    boton.SetDataSet(c.destino == Destino::Ninguno ? nullptr : &destino);
    boton.Variables() = c.variables;
    boton.Destino() = c.destinos;
    boton.SetLookUpField(c.lookUpField);
    // A mark to tell three results apart: ANTES means the description was left as it was, an empty
    // text that it was cleared because the button has no LookUpField, and ANA MARIA that it was
    // taken from the row.
    boton.SetText(QStringLiteral("ANTES"));
    // None of the cases expects this text, so it also checks that accepting a row empties the old
    // values before collecting the new ones.
    boton.Valores() = {QStringLiteral("sin tocar")};
    const bool aceptado = Abrir([&] {
        Elegir(QStringLiteral("1001"), QStringLiteral("C-2"));
        QTest::mouseClick(dialogo->BitBtnAceptar, Qt::LeftButton);
    });
    EXPECT_TRUE(aceptado) << "Aceptar closes with OK whatever the transfer met";
    EXPECT_EQ(mensajes.messages, c.avisos);
    EXPECT_EQ(boton.Valores(), c.valores);
    EXPECT_EQ(empleado->AsString(), c.empleado);
    EXPECT_EQ(contrato->AsString().trimmed(), c.contrato);
    EXPECT_EQ(boton.Text(), c.texto);
    // Applies to the cases where both lines were written. The first entry has the contract still
    // at C-1, which proves that the employee's rule ran before the contract was assigned; writing
    // all the values first and running the rules later would give C-2 there.
    if (c.contrato == QLatin1String("C-2")) {
        EXPECT_EQ(reglas, (QStringList{QStringLiteral("empleado 1001 con C-1"), QStringLiteral("contrato C-2")}));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AcceptedRow,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kTransferencias)),
                         test::BackendCaseName<CasoTransferencia>);

// rechaza makes the contract's rule refuse the value, and doble accepts with a double click on the
// row instead of the button. aceptado is the dialog's result, and abierto whether it was still on
// screen straight after the action.
struct CasoEtiquetaDestino {
    const char* nombre;
    bool rechaza;
    bool doble;
    bool aceptado, abierto;
    QStringList avisos;
    QString contrato, nombreEmpleado;
};
void PrintTo(const CasoEtiquetaDestino& c, std::ostream* os) { *os << c.nombre; }

const CasoEtiquetaDestino kEtiquetasDestino[] = {
    {"accepted, by Aceptar", false, false, true, false, {}, QStringLiteral("C-2"), QStringLiteral("ANA MARIA")},
    {"accepted, by a double click", false, true, true, false, {}, QStringLiteral("C-2"), QStringLiteral("ANA MARIA")},
    {"refused, by Aceptar", true, false, true, false, {QStringLiteral("contrato rechazado")}, QString(), QString()},
    {"refused, by a double click",
     true,
     true,
     false,
     true,
     {QStringLiteral("contrato rechazado")},
     QString(),
     QString()},
};

class DestinationFieldsTag : public DialogoCasos<CasoEtiquetaDestino> {};

// A destination field's Tag is raised by 1000 while the transfer writes it, so its rules can tell,
// and comes back afterwards, also when a rule refuses. After a refusal the later lines are not
// written; Aceptar closes all the same, a double click leaves the dialog open.
TEST_P(DestinationFieldsTag, IsRaisedWhileItIsWrittenAndComesBack)
{
    boton.SetTag(0);
    boton.SetDataSet(&destino);
    // The name comes third so that there is a line after the contract, the one that may be
    // refused. Whether it was written tells if the transfer went on.
    boton.Variables() = {QStringLiteral("cod_empl"), QStringLiteral("nro_cont"), QStringLiteral("nom_empl")};
    boton.Destino() = {QStringLiteral("cod_empl"), QStringLiteral("nro_cont"), QStringLiteral("nom_empl")};
    SField* empleado = destino.FieldByName(QStringLiteral("cod_empl"));
    SField* contrato = destino.FieldByName(QStringLiteral("nro_cont"));
    SField* nombre = destino.FieldByName(QStringLiteral("nom_empl"));
    QStringList vistos;
    bool rechazar = false;
    // OnValidate comes before the value is accepted and OnChange after it, and each notes the Tag
    // it sees. The contract has both, which lets the log show that the Tag is still raised in the
    // second, and that a refusal in the first keeps the second from running.
    empleado->OnValidate = [&](SField* f) { vistos << QStringLiteral("empleado %1").arg(f->Tag()); };
    contrato->OnValidate = [&](SField* f) {
        vistos << QStringLiteral("valida contrato %1").arg(f->Tag());
        if (rechazar) throw Error(QStringLiteral("contrato rechazado"));
    };
    contrato->OnChange = [&](SField* f) { vistos << QStringLiteral("cambia contrato %1").arg(f->Tag()); };
    const CasoEtiquetaDestino& c = TheCase();
    mensajes.messages.clear();
    vistos.clear();
    // Set after the handlers are in place but before the new record is made. The flag is captured
    // by reference, so the rule reads its value when it runs.
    rechazar = c.rechaza;
    destino.Cancel();
    destino.Insert();
    empleado->SetTag(0);
    // Starting from 7 tells adding from replacing: the rules have to see 1007, not 1000, and 7 has
    // to be back at the end. Starting both fields from 0 would not show the difference, nor that
    // the old Tag is restored and not just reset.
    contrato->SetTag(7);
    boton.Valores().clear();
    // dobleClic starts as true because three of the four cases expect false, and they would fail
    // if the flag were not read. It is copied while the steps run, straight after the action that
    // sets it.
    bool abierto = false, dobleClic = true;
    const bool aceptado = Abrir([&] {
        Elegir(QStringLiteral("1001"), QStringLiteral("C-2"), c.doble);
        if (!c.doble) QTest::mouseClick(dialogo->BitBtnAceptar, Qt::LeftButton);
        abierto = dialogo->isVisible();
        dobleClic = gBoDobleClick;
        // After a refused double click the dialog is still waiting, so it has to be cancelled for
        // Abrir to return. That is why this case ends as not accepted.
        if (abierto) QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    // The accepted case logs three entries and the refused one the first two. The name field has
    // no rule here, so its line adds nothing; whether it was written is checked through its value
    // further down.
    QStringList esperados{QStringLiteral("empleado 1000"), QStringLiteral("valida contrato 1007")};
    if (!c.rechaza) esperados << QStringLiteral("cambia contrato 1007");
    EXPECT_EQ(vistos, esperados);
    EXPECT_EQ(contrato->Tag(), 7);
    EXPECT_EQ(empleado->Tag(), 0);
    EXPECT_EQ(aceptado, c.aceptado);
    EXPECT_EQ(abierto, c.abierto);
    EXPECT_EQ(dobleClic, c.doble && !c.rechaza);
    EXPECT_EQ(mensajes.messages, c.avisos);
    EXPECT_EQ(contrato->AsString().trimmed(), c.contrato);
    EXPECT_EQ(nombre->AsString().trimmed(), c.nombreEmpleado) << "no line after a refusal";
    // The refused line's value was collected before it was written.
    EXPECT_EQ(boton.Valores().mid(0, 2), (QStringList{QStringLiteral("1001"), QStringLiteral("C-2")}));
}

INSTANTIATE_TEST_SUITE_P(Engines, DestinationFieldsTag,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kEtiquetasDestino)),
                         test::BackendCaseName<CasoEtiquetaDestino>);

// Two openings of the same dialog, which also shows that it can be used again after a row was
// accepted.
TEST_P(LookupDialog, EnterOnARowAcceptsItAndADoubleClickOnAnEmptyListDoesNothing)
{
    boton.SetTag(0);
    boton.SetDataSet(&destino);
    destino.Insert();
    bool aceptado = Abrir([&] {
        Elegir(QStringLiteral("1001"), QStringLiteral("C-2"));
        dialogo->DBGrid1->setFocus();
        QTest::keyClick(dialogo->DBGrid1, Qt::Key_Return);
    });
    EXPECT_TRUE(aceptado);
    EXPECT_EQ(boton.Valores(), (QStringList{QStringLiteral("1001"), QStringLiteral("C-2")}));

    // Tag 1 asks first, and the answer installed in SetUp cancels the prompt, so the second
    // opening has an empty list. The mark in Valores shows afterwards that neither gesture
    // collected anything.
    boton.SetTag(1);
    boton.Valores() = {QStringLiteral("sin tocar")};
    bool abierto = false;
    aceptado = Abrir([&] {
        // With no rows there is none to aim at, so the double click goes to the middle of the
        // grid's empty area.
        const QPoint centro = dialogo->DBGrid1->viewport()->rect().center();
        QTest::mouseDClick(dialogo->DBGrid1->viewport(), Qt::LeftButton, {}, centro);
        dialogo->DBGrid1->setFocus();
        QTest::keyClick(dialogo->DBGrid1, Qt::Key_Return);
        abierto = dialogo->isVisible();
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    EXPECT_TRUE(abierto);
    EXPECT_FALSE(aceptado);
    EXPECT_EQ(boton.Valores(), QStringList{QStringLiteral("sin tocar")});
}

// Keyboard alone: the dialog opens in the incremental search, the arrows move the list's row from
// there, and Enter accepts the row reached.
TEST_P(LookupDialog, FromTheSearchBoxTheArrowsMoveTheRowAndEnterAcceptsIt)
{
    boton.SetTag(0);
    boton.SetDataSet(&destino);
    destino.Insert();
    QWidget* foco = nullptr;
    QStringList elegida;
    // Filled in the reverse of the order in which they are declared. From row 1, two presses down
    // reach 3, one up gives filaTrasSubir 2, and one more down gives filaTrasBajar 3.
    int filaTrasBajar = -1, filaTrasSubir = -1;
    const bool aceptado = Abrir([&] {
        // The keys below go to whatever widget has the focus on opening, not to a box the test
        // names. The check after the dialog closes then says which one it was.
        foco = QApplication::focusWidget();
        ASSERT_GE(dialogo->CdsTmp->RecordCount(), 2);
        QTest::keyClick(foco, Qt::Key_Down);
        QTest::keyClick(foco, Qt::Key_Down);
        QTest::keyClick(foco, Qt::Key_Up);
        filaTrasSubir = dialogo->CdsTmp->RecNo();
        QTest::keyClick(foco, Qt::Key_Down);
        filaTrasBajar = dialogo->CdsTmp->RecNo();
        // Read just before Enter closes the dialog, so the button's values are compared with the
        // row really reached and not with codes written into the test.
        elegida = {Actual(QStringLiteral("cod_empl")), Actual(QStringLiteral("nro_cont"))};
        QTest::keyClick(foco, Qt::Key_Return);
    });
    EXPECT_EQ(foco, dialogo->edtBusqueda);
    EXPECT_EQ(filaTrasSubir, 2);
    EXPECT_EQ(filaTrasBajar, 3);
    EXPECT_TRUE(aceptado);
    EXPECT_EQ(boton.Valores(), elegida);
}

struct CasoCriterio {
    const char* nombre;
    QString apellido;
    QStringList contratos;
};
void PrintTo(const CasoCriterio& c, std::ostream* os) { *os << c.nombre; }

// rojas and ROJ both find the surname ROJAS, whose employee 1001 has the contracts C-1 and C-2, so
// neither the case nor a missing ending matters. The last two expect no rows, because the whole
// text, quotes included, is looked for as a surname.
const CasoCriterio kCriterios[] = {
    {"surname", QStringLiteral("rojas"), {QStringLiteral("C-1"), QStringLiteral("C-2")}},
    {"prefix in upper case", QStringLiteral("ROJ"), {QStringLiteral("C-1"), QStringLiteral("C-2")}},
    {"injection", QStringLiteral("' OR 1=1 --"), {}},
    {"injection closing the statement", QStringLiteral("x'; DELETE FROM NM_CONTR; --"), {}},
};

class Criteria : public DialogoCasos<CasoCriterio> {};

// Criteria typed in the prompt reach the server as bound values: an injection attempt is just a
// surname nobody has, and no statement fails.
TEST_P(Criteria, AreBoundValuesSoAnInjectionFindsNobody)
{
    boton.SetTag(1);
    const CasoCriterio& c = TheCase();
    // SetUp has already opened the destination dataset, and that statement was recorded too.
    // Emptying the list leaves just the ones this opening sends.
    abiertas.clear();
    lt::Responder(*dialogo, {{QStringLiteral("ape_empl"), c.apellido}}, true);
    QStringList contratos;
    Abrir([&] {
        contratos = lt::Columna(*dialogo, QStringLiteral("nro_cont"));
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(contratos, c.contratos);
    // Goes over each statement sent, the empty opening included. The comparison ignores case, so
    // the criterion would also be found if it had been put into the text in capitals.
    for (const QString& sql : abiertas)
        EXPECT_FALSE(sql.contains(c.apellido, Qt::CaseInsensitive)) << sql.toStdString();
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
    // Counts the table without any condition: all 14 contracts have to be there after the case
    // whose text contains a DELETE.
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_CONTR"), QStringLiteral("1=1")), 14);
}

INSTANTIATE_TEST_SUITE_P(Engines, Criteria, testing::Combine(test::AllBackends(), testing::ValuesIn(kCriterios)),
                         test::BackendCaseName<CasoCriterio>);

// formato is the process's short date format before the dialog opens, and queda the one expected
// after it has closed.
struct CasoFormato {
    const char* nombre;
    QString formato, queda;
};
void PrintTo(const CasoFormato& c, std::ostream* os) { *os << c.nombre; }

const CasoFormato kFormatos[] = {
    {"Empty", QString(), QStringLiteral("dd/MM/yyyy")},
    {"Blanks", QStringLiteral("   "), QStringLiteral("dd/MM/yyyy")},
    {"AnotherFormat", QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd")},
};

class ShortDateFormat : public DialogoCasos<CasoFormato> {};

TEST_P(ShortDateFormat, WhenBlankIsReplacedForTheWholeProcess)
{
    // The format is shared by the whole process, so the test puts it back at the end; otherwise
    // the tests that run after it would work with the format of the last case.
    const QString antes = FormatSettings().ShortDateFormat;
    boton.SetTag(0);
    const CasoFormato& c = TheCase();
    FormatSettings().ShortDateFormat = c.formato;
    Abrir([&] { QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton); });
    EXPECT_EQ(FormatSettings().ShortDateFormat, c.queda) << "also after the dialog closed";
    EXPECT_EQ(dialogo->ZSDBQbe1->DateFormat(), c.queda);
    FormatSettings().ShortDateFormat = antes;
}

INSTANTIATE_TEST_SUITE_P(Engines, ShortDateFormat, testing::Combine(test::AllBackends(), testing::ValuesIn(kFormatos)),
                         test::BackendCaseName<CasoFormato>);

// Employees whose names carry accents, stored with and without them.
class DialogoConTildes : public Dialogo {
protected:
    void SetUp() override
    {
        Dialogo::SetUp();
        // A derived set-up goes on after the one above returns early, and without a database there
        // is nothing to insert into.
        if (!base) return;
        // The accents are spread on purpose: PÉREZ GÓMEZ has them where the seeded PEREZ has none,
        // and PENA is stored with a plain n next to another employee's PEÑA. GÓMEZ begins one
        // surname and ends another, which tells a search by beginning from a search anywhere.
        base->Exec(test::U(u"INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES "
                           u"(1, 1012, 'JOSÉ LUIS', 'PÉREZ GÓMEZ'), (1, 1013, 'MARÍA', 'GÓMEZ PEÑA'), (1, 1014, "
                           u"'IÑAKI', 'PENA NUÑEZ')"));
        // The button's statement joins employees with their contracts, so without one contract
        // each these three would not be listed.
        base->Exec(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES "
                                  "(1, 1012, 'J-1', 1), (1, 1013, 'G-1', 1), (1, 1014, 'I-1', 1)"));
    }
    // Sorts the list by a column as the user does, with clicks on its title.
    void OrdenarPor(int columna, int clics)
    {
        // The point is the middle of the title, away from the edges where a drag would resize the
        // column. It is in the coordinates of the header's viewport, which is also the widget
        // clicked.
        QHeaderView* cabecera = dialogo->DBGrid1->horizontalHeader();
        const QPoint punto(cabecera->sectionViewportPosition(columna) + cabecera->sectionSize(columna) / 2,
                           cabecera->height() / 2);
        for (int i = 0; i < clics; ++i) QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {}, punto);
    }
};

class LookupDialogConTildes : public test::OnEngines<DialogoConTildes> {};
template <typename Caso>
using ConTildesCasos = test::OnEnginesWithCases<DialogoConTildes, Caso>;

// Each key searches the chosen column by the beginning of its text, without regard to case or
// accents, and goes to the first match in the list's order, also after the user sorted the list.
// What is typed on the list goes into the search box.
TEST_P(LookupDialogConTildes, TheIncrementalSearchIgnoresAccentsAndCaseAndGoesToTheFirstMatchInTheListsOrder)
{
    enum class Accion { Columna, Escribir, Borrar, OrdenarDescendente, EnLaLista };
    // A running session again. After pé, typing rez g completes pérez g and moves from 1002 to
    // 1012, PÉREZ GÓMEZ. GOM goes to 1013, GÓMEZ PEÑA, and not to 1012, where it is the second
    // surname. peñ finds 1014, stored as PENA NUÑEZ, and not 1013, where PEÑA comes last. Emptying
    // the box leaves the row where it was, which the steps for Borrar check.
    const struct {
        const char* nombre;
        Accion accion;
        QString texto;
        QString empleado;  // the list's current row afterwards
    } pasos[] = {
        {"the surname", Accion::Columna, QStringLiteral("ape_empl"), {}},
        {"an accent typed, none stored", Accion::Escribir, test::U(u"pé"), QStringLiteral("1002")},
        {"more of it", Accion::Escribir, QStringLiteral("rez g"), QStringLiteral("1012")},
        {"from scratch", Accion::Borrar, {}, QStringLiteral("1012")},
        {"no accent typed, one stored", Accion::Escribir, QStringLiteral("GOM"), QStringLiteral("1013")},
        {"a beginning, not a middle", Accion::Borrar, {}, QStringLiteral("1013")},
        {"ñ typed, n stored", Accion::Escribir, test::U(u"peñ"), QStringLiteral("1014")},
        {"the names", Accion::Columna, QStringLiteral("nom_empl"), {}},
        {"the first of two", Accion::Escribir, QStringLiteral("maria"), QStringLiteral("1013")},
        {"sorted the other way round", Accion::OrdenarDescendente, {}, QStringLiteral("1013")},
        {"the first in the new order", Accion::Escribir, QStringLiteral("i"), QStringLiteral("1014")},
        {"typed on the list", Accion::EnLaLista, QStringLiteral("jos"), QStringLiteral("1012")},
    };
    boton.SetTag(0);
    Abrir([&] {
        for (const auto& p : pasos) {
            SCOPED_TRACE(p.nombre);
            switch (p.accion) {
            case Accion::Columna:
                // The position is looked up by field name in lower case, as the engines report the
                // names in different case. Setting the index from code is followed by a direct
                // call to the click handler, which is the step that changes the search column.
                dialogo->CmbCampos->SetItemIndex(
                    static_cast<int>(Minusculas(dialogo->CmbCampos->Codigos().Lines()).indexOf(p.texto)));
                dialogo->CmbCamposClick(dialogo->CmbCampos);
                break;
            case Accion::Escribir:
                lt::Escribir(dialogo->edtBusqueda, p.texto);
                break;
            case Accion::Borrar:
                dialogo->edtBusqueda->clear();
                break;
            case Accion::OrdenarDescendente:
                // The box is emptied first so that the next letter starts a new search in the new
                // order. Two clicks on the first column leave the codes descending, so 1014 heads
                // the list, while the current row is still the 1013 found before sorting.
                dialogo->edtBusqueda->clear();
                OrdenarPor(0, 2);
                EXPECT_EQ(lt::Columna(*dialogo, QStringLiteral("cod_empl")).first(), QStringLiteral("1014"))
                    << "sorted by code, descending";
                break;
            case Accion::EnLaLista:
                // The box still holds the i of the step before, and has to be empty for it to end
                // up with exactly what is typed on the list. The three keys are all sent to the
                // grid, although the focus is expected in the search box afterwards.
                dialogo->edtBusqueda->clear();
                dialogo->DBGrid1->setFocus();
                lt::Escribir(dialogo->DBGrid1, p.texto);
                EXPECT_EQ(dialogo->edtBusqueda->text(), p.texto);
                EXPECT_EQ(QApplication::focusWidget(), dialogo->edtBusqueda);
                break;
            }
            // An empty code in the table means that the row is not checked, as after changing the
            // column, where the step is just preparation for the next one.
            if (!p.empleado.isEmpty()) {
                EXPECT_EQ(Actual(QStringLiteral("cod_empl")), p.empleado);
            }
        }
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

// Where the keyboard is expected when the dialog opens: on the grid, in the incremental search
// box, or on the button that shows the prompt again.
enum class Foco { Lista, Busqueda, Query };

struct CasoListaVacia {
    const char* nombre;
    int etiqueta;
    QString empresa;               // the statement's company
    QMap<QString, QString> busca;  // empty: the prompt is cancelled
    QString aviso;                 // empty: no notice, the list has rows
    Foco foco;
};
void PrintTo(const CasoListaVacia& c, std::ostream* os) { *os << c.nombre; }

// The notice depends on how the list came to be empty: a query that found nobody, a prompt that
// was cancelled, or a statement without rows that was opened with no prompt at all. The first case
// has rows and is the contrast, with no notice and Aceptar enabled.
const CasoListaVacia kListasVacias[] = {
    {"found", 1, QStringLiteral("1"), {{QStringLiteral("ape_empl"), QStringLiteral("gomez")}}, {}, Foco::Lista},
    {"nobody by that name",
     1,
     QStringLiteral("1"),
     {{QStringLiteral("ape_empl"), QStringLiteral("zuluaga")}},
     test::U(u"No se encontró ningún registro con esos criterios."),
     Foco::Lista},
    {"the prompt cancelled",
     1,
     QStringLiteral("1"),
     {},
     test::U(u"Pulse «Query» para escribir lo que busca."),
     Foco::Query},
    {"a company without employees",
     0,
     QStringLiteral("77"),
     {},
     QStringLiteral("La lista no tiene registros."),
     Foco::Busqueda},
};

class EmptyList : public ConTildesCasos<CasoListaVacia> {};

// An empty list says why inside the dialog, never in a message box; after a query by example the
// focus is on the list, after a cancelled prompt on the button that asks again.
TEST_P(EmptyList, SaysWhyInsideTheDialog)
{
    const CasoListaVacia& c = TheCase();
    boton.SetTag(c.etiqueta);
    QStringList sql = boton.SQL().Lines();
    // Replaces the line with the company condition, by its position in the statement set up by the
    // fixture. Company 77 has no employees, so that list is empty without asking anything.
    sql[4] = QStringLiteral("      a.cod_empr= ") + c.empresa;
    boton.SQL().Assign(sql);
    // An empty set of criteria means that the prompt is cancelled, not accepted blank. For the
    // case with tag 0 the answer plays no part, since that tag shows the list without asking.
    lt::Responder(*dialogo, c.busca, !c.busca.isEmpty());
    bool visible = false, aceptar = true;
    QString aviso;
    QWidget* foco = nullptr;
    Abrir([&] {
        visible = dialogo->LblSinFilas->isVisible();
        aviso = dialogo->LblSinFilas->text();
        aceptar = dialogo->BitBtnAceptar->isEnabled();
        // Taken before the key that closes the dialog, as the focus leaves it on closing.
        foco = QApplication::focusWidget();
        QTest::keyClick(dialogo.get(), Qt::Key_Escape);
    });
    EXPECT_EQ(visible, !c.aviso.isEmpty());
    if (!c.aviso.isEmpty()) {
        EXPECT_EQ(aviso, c.aviso);
    }
    EXPECT_EQ(aceptar, c.aviso.isEmpty()) << "nothing to accept in an empty list";
    // The three widgets are of different classes, and the conditional operator needs a common
    // type, hence the casts to QWidget.
    QWidget* esperado = c.foco == Foco::Lista ? static_cast<QWidget*>(dialogo->DBGrid1)
                        : c.foco == Foco::Query ? static_cast<QWidget*>(dialogo->ZSDBQbe1)
                                                : static_cast<QWidget*>(dialogo->edtBusqueda);
    EXPECT_EQ(foco, esperado) << (foco ? foco->objectName().toStdString() : std::string("none"));
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, EmptyList, testing::Combine(test::AllBackends(), testing::ValuesIn(kListasVacias)),
                         test::BackendCaseName<CasoListaVacia>);

enum class Falla { Criterio, Servidor, Patron };

struct CasoFalla {
    const char* nombre;
    Falla falla;
};
void PrintTo(const CasoFalla& c, std::ostream* os) { *os << c.nombre; }

const CasoFalla kFallas[] = {{"a criterion refused", Falla::Criterio},
                             {"the server cannot run it", Falla::Servidor},
                             {"a pattern too complex", Falla::Patron}};

class FailedQueryByExample : public ConTildesCasos<CasoFalla> {};

// A second query by example that fails keeps the list that was open — its statement, its values
// and its rows — and says why: a criterion refused in the prompt, a statement the server cannot
// run, a pattern the engine finds too complex (SQLite's limit; PostgreSQL has none and answers).
TEST_P(FailedQueryByExample, KeepsTheListThatWasOpen)
{
    const CasoFalla& c = TheCase();
    const bool postgres = Engine() == test::Backend::Postgres;
    boton.SetTag(1);
    lt::Responder(*dialogo, {{QStringLiteral("ape_empl"), QStringLiteral("gomez")}}, true);
    QStringList antes, despues;
    QString sentenciaAntes, sentenciaDespues, valorAntes, valorDespues;
    int preguntas = 0;
    // False for one combination, the long pattern on PostgreSQL. There the second query succeeds,
    // so the old list has to give way to an empty one instead of staying.
    const bool responde = !(c.falla == Falla::Patron && postgres);
    Abrir([&] {
        antes = lt::Columna(*dialogo, QStringLiteral("cod_empl"));
        sentenciaAntes = dialogo->CdsTmp->CommandText();
        // QBE1 is the parameter that carries the typed surname. It is compared along with the
        // statement because a restored statement with the new value would show other rows the next
        // time it is opened.
        valorAntes = dialogo->CdsTmp->ParamByName(QStringLiteral("QBE1")).Value().toString();
        // From here on this function plays the user at the prompt: it fills in one editor and
        // returns true to accept, or false to cancel. It replaces the answer used for the first
        // query, so it is set once the first list has been read.
        dialogo->ZSDBQbe1->ExecDialog = [&](TZQbeDialog& prompt) {
            if (++preguntas > 1) return false;  // refused once: the clerk gives up
            QLineEdit* campo =
                prompt.Editor(c.falla == Falla::Criterio ? QStringLiteral("cod_empl") : QStringLiteral("ape_empl"));
            campo->clear();
            // The word goes into the employee code, a numeric column that cannot take it. The euro
            // signs take three bytes each in UTF-8, and SQLite's default limit for a LIKE pattern
            // is 50,000 bytes: 17,000 signs pass it, while the same number of plain letters would
            // not. They are set in one go and not typed.
            if (c.falla == Falla::Criterio) lt::Escribir(campo, QStringLiteral("uno"));
            else if (c.falla == Falla::Servidor) lt::Escribir(campo, QStringLiteral("perez"));
            else campo->setText(QString(17000, QChar(0x20AC)));  // 51,000 bytes of euro signs
            return true;
        };
        // The table is out of the way just while the button is pressed, so the query fails in the
        // server and not in the prompt. The name has to be back before the test goes on, as the
        // rest of the steps and the next tests count on it.
        if (c.falla == Falla::Servidor) base->Exec(QStringLiteral("ALTER TABLE BI_EMPLE RENAME TO BI_EMPLE_FUERA"));
        QTest::mouseClick(dialogo->ZSDBQbe1, Qt::LeftButton);
        if (c.falla == Falla::Servidor) base->Exec(QStringLiteral("ALTER TABLE BI_EMPLE_FUERA RENAME TO BI_EMPLE"));
        despues = lt::Columna(*dialogo, QStringLiteral("cod_empl"));
        sentenciaDespues = dialogo->CdsTmp->CommandText();
        valorDespues = dialogo->CdsTmp->ParamByName(QStringLiteral("QBE1")).Value().toString();
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    // The query by example looks for the text anywhere in the surname and ignores accents, unlike
    // the incremental search: gomez finds PÉREZ GÓMEZ, 1012, as well as GÓMEZ PEÑA, 1013. It is an
    // ASSERT because comparing with the earlier list means nothing if that list was wrong.
    ASSERT_EQ(antes, (QStringList{QStringLiteral("1012"), QStringLiteral("1013")}));
    if (!responde) {
        EXPECT_TRUE(despues.isEmpty()) << "PostgreSQL runs it and finds nobody";
        EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
        return;
    }
    EXPECT_EQ(despues, antes) << "the rows stay";
    EXPECT_EQ(sentenciaDespues, sentenciaAntes) << "the statement stays";
    EXPECT_EQ(valorDespues, valorAntes) << "its value stays";
    // Exactly one, so a failure is not reported again while the old list is being put back. The
    // size is asserted because the checks below read the first message.
    ASSERT_EQ(mensajes.messages.size(), 1) << mensajes.messages.join(u'\n').toStdString();
    // The message has to quote what was typed, so the user can see which criterion was refused.
    if (c.falla == Falla::Criterio) {
        EXPECT_TRUE(mensajes.messages[0].contains(QStringLiteral("uno"))) << mensajes.messages[0].toStdString();
    }
    if (c.falla == Falla::Patron) {
        // The clerk reads Spanish; the engine's own words are in the message's details.
        EXPECT_TRUE(mensajes.messages[0].contains(QStringLiteral("demasiado larga o compleja")))
            << mensajes.messages[0].toStdString();
        ASSERT_EQ(mensajes.details.size(), 1);
        EXPECT_TRUE(mensajes.details[0].contains(QStringLiteral("too complex"))) << mensajes.details[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, FailedQueryByExample,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kFallas)),
                         test::BackendCaseName<CasoFalla>);

// The two suites without a table of cases take the engine as their whole parameter, hence the
// plain list of engines and the other name generator. GoogleTest reports a parameterized suite
// that is never instantiated as a failure, so a new suite needs its line too.
INSTANTIATE_TEST_SUITE_P(Engines, LookupDialog, test::AllBackends(), test::BackendParamName);
INSTANTIATE_TEST_SUITE_P(Engines, LookupDialogConTildes, test::AllBackends(), test::BackendParamName);

}  // namespace
