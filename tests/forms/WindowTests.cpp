// The window as a new clerk meets it, offscreen with simulated input: two clerks' notes on one
// advance, amounts typed with digits beyond the cents, a save without an employee, Escape on a new
// advance, the list read at its default widths and the detail's read-only fields.
#include "FormFixture.h"
#include "FormatSettings.h"
#include "TDBEdit.h"
#include "TZNotas.h"
#include "TZentraDBgrid.h"
#include "UNmAntCe.h"
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <gtest/gtest.h>

using namespace zentra;
using zt::U;

namespace {

const QString kConflicto =
    QStringLiteral("El registro fue modificado o eliminado por otro usuario. Vuelva a consultar los datos.");

class Ventana : public zt::EntornoForma {
protected:
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("columnas"));
        zt::EntornoForma::SetUp();
    }
    void TearDown() override
    {
        zt::EntornoForma::TearDown();
        QSettings().remove(QStringLiteral("columnas"));
    }
    void Ir(int rmt)
    {
        ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("COD_EMPR;RMT_ANTI"), QVariantList{1, rmt}));
    }
    // Types into an edit as the clerk does, replacing what it shows, and leaves it with Tab.
    void Escribir(TDBEdit* edit, const QString& texto, bool salir = true)
    {
        Activa();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, texto);
        if (salir) Tecla(Qt::Key_Tab);
    }
    // The editor of the list's cell being typed in.
    static QLineEdit* Celda(QWidget* lista)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QLineEdit* e : lista->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    QString Nota()
    {
        const QVariant v =
            base->Valor(QStringLiteral("SELECT TEX_NOTA FROM GN_NOTAS WHERE COD_EMPR = 1 AND NOM_FORM = 'frmNmAntce' "
                                       "AND NOM_CAMP = 'COD_EMPL' AND VAL_CAMP = '1001'"));
        return v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("<ninguna>");
    }
};

class Window : public test::OnEngines<Ventana> {};
template <typename Caso>
using VentanaCasos = test::OnEnginesWithCases<Ventana, Caso>;

struct CasoNota {
    const char* nombre;
    const char* antes;  // the note before both open it; null: none
    const char* suya;   // what the other clerk saves meanwhile ("" empties it); null: nothing
    bool rechazada;
    const char* queda;
};
void PrintTo(const CasoNota& c, std::ostream* os) { *os << c.nombre; }

const CasoNota kNotas[] = {
    {"both change it", "primera", "la del otro", true, "la del otro"},
    {"both write a new one", nullptr, "la del otro", true, "la del otro"},
    {"the other removes it", "primera", "", true, "<ninguna>"},
    {"nobody else", "primera", nullptr, false, "la mia"},
    {"nobody else, a new one", nullptr, nullptr, false, "la mia"},
};

class TwoNotes : public VentanaCasos<CasoNota> {};

