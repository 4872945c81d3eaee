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
#include "TZsCmbCodigo.h"
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

const QString kTitulos = QStringLiteral("[Error en TITULOS][Falta definicion de titulos]");

// Column names come in the case each engine reports them.
QStringList Minusculas(const QStringList& textos)
{
    QStringList out;
    for (const QString& t : textos) out << t.toLower();
    return out;
}

class Dialogo : public testing::Test {
protected:
    virtual test::Backend Engine() const = 0;
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Engine());
        base = std::make_unique<zt::BaseAnticipos>(Engine());
        Application().SetTag(1);
        gStCodiUsua = base->user.code;
        servidor = base->NuevoServidor();
        servidor->AntesDeAbrir = [this](const QString& sql) { abiertas << sql; };
        conexion.SetAppServer(servidor);
        dialogo = std::make_unique<TCaptura>();
        // A prompt nobody answers is cancelled, never waited for.
        lt::Responder(*dialogo, {}, false);

        boton.SetRemoteServer(&conexion);
        boton.SQL().Assign({QStringLiteral("select a.cod_empl,a.nom_empl,a.ape_empl,b.nro_cont"),
                            QStringLiteral("from bi_emple a,nm_contr b"),
                            QStringLiteral("where a.cod_empr=b.cod_empr and"),
                            QStringLiteral("      a.cod_empl=b.cod_empl and"),
                            QStringLiteral("      a.cod_empr= 1"),
                            QStringLiteral("order by a.cod_empl, b.nro_cont")});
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
        destino.SetCommandText(QStringLiteral("SELECT b.COD_EMPL, b.NRO_CONT, a.NOM_EMPL FROM NM_CONTR b, BI_EMPLE a "
                                              "WHERE a.COD_EMPR = b.COD_EMPR AND a.COD_EMPL = b.COD_EMPL "
                                              "AND b.COD_EMPR = 1 AND b.COD_EMPL = 1002"));
        destino.Open();
    }
    void TearDown() override
    {
        if (destino.Active()) destino.Cancel();
        dialogo.reset();
        servidor.reset();
        base.reset();
    }

    // Opens the dialog for the button with the user's steps inside; the dialog's result.
    bool Abrir(const std::function<void()>& usuario)
    {
        bool aceptado = false;
        EXPECT_TRUE(lt::DentroDelDialogo(*dialogo, usuario, [&] { aceptado = dialogo->AbrirCaptura(&boton); }))
            << "the dialog opened";
        return aceptado;
    }
    QString Actual(const QString& columna) { return dialogo->CdsTmp->FieldByName(columna)->AsString().trimmed(); }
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
    void Escribir(QWidget* w, const QString& texto) { QTest::keyClicks(w, texto); }

    RecordingMessageService mensajes;
    std::unique_ptr<zt::BaseAnticipos> base;
    std::shared_ptr<zt::ServidorPrueba> servidor;
    SDCOMConnection conexion;
    std::unique_ptr<TCaptura> dialogo;
    TZPField boton{nullptr, QStringLiteral("ZPFPrueba")};
    SClientDataSet destino;
    QStringList abiertas;
};

class LookupDialog : public test::OnEngines<Dialogo> {};
template <typename Caso>
using DialogoCasos = test::OnEnginesWithCases<Dialogo, Caso>;

struct CasoWhere {
    const char* nombre;
    QStringList sql;
    int etiqueta;
    QString condicion;
    QStringList tras10;  // prototypes listed after the query for code 10
};
void PrintTo(const CasoWhere& c, std::ostream* os) { *os << c.nombre; }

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
    boton.Titulos().clear();
    const CasoWhere& c = TheCase();
    boton.SQL().Assign(c.sql);
    lt::Pregunta vista;
    lt::Responder(*dialogo, {}, false, &vista);
    QStringList listados;
    bool aceptarAlAbrir = true, aceptarConFilas = false;
    Abrir([&] {
        aceptarAlAbrir = dialogo->BitBtnAceptar->isEnabled();
        lt::Responder(*dialogo, {{QStringLiteral("cod_prot"), QStringLiteral("10")}}, true);
        QTest::mouseClick(dialogo->ZSDBQbe1, Qt::LeftButton);
        listados = lt::Columna(*dialogo, QStringLiteral("cod_prot"));
        aceptarConFilas = dialogo->BitBtnAceptar->isEnabled();
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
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

INSTANTIATE_TEST_SUITE_P(Engines, WhereScan, testing::Combine(test::AllBackends(), testing::ValuesIn(kWheres)),
                         test::BackendCaseName<CasoWhere>);

struct CasoEtiqueta {
    const char* nombre;
    int etiqueta;
    int preguntas;
    int filas;
};
void PrintTo(const CasoEtiqueta& c, std::ostream* os) { *os << c.nombre; }

const CasoEtiqueta kEtiquetas[] = {{"TagZero", 0, 0, 11}, {"TagOne", 1, 1, 0}, {"TagFive", 5, 1, 0}};

class QueryTag : public DialogoCasos<CasoEtiqueta> {};

TEST_P(QueryTag, ZeroShowsTheFullListAtOnceAndAnyOtherAsksFirst)
{
    const CasoEtiqueta& c = TheCase();
    boton.SetTag(c.etiqueta);
    lt::Pregunta vista;
    lt::Responder(*dialogo, {}, false, &vista);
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

enum class Titulos { UnoPorColumna, Ninguno, FaltaUno };

struct CasoTitulos {
    const char* nombre;
    Titulos titulos;
};
void PrintTo(const CasoTitulos& c, std::ostream* os) { *os << c.nombre; }

const CasoTitulos kTitulosCasos[] = {{"one per column", Titulos::UnoPorColumna}, {"none", Titulos::Ninguno}, {"one missing", Titulos::FaltaUno}};

class LookupTitles : public DialogoCasos<CasoTitulos> {};

// Titles label the grid's columns and the combo's entries, whose codes are the field names; a
// count that does not match the columns is told at each opening and the labels stay the names.
TEST_P(LookupTitles, LabelTheColumnsAndTheComboOrTheMessageTellsTheyDoNotMatch)
{
    const QStringList nombres{QStringLiteral("cod_empl"), QStringLiteral("nom_empl"), QStringLiteral("ape_empl"),
                              QStringLiteral("nro_cont")};
    const QStringList cuatro = boton.Titulos();
    QStringList titulos, etiquetasEsperadas, comboEsperado, avisos;
    switch (TheCase().titulos) {
    case Titulos::UnoPorColumna: titulos = etiquetasEsperadas = comboEsperado = cuatro; break;
    case Titulos::Ninguno: etiquetasEsperadas = comboEsperado = nombres; break;
    case Titulos::FaltaUno:
        titulos = cuatro.mid(0, 3);
        etiquetasEsperadas = nombres;
        comboEsperado = cuatro.mid(0, 3) + nombres.mid(3);
        avisos = QStringList{kTitulos, kTitulos};
        break;
    }
    boton.SetTag(0);
    mensajes.messages.clear();
    boton.Titulos() = titulos;
    QStringList etiquetas, cabeceras, combo, codigos;
    Abrir([&] {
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
        centro = QRectF(dialogo->frameGeometry()).center();
        logo = !dialogo->ImgZentra->pixmap().isNull();
        EXPECT_FALSE(dialogo->ZSDBQbe1->Flat());
        EXPECT_TRUE(dialogo->DBGrid1->isEnabled());
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(titulo, QStringLiteral(" Lista de Funcionarios"));
    const auto m = QRegularExpression(QStringLiteral("^Versión (\\d\\d)\\.0 (\\d{4})$")).match(version);
    ASSERT_TRUE(m.hasMatch()) << version.toStdString();
    EXPECT_EQ(m.captured(2).toInt(), QDate::currentDate().year());
    EXPECT_EQ(m.captured(1), m.captured(2).right(2));
    EXPECT_TRUE(logo);
    const QPointF pantalla = QRectF(QGuiApplication::primaryScreen()->availableGeometry()).center();
    EXPECT_LE((centro - pantalla).manhattanLength(), 1.0) << centro.x() << "," << centro.y() << " vs " << pantalla.x() << "," << pantalla.y();
}

// The search column is the combo's; each typed key searches by prefix without regard to case, a
// key the column's type cannot take is dropped without a word, and the search by value goes
// through the same box.
TEST_P(LookupDialog, IncrementalSearchLocatesByPrefixAndDropsWhatTheColumnCannotTake)
{
    enum class Accion { Escribir, BuscarValor, Abajo, Arriba };
    const struct {
        const char* nombre;
        Accion accion;
        QString texto;
        QString busqueda;  // edtBusqueda afterwards
        QString valor;     // edtValor afterwards
        QString empleado;  // the list's current row
    } pasos[] = {
        {"code prefix of no code", Accion::Escribir, QStringLiteral("100"), QStringLiteral("100"), {}, QStringLiteral("1001")},
        {"a letter in a number", Accion::Escribir, QStringLiteral("a"), QStringLiteral("100"), {}, QStringLiteral("1001")},
        {"the whole code", Accion::Escribir, QStringLiteral("5"), QStringLiteral("1005"), {}, QStringLiteral("1005")},
        {"by value", Accion::BuscarValor, QStringLiteral("1009"), QStringLiteral("1009"), QStringLiteral("1009"), QStringLiteral("1009")},
        {"by value, not a number", Accion::BuscarValor, QStringLiteral("x9"), QStringLiteral("1009"), {}, QStringLiteral("1009")},
        {"to the surname", Accion::Abajo, {}, {}, {}, QStringLiteral("1009")},
        {"surname prefix", Accion::Escribir, QStringLiteral("pe"), QStringLiteral("pe"), {}, QStringLiteral("1002")},
        {"longer prefix", Accion::Escribir, QStringLiteral("s"), QStringLiteral("pes"), {}, QStringLiteral("1007")},
        {"no surname matches", Accion::Escribir, QStringLiteral("zz"), QStringLiteral("peszz"), {}, QStringLiteral("1007")},
        {"to the name", Accion::Arriba, {}, {}, {}, QStringLiteral("1007")},
        {"name in lower case", Accion::Escribir, QStringLiteral("ana"), QStringLiteral("ana"), {}, QStringLiteral("1001")},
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
                dialogo->edtValor->clear();
                Escribir(dialogo->edtValor, p.texto);
                QTest::mouseClick(dialogo->SpeedButton1, Qt::LeftButton);
                break;
            case Accion::Abajo:
            case Accion::Arriba:
                Escribir(dialogo->edtValor, QStringLiteral("1"));
                dialogo->CmbCampos->setFocus();
                QTest::keyClick(dialogo->CmbCampos, p.accion == Accion::Abajo ? Qt::Key_Down : Qt::Key_Up);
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
    destino.Insert();
    const CasoCancelar& c = TheCase();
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

enum class Destino { Insertando, Editando, Consultando, Ninguno };
const QString kLookUp = QStringLiteral(" Error de parametrización de componente [ZPFPrueba] campo LookUpField [nombre] "
                                       "no encontrado en query de consulta ");

struct CasoTransferencia {
    const char* nombre;
    QStringList variables, destinos;
    QString lookUpField;
    Destino destino;
    QStringList avisos, valores;
    QString empleado, contrato, texto;
};
void PrintTo(const CasoTransferencia& c, std::ostream* os) { *os << c.nombre; }

const CasoTransferencia kTransferencias[] = {
    {"two lines", {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")}, {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     QStringLiteral("nom_empl"), Destino::Insertando, {}, {QStringLiteral("1001"), QStringLiteral("C-2")},
     QStringLiteral("1001"), QStringLiteral("C-2"), QStringLiteral("ANA MARIA")},
    {"padded names in any case", {QStringLiteral("  Cod_Empl "), QStringLiteral("NRO_cont   ")},
     {QStringLiteral(" COD_empl"), QStringLiteral("  Nro_Cont ")}, QStringLiteral(" nom_empl "), Destino::Editando, {},
     {QStringLiteral("1001"), QStringLiteral("C-2")}, QStringLiteral("1001"), QStringLiteral("C-2"), QStringLiteral("ANA MARIA")},
    {"a blank variable line", {QStringLiteral("cod_empl"), QStringLiteral("   "), QStringLiteral("nro_cont")},
     {QStringLiteral("cod_empl"), QStringLiteral("nom_empl"), QStringLiteral("nro_cont")}, QStringLiteral("nom_empl"),
     Destino::Insertando, {QStringLiteral("[Error en VARIABLES][Linea (2) vacia ]")}, {QStringLiteral("1001")},
     QStringLiteral("1001"), QStringLiteral("C-1"), QStringLiteral("ANA MARIA")},
    {"a variable the list lacks", {QStringLiteral("cod_empl"), QStringLiteral("nro_contrato")},
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")}, QStringLiteral("nom_empl"), Destino::Insertando,
     {QStringLiteral("[Error en VARIABLES][no existe variable <NRO_CONTRATO> en Query ]")}, {QStringLiteral("1001")},
     QStringLiteral("1001"), QStringLiteral("C-1"), QStringLiteral("ANA MARIA")},
    {"a blank destination line", {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")}, {QStringLiteral("cod_empl"), QStringLiteral(" ")},
     QStringLiteral("nom_empl"), Destino::Insertando, {QStringLiteral("[Error en DESTINO][Linea (2) vacia ]")},
     {QStringLiteral("1001"), QStringLiteral("C-2")}, QStringLiteral("1001"), QStringLiteral("C-1"), QStringLiteral("ANA MARIA")},
    {"a description the list lacks", {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")}, QStringLiteral("nombre"), Destino::Insertando, {kLookUp, kLookUp},
     {QStringLiteral("1001"), QStringLiteral("C-2")}, QStringLiteral("1001"), QStringLiteral("C-2"), QStringLiteral("ANTES")},
    {"no description", {QStringLiteral("cod_empl")}, {QStringLiteral("cod_empl")}, QString(), Destino::Insertando, {},
     {QStringLiteral("1001")}, QStringLiteral("1001"), QStringLiteral("C-1"), QString()},
    {"a record not being edited", {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")},
     {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")}, QStringLiteral("nom_empl"), Destino::Consultando, {},
     {QStringLiteral("1001"), QStringLiteral("C-2")}, QStringLiteral("1002"), QStringLiteral("K-1"), QStringLiteral("ANTES")},
    {"no destination", {QStringLiteral("cod_empl"), QStringLiteral("nro_cont")}, {}, QStringLiteral("nom_empl"), Destino::Ninguno, {},
     {QStringLiteral("1001"), QStringLiteral("C-2")}, QStringLiteral("1002"), QStringLiteral("K-1"), QStringLiteral("ANTES")},
    {"no destination, a column the list lacks", {QStringLiteral("cod_empl"), QStringLiteral("nro_contrato")}, {},
     QStringLiteral("nom_empl"), Destino::Ninguno, {QStringLiteral("CdsTmp: Campo 'NRO_CONTRATO' no encontrado.")},
     {QStringLiteral("1001")}, QStringLiteral("1002"), QStringLiteral("K-1"), QStringLiteral("ANTES")},
};

class AcceptedRow : public DialogoCasos<CasoTransferencia> {};

// What an accepted row leaves, by the button's lines and the destination's state. Row 1001/C-2
// (ANA MARIA ROJAS) is chosen; the destination stands on 1002/K-1 (LUIS) unless it inserts.
TEST_P(AcceptedRow, IsCollectedAndWrittenLineByLine)
{
    boton.SetTag(0);
    SField* empleado = destino.FieldByName(QStringLiteral("cod_empl"));
    SField* contrato = destino.FieldByName(QStringLiteral("nro_cont"));
    // Each assignment's rules run before the next line is read.
    QStringList reglas;
    empleado->OnChange = [&](SField* f) { reglas << QStringLiteral("empleado ") + f->AsString() + QStringLiteral(" con ") + contrato->AsString(); };
    contrato->OnChange = [&](SField* f) { reglas << QStringLiteral("contrato ") + f->AsString(); };
    const CasoTransferencia& c = TheCase();
    mensajes.messages.clear();
    reglas.clear();
    destino.Cancel();
    if (c.destino == Destino::Insertando) destino.Insert();
    if (c.destino == Destino::Editando) {
        destino.Edit();
        empleado->Clear();
        contrato->SetAsString(QStringLiteral("C-1"));
        reglas.clear();
    }
    if (c.destino == Destino::Insertando) contrato->SetAsString(QStringLiteral("C-1"));
    reglas.clear();
    boton.SetDataSet(c.destino == Destino::Ninguno ? nullptr : &destino);
    boton.Variables() = c.variables;
    boton.Destino() = c.destinos;
    boton.SetLookUpField(c.lookUpField);
    boton.SetText(QStringLiteral("ANTES"));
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
    if (c.contrato == QLatin1String("C-2")) {
        EXPECT_EQ(reglas, (QStringList{QStringLiteral("empleado 1001 con C-1"), QStringLiteral("contrato C-2")}));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AcceptedRow, testing::Combine(test::AllBackends(), testing::ValuesIn(kTransferencias)),
                         test::BackendCaseName<CasoTransferencia>);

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
    {"refused, by a double click", true, true, false, true, {QStringLiteral("contrato rechazado")}, QString(), QString()},
};

class DestinationFieldsTag : public DialogoCasos<CasoEtiquetaDestino> {};

// A destination field's Tag is raised by 1000 while the transfer writes it, so its rules can tell,
// and comes back afterwards, also when a rule refuses. After a refusal the later lines are not
// written; Aceptar closes all the same, a double click leaves the dialog open.
TEST_P(DestinationFieldsTag, IsRaisedWhileItIsWrittenAndComesBack)
{
    boton.SetTag(0);
    boton.SetDataSet(&destino);
    boton.Variables() = {QStringLiteral("cod_empl"), QStringLiteral("nro_cont"), QStringLiteral("nom_empl")};
    boton.Destino() = {QStringLiteral("cod_empl"), QStringLiteral("nro_cont"), QStringLiteral("nom_empl")};
    SField* empleado = destino.FieldByName(QStringLiteral("cod_empl"));
    SField* contrato = destino.FieldByName(QStringLiteral("nro_cont"));
    SField* nombre = destino.FieldByName(QStringLiteral("nom_empl"));
    QStringList vistos;
    bool rechazar = false;
    empleado->OnValidate = [&](SField* f) { vistos << QStringLiteral("empleado %1").arg(f->Tag()); };
    contrato->OnValidate = [&](SField* f) {
        vistos << QStringLiteral("valida contrato %1").arg(f->Tag());
        if (rechazar) throw Error(QStringLiteral("contrato rechazado"));
    };
    contrato->OnChange = [&](SField* f) { vistos << QStringLiteral("cambia contrato %1").arg(f->Tag()); };
    const CasoEtiquetaDestino& c = TheCase();
    mensajes.messages.clear();
    vistos.clear();
    rechazar = c.rechaza;
    destino.Cancel();
    destino.Insert();
    empleado->SetTag(0);
    contrato->SetTag(7);
    boton.Valores().clear();
    bool abierto = false, dobleClic = true;
    const bool aceptado = Abrir([&] {
        Elegir(QStringLiteral("1001"), QStringLiteral("C-2"), c.doble);
        if (!c.doble) QTest::mouseClick(dialogo->BitBtnAceptar, Qt::LeftButton);
        abierto = dialogo->isVisible();
        dobleClic = gBoDobleClick;
        if (abierto) QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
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

INSTANTIATE_TEST_SUITE_P(Engines, DestinationFieldsTag, testing::Combine(test::AllBackends(), testing::ValuesIn(kEtiquetasDestino)),
                         test::BackendCaseName<CasoEtiquetaDestino>);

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

    boton.SetTag(1);
    boton.Valores() = {QStringLiteral("sin tocar")};
    bool abierto = false;
    aceptado = Abrir([&] {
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
    int filaTrasBajar = -1, filaTrasSubir = -1;
    const bool aceptado = Abrir([&] {
        foco = QApplication::focusWidget();
        ASSERT_GE(dialogo->CdsTmp->RecordCount(), 2);
        QTest::keyClick(foco, Qt::Key_Down);
        QTest::keyClick(foco, Qt::Key_Down);
        QTest::keyClick(foco, Qt::Key_Up);
        filaTrasSubir = dialogo->CdsTmp->RecNo();
        QTest::keyClick(foco, Qt::Key_Down);
        filaTrasBajar = dialogo->CdsTmp->RecNo();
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
    abiertas.clear();
    lt::Responder(*dialogo, {{QStringLiteral("ape_empl"), c.apellido}}, true);
    QStringList contratos;
    Abrir([&] {
        contratos = lt::Columna(*dialogo, QStringLiteral("nro_cont"));
        QTest::mouseClick(dialogo->BitBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(contratos, c.contratos);
    for (const QString& sql : abiertas) EXPECT_FALSE(sql.contains(c.apellido, Qt::CaseInsensitive)) << sql.toStdString();
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_CONTR"), QStringLiteral("1=1")), 14);
}

INSTANTIATE_TEST_SUITE_P(Engines, Criteria, testing::Combine(test::AllBackends(), testing::ValuesIn(kCriterios)),
                         test::BackendCaseName<CasoCriterio>);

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

INSTANTIATE_TEST_SUITE_P(Engines, LookupDialog, test::AllBackends(), test::BackendParamName);

}  // namespace