// Two clerks open the note of advance 5's employee, each in a window of their own; the other one
// saves first. Our "Grabar" then writes over nothing the other did: it is refused as a stale record,
// our dialog stays open with our text to copy, and the other's note stays.
TEST_P(TwoNotes, TheLaterNeverSilentlyWins)
{
    Mostrar();
    Ir(5);
    // The other clerk's window on the same advance, through a connection of its own.
    SDCOMConnection conexion;
    conexion.SetAppServer(base->NuevoServidor());
    SClientDataSet suyo(nullptr, QStringLiteral("QryOtro"));
    suyo.SetRemoteServer(&conexion);
    suyo.SetProviderName(QStringLiteral("DtsPTemporal"));
    suyo.SetCommandText(QStringLiteral("SELECT COD_EMPL FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 5"));
    suyo.Open();
    TZNotas otro(nullptr, QStringLiteral("ZNotasOtro"));
    otro.SetDataSet(&suyo);
    otro.SetForma(QStringLiteral("frmNmAntce"));
    otro.SetCampo(QStringLiteral("COD_EMPL"));
    otro.SetUsuario(QStringLiteral("OTRO"));

    const CasoNota& c = TheCase();
    if (c.antes)
        base->Exec(QStringLiteral("INSERT INTO GN_NOTAS (COD_EMPR, NOM_FORM, NOM_CAMP, VAL_CAMP, TEX_NOTA) "
                                  "VALUES (1, 'frmNmAntce', 'COD_EMPL', '1001', '%1')").arg(QLatin1String(c.antes)));
    mensajes.messages.clear();
    bool abiertoTrasGrabar = false;
    QString textoTrasGrabar, leida;
    frmNmAntCe->ZNotas1->ExecDialog = [&](QDialog& nuestro) {
        nuestro.show();
        auto* memo = nuestro.findChild<QPlainTextEdit*>(QStringLiteral("memNota"));
        leida = memo->toPlainText();
        if (c.suya) {
            otro.ExecDialog = [&](QDialog& suyoDialogo) {
                suyoDialogo.show();
                suyoDialogo.findChild<QPlainTextEdit*>(QStringLiteral("memNota"))->setPlainText(QLatin1String(c.suya));
                QTest::mouseClick(suyoDialogo.findChild<QPushButton*>(QStringLiteral("btnGrabar")), Qt::LeftButton);
                return suyoDialogo.result() == QDialog::Accepted;
            };
            otro.click();
        }
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(memo, QStringLiteral("la mia"));
        QTest::mouseClick(nuestro.findChild<QPushButton*>(QStringLiteral("btnGrabar")), Qt::LeftButton);
        abiertoTrasGrabar = nuestro.isVisible();
        textoTrasGrabar = memo->toPlainText();
        if (nuestro.isVisible())
            QTest::mouseClick(nuestro.findChild<QPushButton*>(QStringLiteral("btnCancelar")), Qt::LeftButton);
        return nuestro.result() == QDialog::Accepted;
    };
    QTest::mouseClick(frmNmAntCe->ZNotas1, Qt::LeftButton);
    EXPECT_EQ(leida, c.antes ? QLatin1String(c.antes) : QString());
    EXPECT_EQ(mensajes.messages, c.rechazada ? QStringList{kConflicto} : QStringList());
    EXPECT_EQ(abiertoTrasGrabar, c.rechazada) << "a refused note keeps its dialog open";
    EXPECT_EQ(textoTrasGrabar, QStringLiteral("la mia")) << "with the clerk's text in it";
    EXPECT_EQ(Nota(), QLatin1String(c.queda));
}

INSTANTIATE_TEST_SUITE_P(Engines, TwoNotes, testing::Combine(test::AllBackends(), testing::ValuesIn(kNotas)),
                         test::BackendCaseName<CasoNota>);

struct CasoMontoEscrito {
    const char* nombre;
    bool enLaLista;  // typed into the list's cell, else into the detail's edit
    const char* texto;
    bool vale;
    double valor;
};
void PrintTo(const CasoMontoEscrito& c, std::ostream* os) { *os << c.nombre; }

const CasoMontoEscrito kMontosEscritos[] = {
    {"DigitsBeyondTheCentsInTheDetail", false, "0,001", false, 0},
    {"AnExponentInTheDetail", false, "4.9e-324", false, 0},
    {"ThousandsAndThreeDecimalsInTheDetail", false, "1.234,567", false, 0},
    {"ThousandsAndCentsInTheDetail", false, "1.234,56", true, 1234.56},
    {"OneDecimalInTheDetail", false, "1234,5", true, 1234.5},
    {"DigitsBeyondTheCentsInTheListsCell", true, "0,001", false, 0},
    {"AnExponentInTheListsCell", true, "4.9e-324", false, 0},
    {"ThousandsAndThreeDecimalsInTheListsCell", true, "1.234,567", false, 0},
    {"ThousandsAndCentsInTheListsCell", true, "1.234,56", true, 1234.56},
    {"OneDecimalInTheListsCell", true, "1234,5", true, 1234.5},
};

class TypedAmount : public VentanaCasos<CasoMontoEscrito> {};

// Digits beyond the cents, or an exponent, typed into an amount: refused with the amount message,
// the text kept, the value as it was; in the detail's edit and in the list's cell alike.
TEST_P(TypedAmount, BeyondTheCentsIsRefusedWithTheTextKept)
{
    const CasoMontoEscrito& c = TheCase();
    Mostrar();
    const QString etiqueta = d()->QryNmAntceVAL_ANTI->DisplayLabel();
    mensajes.messages.clear();
    const QString texto = QLatin1String(c.texto);
    double antes = 0;
    if (!c.enLaLista) {
        frmNmAntCe->MostrarDetalle(true);
        d()->QryNmAntce->Insert();
        d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
        antes = d()->QryNmAntceVAL_ANTI->AsFloat();
        Escribir(frmNmAntCe->DBEValAnti, texto);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        if (!c.vale) {
            EXPECT_EQ(frmNmAntCe->DBEValAnti->text(), texto) << "the text stays for correction";
        }
    } else {
        frmNmAntCe->MostrarDetalle(false);
        Ir(5);
        antes = d()->QryNmAntceVAL_ANTI->AsFloat();
        TZentraDBgrid* lista = frmNmAntCe->DBGFrm;
        lista->setFocus();
        lista->setCurrentIndex(lista->Model()->index(d()->QryNmAntce->CurrentRow(), 7));
        QTest::keyClick(lista, Qt::Key_F2);
        QLineEdit* celda = Celda(lista);
        ASSERT_NE(celda, nullptr);
        QTest::keyClick(celda, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(celda, texto);
        QTest::keyClick(celda, Qt::Key_Return);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        if (!c.vale) {
            QLineEdit* otraVez = Celda(lista);
            ASSERT_NE(otraVez, nullptr) << "the cell opens again";
            EXPECT_EQ(otraVez->text(), texto);
            QTest::keyClick(otraVez, Qt::Key_Escape);
        }
    }
    if (c.vale) {
        EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
        EXPECT_DOUBLE_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), c.valor);
    } else {
        EXPECT_EQ(mensajes.messages.value(0), NotANumberText(texto, etiqueta));
        EXPECT_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), antes) << "the value is as it was";
    }
    d()->QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, TypedAmount,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kMontosEscritos)),
                         test::BackendCaseName<CasoMontoEscrito>);

enum class Como { CtrlS, F10DesdeLaLista, GrabarAlCerrar, ValorEscrito };

struct CasoSinEmpleado {
    const char* nombre;
    Como como;
};
void PrintTo(const CasoSinEmpleado& c, std::ostream* os) { *os << c.nombre; }

const CasoSinEmpleado kSinEmpleado[] = {{"Ctrl+S", Como::CtrlS},
                                        {"F10 on the list", Como::F10DesdeLaLista},
                                        {"Grabar when closing", Como::GrabarAlCerrar},
                                        {"a value typed, Ctrl+S", Como::ValorEscrito}};

class SavingWithoutAnEmployee : public VentanaCasos<CasoSinEmpleado> {};

// Ctrl+S, F10, or "Grabar" at a close, on a new advance without an employee: the one message says
// the employee is missing, and the clerk is in the identification to type it; a value typed and not
// yet written is refused the same way (it keeps the focus with its text, to be corrected or dropped).
TEST_P(SavingWithoutAnEmployee, SaysSoFirstAndGoesToTheIdentification)
{
    const QString falta = U(u"Digite la identificación del empleado.");
    const CasoSinEmpleado& c = TheCase();
    Mostrar();
    frmNmAntCe->MostrarDetalle(true);
    frmNmAntCe->DBEObsErva->setFocus();
    Tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(d()->QryNmAntce->State(), DataSetState::Insert);
    Escribir(frmNmAntCe->DBEObsErva, QStringLiteral("SIN EMPLEADO"), false);
    mensajes.messages.clear();
    mensajes.questions.clear();
    switch (c.como) {
    case Como::CtrlS:
        Tecla(Qt::Key_S, Qt::ControlModifier);
        break;
    case Como::F10DesdeLaLista:
        frmNmAntCe->MostrarDetalle(false);
        frmNmAntCe->DBGFrm->setFocus();
        Tecla(Qt::Key_F10);
        break;
    case Como::GrabarAlCerrar:
        mensajes.answers = {Answer::Save};
        EXPECT_FALSE(frmNmAntCe->close());
        EXPECT_EQ(mensajes.questions.size(), 1);
        break;
    case Como::ValorEscrito:
        Escribir(frmNmAntCe->DBEValAnti, QStringLiteral("1.000"), false);
        Tecla(Qt::Key_S, Qt::ControlModifier);
        break;
    }
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(mensajes.messages, QStringList{falta});
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Insert) << "nothing entered is lost";
    EXPECT_EQ(d()->QryNmAntceOBS_ERVA->AsString().trimmed(), QStringLiteral("SIN EMPLEADO"));
    EXPECT_EQ(frmNmAntCe->PgCFrm->currentWidget(), static_cast<QWidget*>(frmNmAntCe->ScBFrm));
    if (c.como == Como::ValorEscrito) {
        EXPECT_EQ(QApplication::focusWidget(), frmNmAntCe->DBEValAnti);
        EXPECT_EQ(frmNmAntCe->DBEValAnti->text(), QStringLiteral("1.000"));
    } else {
        EXPECT_EQ(QApplication::focusWidget(), frmNmAntCe->DbEdtCOD_EMPL);
    }
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1")), 5);
    d()->QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, SavingWithoutAnEmployee,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kSinEmpleado)),
                         test::BackendCaseName<CasoSinEmpleado>);

struct CasoEscape {
    const char* nombre;
    bool lleno;
    Answer respuesta;
    int preguntas;
    DataSetState queda;
    int guardados;
};
void PrintTo(const CasoEscape& c, std::ostream* os) { *os << c.nombre; }

const CasoEscape kEscapes[] = {
    {"untouched", false, Answer::Cancel, 0, DataSetState::Browse, 5},
    {"filled in, Cancelar", true, Answer::Cancel, 1, DataSetState::Insert, 5},
    {"filled in, Descartar", true, Answer::Discard, 1, DataSetState::Browse, 5},
    {"filled in, Grabar", true, Answer::Save, 1, DataSetState::Browse, 6},
};

class EscapeOnANewAdvance : public VentanaCasos<CasoEscape> {};

// Escape on a new advance: untouched, it goes as before; filled in, it asks Grabar / Descartar /
// Cancelar as a close does, and each answer does what it says.
TEST_P(EscapeOnANewAdvance, AsksFirstWhenItIsFilledIn)
{
    Mostrar();
    frmNmAntCe->MostrarDetalle(true);
    const CasoEscape& c = TheCase();
    mensajes.questions.clear();
    mensajes.messages.clear();
    frmNmAntCe->DBEObsErva->setFocus();
    Tecla(Qt::Key_N, Qt::ControlModifier);
    if (c.lleno) {
        d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
        Escribir(frmNmAntCe->DBEValAnti, QStringLiteral("1.000"));
    }
    mensajes.answers = {c.respuesta};
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(mensajes.questions.size(), c.preguntas);
    if (c.preguntas > 0) {
        EXPECT_TRUE(mensajes.questions.at(0).contains(QStringLiteral("sin grabar")));
    }
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
    EXPECT_EQ(d()->QryNmAntce->State(), c.queda);
    if (c.queda == DataSetState::Insert) {
        EXPECT_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), 1000) << "what was entered is kept";
    }
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1")), c.guardados);
    d()->QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, EscapeOnANewAdvance,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kEscapes)),
                         test::BackendCaseName<CasoEscape>);

// The list as it first shows, maximised: no title or value in sight is cut (measured with the
// font the header and the cells paint with), the coded flags read as words, and an amount wider
// than any before it widens its column when it comes into sight.
TEST_P(Window, TheListCanBeReadAtItsDefaultWidths)
{
    base->Exec(QStringLiteral(
        "UPDATE NM_ANTCE SET TIP_ANTI = 'D', EST_ANTI = 'S', PAG_MENS = 'S' WHERE COD_EMPR = 1 AND RMT_ANTI = 9"));
    for (int i = 0; i < 60; ++i)
        base->Exec(
            QStringLiteral(
                "INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, COD_EMPL, NRO_CONT, VAL_ANTI, TIP_ANTI, PRO_CESA, EST_ANTI, "
                "PAG_MENS) VALUES (1, %1, 1002, 'K-1', 1000, 'A', 'N', 'N', 'N')")
                .arg(100 + i));
    base->Exec(QStringLiteral(
        "INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, COD_EMPL, NRO_CONT, VAL_ANTI, TIP_ANTI, PRO_CESA, EST_ANTI, "
        "PAG_MENS) VALUES (1, 300, 1002, 'K-1', 123456789012.34, 'A', 'N', 'N', 'N')"));
    d()->QryNmAntce->Refresh();
    Mostrar();
    frmNmAntCe->resize(1600, 900);
    frmNmAntCe->MostrarDetalle(false);
    QCoreApplication::processEvents();
    TZentraDBgrid* lista = frmNmAntCe->DBGFrm;
    TZentraGridModel* modelo = lista->Model();
    const QFontMetrics titulos = lista->horizontalHeader()->fontMetrics();
    const QFontMetrics celdas = lista->fontMetrics();
    const int margenTitulo =
        2 * lista->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, lista->horizontalHeader());
    const int margenCelda = 2 * (lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1);
    const auto sinCortar = [&](int columna, int desde, int hasta) {
        const QString titulo = modelo->headerData(columna, Qt::Horizontal).toString();
        EXPECT_LE(titulos.horizontalAdvance(titulo) + margenTitulo, lista->columnWidth(columna))
            << titulo.toStdString();
        for (int fila = desde; fila <= hasta; ++fila) {
            const QString texto = modelo->index(fila, columna).data().toString();
            EXPECT_LE(celdas.horizontalAdvance(texto) + margenCelda, lista->columnWidth(columna))
                << titulo.toStdString() << ": " << texto.toStdString();
        }
    };
    const auto enVista = [&] {
        return std::pair{std::max(0, lista->rowAt(0)), lista->rowAt(lista->viewport()->height() - 1) < 0
                                                           ? modelo->rowCount() - 1
                                                           : lista->rowAt(lista->viewport()->height() - 1)};
    };
    const auto [primera, ultima] = enVista();
    ASSERT_GT(ultima - primera, 10);
    ASSERT_LT(ultima - primera, modelo->rowCount() - 1) << "not every row is in sight";
    for (int c = 0; c < modelo->columnCount(); ++c) sinCortar(c, primera, ultima);

    // The words of the detail's radio groups, by the advance each row is.
    QMap<int, QStringList> palabras;
    for (int fila = 0; fila < modelo->rowCount(); ++fila)
        palabras[d()->QryNmAntce->RowValue(fila, d()->QryNmAntceRMT_ANTI).toInt()] =
            QStringList{modelo->index(fila, 10).data().toString(), modelo->index(fila, 11).data().toString(),
                        modelo->index(fila, 12).data().toString(), modelo->index(fila, 15).data().toString()};
    EXPECT_EQ(
        palabras.value(5),
        (QStringList{QStringLiteral("No"), QStringLiteral("Anticipo"), QStringLiteral("No"), QStringLiteral("No")}));
    EXPECT_EQ(
        palabras.value(7),
        (QStringList{QStringLiteral("Si"), QStringLiteral("Anticipo"), QStringLiteral("No"), QStringLiteral("No")}));
    EXPECT_EQ(palabras.value(8).value(0), QStringLiteral("s")) << "a value outside the group shows as it is";
    EXPECT_EQ(palabras.value(9),
              (QStringList{QStringLiteral("No"), QStringLiteral("Definitiva"), QStringLiteral("Si"), U(u"Sí")}));
    EXPECT_EQ(d()->QryNmAntce->RowValue(d()->QryNmAntce->CurrentRow(), d()->QryNmAntcePAG_MENS).toString(),
              QStringLiteral("N"))
        << "the stored codes stay";
    EXPECT_EQ(lista->Column(15)->PickList(), (QStringList{U(u"S - Sí"), QStringLiteral("N - No")}));

    // The widest amount, wherever the server put it, brought into sight.
    int ancha = -1;
    for (int fila = 0; fila < modelo->rowCount(); ++fila)
        if (d()->QryNmAntce->RowValue(fila, d()->QryNmAntceRMT_ANTI).toInt() == 300) ancha = fila;
    ASSERT_GE(ancha, 0);
    lista->scrollTo(modelo->index(ancha, 7));
    QCoreApplication::processEvents();
    const auto [desde, hasta] = enVista();
    ASSERT_TRUE(desde <= ancha && ancha <= hasta);
    sinCortar(7, desde, hasta);
}

// Widths the clerk gives the list are kept, also across a new reading of the list, and come back
// in the next window; the others still fit what they show.
TEST_P(Window, WidthsTheClerkGivesAreKept)
{
    Mostrar();
    frmNmAntCe->MostrarDetalle(false);
    QCoreApplication::processEvents();
    TZentraDBgrid* lista = frmNmAntCe->DBGFrm;
    const int ajustada = lista->columnWidth(2);
    lista->horizontalHeader()->resizeSection(1, 333);
    const QVariantList guardadas = QSettings().value(QStringLiteral("columnas/frmNmAntCe/DBGFrm")).toList();
    ASSERT_GT(guardadas.size(), 1);
    EXPECT_EQ(guardadas.at(1).toInt(), 333);
    ASSERT_TRUE(frmNmAntCe->CambiarEmpresa(2));
    ASSERT_TRUE(frmNmAntCe->CambiarEmpresa(1));
    EXPECT_EQ(lista->columnWidth(1), 333);
    EXPECT_EQ(lista->columnWidth(2), ajustada);

    TZentraDBgrid siguiente(nullptr, QStringLiteral("DBGFrm"));
    for (int c = 0; c < lista->ColumnCount(); ++c) siguiente.AddColumn(lista->Column(c)->FieldName());
    siguiente.SetFitToContents(true);
    siguiente.SetDataSource(frmNmAntCe->dtsFrm);
    siguiente.SetSettingsKey(QStringLiteral("frmNmAntCe/DBGFrm"));
    EXPECT_EQ(siguiente.columnWidth(1), 333);
}

struct CasoDetalle {
    const char* nombre;
    bool nuevo;
};
void PrintTo(const CasoDetalle& c, std::ostream* os) { *os << c.nombre; }

const CasoDetalle kDetalles[] = {{"ASavedAdvance", false}, {"ANewAdvance", true}};

class TabOverTheDetail : public VentanaCasos<CasoDetalle> {};

// Tab passes over every field of the detail that cannot be typed into; those fields look read-only
// (never in the colour of an edit), "Total Anticipos" in the window's background, and "Valor
// Anticipo" as an edit to type into.
TEST_P(TabOverTheDetail, PassesOverWhatCannotBeTypedIntoWhichLooksReadOnly)
{
    Mostrar();
    frmNmAntCe->MostrarDetalle(true);
    const QColor deEdicion = frmNmAntCe->palette().color(QPalette::Active, QPalette::Base);
    const QColor deVentana = frmNmAntCe->palette().color(QPalette::Active, QPalette::Window);
    const bool nuevo = TheCase().nuevo;
    if (nuevo) {
        d()->QryNmAntce->Insert();
        d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
    } else {
        Ir(5);
    }
    // Tab from the value round the window. The lines' grid keeps Tab for its cells: past it
    // the clerk goes on from the control after it.
    QSet<QWidget*> visitados;
    QWidget* trasLaRejilla = frmNmAntCe->DBGrid1->nextInFocusChain();
    while (frmNmAntCe->DBGrid1->isAncestorOf(trasLaRejilla)) trasLaRejilla = trasLaRejilla->nextInFocusChain();
    for (QWidget* desde : {static_cast<QWidget*>(frmNmAntCe->DBEValAnti), trasLaRejilla}) {
        desde->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 60 && QApplication::focusWidget() != frmNmAntCe->DBGrid1; ++i) {
            Tecla(Qt::Key_Tab);
            visitados.insert(QApplication::focusWidget());
        }
    }
    for (TDBEdit* e : frmNmAntCe->DetailPanel()->findChildren<TDBEdit*>()) {
        SCOPED_TRACE(e->objectName().toStdString());
        const bool seEscribe = e->isEnabled() && !e->isReadOnly();
        EXPECT_EQ(visitados.contains(e), seEscribe);
        if (e->isEnabled() && e->isReadOnly()) {
            EXPECT_NE(e->palette().color(QPalette::Base), deEdicion) << "a read-only field looks read-only";
        }
    }
    EXPECT_TRUE(visitados.contains(frmNmAntCe->DBEValAnti));
    EXPECT_TRUE(visitados.contains(frmNmAntCe->DBEObsErva));
    EXPECT_EQ(frmNmAntCe->DBEdtTOT_ANTI->palette().color(QPalette::Base), deVentana);
    EXPECT_EQ(frmNmAntCe->DBEValAnti->palette().color(QPalette::Base), deEdicion);
    d()->QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, TabOverTheDetail, testing::Combine(test::AllBackends(), testing::ValuesIn(kDetalles)),
                         test::BackendCaseName<CasoDetalle>);

// Each column of the two lists is headed by its field's label, in the order the clerk reads them,
// and the amounts in the cells read as amounts: thousands and cents, in Colombian Spanish.
TEST_P(Window, TheListsAreHeadedByTheirFieldsLabelsAndShowAmountsAsAmounts)
{
    base->Exec(
        QStringLiteral(
            "INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, VAL_ANTI, TOT_ANTI, "
            "CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, PAG_MENS) VALUES (1, 70, %1, 1006, 'X-1', 10, 1234567.89, "
            "1234567.89, 2469135.78, 'A', 'N', 'N', 'N')")
            .arg(zt::AnoActual()));
    base->Exec(QStringLiteral(
        "INSERT INTO NM_DANTC (COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) VALUES (1, 70, 120, 0, 1234567.89)"));
    d()->QryNmAntce->Refresh();
    Mostrar();
    Ir(70);
    const auto titulos = [](TZentraDBgrid* lista) {
        QStringList t;
        for (int c = 0; c < lista->Model()->columnCount(); ++c)
            t << lista->Model()->headerData(c, Qt::Horizontal).toString();
        return t;
    };
    EXPECT_EQ(
        titulos(frmNmAntCe->DBGFrm),
        (QStringList{U(u"Identificación"), QStringLiteral("Nombre Empleado"), QStringLiteral("Nro. Contrato"),
                     U(u"Fecha liquidación"), U(u"Año Liquidación"), U(u"Código Prototipo"), U(u"Código Registro"),
                     QStringLiteral("Valor Anticipo"), QStringLiteral("Cesantias consolidadas"),
                     QStringLiteral("Total Anticipos"), QStringLiteral("Procesado"), QStringLiteral("Tipo de Anticipo"),
                     QStringLiteral("Estado Anticipo"), QStringLiteral("Observaciones"), QStringLiteral("Saldo"),
                     QStringLiteral("Mensual")}));
    EXPECT_EQ(
        titulos(frmNmAntCe->DBGrid1),
        (QStringList{U(u"Código Concepto"), QStringLiteral("Nombre Concepto"), QStringLiteral("Valor Concepto")}));

    TZentraGridModel* lista = frmNmAntCe->DBGFrm->Model();
    int fila = -1;
    for (int r = 0; r < lista->rowCount(); ++r)
        if (d()->QryNmAntce->RowValue(r, d()->QryNmAntceRMT_ANTI).toInt() == 70) fila = r;
    ASSERT_GE(fila, 0);
    EXPECT_EQ(lista->index(fila, 0).data().toString(), QStringLiteral("1006")) << "an identification is no amount";
    EXPECT_EQ(lista->index(fila, 7).data().toString(), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(lista->index(fila, 8).data().toString(), QStringLiteral("2.469.135,78"));
    EXPECT_EQ(lista->index(fila, 9).data().toString(), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(lista->index(fila, 14).data().toString(), QStringLiteral("1.234.567,89")) << "the balance";
    EXPECT_EQ(frmNmAntCe->DBGrid1->Model()->index(0, 2).data().toString(), QStringLiteral("1.234.567,89"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Window, test::AllBackends(), test::BackendParamName);

}  // namespace
