// The main form as a clerk uses it, created as the module's load creates it, offscreen: the SENA
// mode and the balances shown across changes of company, and changes not saved yet that a close or
// a change of company must not lose.
#include "Application.h"
#include "Error.h"
#include "Globals.h"
#include "MessageService.h"
#include "FormFixture.h"
#include "NmAntceFixture.h"
#include "PdfTools.h"
#include "TDBEdit.h"
#include "TZentraDBgrid.h"
#include "TZsCmbCodigo.h"
#include "UNmAntCe.h"
#include "TDBNavigator.h"
#include "TZNavegador.h"
#include "TZPField.h"
#include "TZSDBQbe.h"
#include "TZsFecha.h"
#include "TfrxPreviewForm.h"
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenu>
#include <QToolButton>
#include "TfrxReport.h"
#include <QApplication>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zentra;
using zt::U;

namespace {

class Principal : public zt::EntornoForma {
protected:
    // Company 2 (NIT 899999034, the SENA) gets an accrued severance, so the mode shows in its balances.
    void PrepararBase() override
    {
        base->Exec(QStringLiteral("UPDATE NM_CESEN SET CES_CAUS = 70000 WHERE COD_EMPR = 2"));
    }

    // The balance each listed advance shows in the list (by its number) and the one of the detail.
    QMap<int, QString> SaldosDeLaLista()
    {
        QMap<int, QString> saldos;
        TZentraGridModel* modelo = frmNmAntCe->DBGFrm->Model();
        for (int fila = 0; fila < modelo->rowCount(); ++fila)
            saldos.insert(d()->QryNmAntce->RowValue(fila, d()->QryNmAntceRMT_ANTI).toInt(),
                          modelo->index(fila, 14).data().toString());
        return saldos;
    }
    void NuevoAnticipo(double valor)
    {
        d()->QryNmAntce->Insert();
        d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
        d()->QryNmAntceVAL_ANTI->SetAsFloat(valor);
    }
    int Anticipos() { return base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1")); }
};

class MainForm : public test::OnEngines<Principal> {};
template <typename Caso>
using PrincipalCasos = test::OnEnginesWithCases<Principal, Caso>;

// Company 1 adds the latest accrued severance to a balance, company 2 (SENA) does not: the
// balances the list and the detail show right after each change are the new company's.
TEST_P(MainForm, SenaModeAndBalancesFollowEveryChangeOfCompany)
{
    const QMap<int, QString> empresa1{{5, QStringLiteral("950.000,00")}, {6, QStringLiteral("850.000,00")},
                                      {7, QStringLiteral("999.000,00")}, {8, QStringLiteral("999.000,00")},
                                      {9, QStringLiteral("400.000,00")}};
    const QMap<int, QString> empresa2{{3, QStringLiteral("999.000,00")}, {17, QStringLiteral("999.000,00")}};
    const struct {
        int empresa;
        bool sena;
        QMap<int, QString> saldos;
    } pasos[] = {{1, false, empresa1}, {2, true, empresa2}, {1, false, empresa1}, {2, true, empresa2}};
    bool primero = true;
    for (const auto& paso : pasos) {
        SCOPED_TRACE(paso.empresa);
        if (!primero) {
            ASSERT_TRUE(frmNmAntCe->CambiarEmpresa(paso.empresa));
        }
        primero = false;
        EXPECT_EQ(Application().Tag(), paso.empresa);
        EXPECT_EQ(d()->gBoSena, paso.sena);
        EXPECT_EQ(SaldosDeLaLista(), paso.saldos);
        const int actual = d()->QryNmAntceRMT_ANTI->AsInteger();
        EXPECT_EQ(frmNmAntCe->DBEdit1->text(), paso.saldos.value(actual)) << "the detail of advance " << actual;
    }
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();

    // The SENA ceiling holds in company 2: 5,000,000 consolidated less 2,000 stored, without the
    // 70,000 accrued that another company would add.
    d()->QryNmAntce->Insert();
    d()->QryNmAntceCOD_EMPL->SetAsFloat(2001);
    EXPECT_EQ(zt::Refusal([&] { d()->QryNmAntceVAL_ANTI->SetAsFloat(4998001); }),
              QStringLiteral(
                  "Valor para anticipo no puede ser mayor que saldo de Cesantias.\nSaldo disponible: 4.998.000,00."));
    EXPECT_EQ(zt::Refusal([&] { d()->QryNmAntceVAL_ANTI->SetAsFloat(4998000); }), QString());
    d()->QryNmAntce->Cancel();
}

// A value above the balance typed and saved with the keys: the save is refused, the clerk is back
// in the value with the typed text selected, and the next typing replaces it.
TEST_P(MainForm, AValueRefusedAtTheSaveIsSelectedForCorrection)
{
    Mostrar();
    frmNmAntCe->MostrarDetalle(true);
    QTest::keyClick(frmNmAntCe->DBEObsErva, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(d()->QryNmAntce->State(), DataSetState::Insert);
    d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
    TDBEdit* valor = frmNmAntCe->DBEValAnti;
    valor->setFocus();
    valor->selectAll();
    QTest::keyClicks(valor, QStringLiteral("99.000.000"));
    // As a message box does: a window of its own takes the focus while it is read, then gives it back.
    mensajes.whileShown = [] {
        QDialog caja;
        caja.show();
        caja.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&caja));
    };
    QTest::keyClick(valor, Qt::Key_S, Qt::ControlModifier);
    mensajes.whileShown = nullptr;
    frmNmAntCe->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmNmAntCe));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(mensajes.messages.size(), 1);
    EXPECT_TRUE(mensajes.messages.at(0).startsWith(
        QStringLiteral("Valor para anticipo no puede ser mayor que saldo de Cesantias.")));
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Insert) << "nothing typed is lost";
    EXPECT_EQ(QApplication::focusWidget(), valor);
    EXPECT_EQ(valor->selectedText(), QStringLiteral("99.000.000"));
    QTest::keyClicks(valor, QStringLiteral("1.234,5"));
    QTest::keyClick(valor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), 1234.5);
    EXPECT_EQ(mensajes.messages.size(), 1);
}

TEST_P(MainForm, SenaModeIsTheNewCompanysAlsoWhenTheHelpKeysFail)
{
    servidor->AntesDeAyuda = [] { throw Error(QStringLiteral("servidor de ayuda caído"), ErrorCode::Server); };
    ASSERT_TRUE(frmNmAntCe->CambiarEmpresa(2));
    EXPECT_EQ(mensajes.messages, QStringList{QStringLiteral("servidor de ayuda caído")});
    EXPECT_TRUE(d()->gBoSena);
    EXPECT_EQ(SaldosDeLaLista().value(3), QStringLiteral("999.000,00"));
    ASSERT_TRUE(frmNmAntCe->CambiarEmpresa(1));
    EXPECT_FALSE(d()->gBoSena);
}

struct CasoCierre {
    const char* nombre;
    double valor;
    Answer respuesta;
    bool cierra;
    int guardados;  // advances stored in company 1 afterwards, beyond the seeded five
    DataSetState estado;
};
void PrintTo(const CasoCierre& c, std::ostream* os) { *os << c.nombre; }

const CasoCierre kCierres[] = {
    {"cancelar", 1000, Answer::Cancel, false, 0, DataSetState::Insert},
    {"descartar", 1000, Answer::Discard, true, 0, DataSetState::Browse},
    {"grabar", 1000, Answer::Save, true, 1, DataSetState::Browse},
    {"grabar rechazado", 0, Answer::Save, false, 0, DataSetState::Insert},
};

class ClosingWithChangesNotSaved : public PrincipalCasos<CasoCierre> {};

// A close with an advance begun asks; what each answer leaves.
TEST_P(ClosingWithChangesNotSaved, AsksFirst)
{
    const int antes = Anticipos();
    const CasoCierre& c = TheCase();
    mensajes.messages.clear();
    mensajes.questions.clear();
    mensajes.answers = {c.respuesta};
    NuevoAnticipo(c.valor);
    EXPECT_EQ(frmNmAntCe->close(), c.cierra);
    ASSERT_EQ(mensajes.questions.size(), 1);
    EXPECT_TRUE(mensajes.questions.at(0).contains(QStringLiteral("cambios sin grabar")));
    EXPECT_EQ(Anticipos(), antes + c.guardados);
    EXPECT_EQ(d()->QryNmAntce->State(), c.estado);
    if (c.estado == DataSetState::Insert) {
        EXPECT_EQ(d()->QryNmAntceCOD_EMPL->AsFloat(), 1001) << "what was entered is kept";
        EXPECT_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), c.valor);
    }
    if (c.respuesta == Answer::Save && !c.cierra) {
        EXPECT_EQ(mensajes.messages, QStringList{QStringLiteral("Valor para anticipo debe ser mayor a cero ")});
    }
    d()->QryNmAntce->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, ClosingWithChangesNotSaved,
                         testing::Combine(test::AllBackends(), testing::ValuesIn(kCierres)),
                         test::BackendCaseName<CasoCierre>);

// Nothing begun, or a new advance left untouched: nothing to ask.
TEST_P(MainForm, ClosingWithNothingBegunOrANewAdvanceUntouchedAsksNothing)
{
    mensajes.questions.clear();
    EXPECT_TRUE(frmNmAntCe->close());
    d()->QryNmAntce->Insert();
    EXPECT_TRUE(frmNmAntCe->close());
    EXPECT_TRUE(mensajes.questions.isEmpty());
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Browse);
}

// Text typed into an edit and not yet written to its field is a change too.
TEST_P(MainForm, TypedTextNotYetWrittenCountsAsAChange)
{
    Mostrar();
    d()->QryNmAntce->Insert();
    d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
    frmNmAntCe->DBEValAnti->setFocus();
    QTest::keyClick(frmNmAntCe->DBEValAnti, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(frmNmAntCe->DBEValAnti, QStringLiteral("1.234,5"));
    mensajes.answers = {Answer::Cancel};
    EXPECT_FALSE(frmNmAntCe->close());
    EXPECT_EQ(mensajes.questions.size(), 1);
    EXPECT_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), 1234.5) << "the typed value reached its field, nothing lost";
}

// A change of company with an advance pending asks the same; Cancelar keeps the company.
TEST_P(MainForm, AChangeOfCompanyWithChangesNotSavedAsksFirst)
{
    NuevoAnticipo(1000);
    mensajes.answers = {Answer::Cancel};
    EXPECT_TRUE(frmNmAntCe->CambiarEmpresa(2));
    EXPECT_EQ(mensajes.questions.size(), 1);
    EXPECT_EQ(Application().Tag(), 1);
    EXPECT_EQ(frmNmAntCe->cmbEmpresa->Codigo(), QStringLiteral("1"));
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Insert);
    EXPECT_EQ(d()->QryNmAntceVAL_ANTI->AsFloat(), 1000);

    mensajes.answers = {Answer::Discard};
    EXPECT_TRUE(frmNmAntCe->CambiarEmpresa(2));
    EXPECT_EQ(Application().Tag(), 2);
    EXPECT_TRUE(d()->gBoSena);
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Browse);
    EXPECT_EQ(Anticipos(), 5);
}

struct CasoTitulo {
    const char* nombre;
    const char* titulo;
};
void PrintTo(const CasoTitulo& c, std::ostream* os) { *os << c.nombre; }

const CasoTitulo kTitulos[] = {{"ATitle", "Anticipos de diciembre"}, {"NoTitle", ""}};

class Title : public PrincipalCasos<CasoTitulo> {};

TEST_P(Title, IsStoredAndShownForEveryValueWritten)
{
    const QString titulo = QString::fromUtf8(TheCase().titulo);
    mensajes.messages.clear();
    mensajes.kinds.clear();
    frmNmAntCe->SetTitulo(titulo);
    EXPECT_EQ(frmNmAntCe->Titulo(), titulo);
    EXPECT_EQ(mensajes.messages, QStringList{titulo});
    EXPECT_EQ(mensajes.kinds, QList<MessageKind>{MessageKind::Information});
}

INSTANTIATE_TEST_SUITE_P(Engines, Title, testing::Combine(test::AllBackends(), testing::ValuesIn(kTitulos)),
                         test::BackendCaseName<CasoTitulo>);

// The header columns of the list are open and in the window's colour only while an advance is
// being inserted; the other columns never change.
TEST_P(MainForm, HeaderColumnsOfTheListOpenOnlyWhileInserting)
{
    const QColor gris(233, 233, 233);
    const QColor ventana = frmNmAntCe->palette().color(QPalette::Active, QPalette::Base);
    const auto columnas = [&](bool abiertas) {
        for (int c = 0; c < frmNmAntCe->DBGFrm->ColumnCount(); ++c) {
            SCOPED_TRACE(c);
            const bool cabeza = c == 0 || c == 2 || c == 3;
            TZentraGridColumn* columna = frmNmAntCe->DBGFrm->Column(c);
            EXPECT_EQ(columna->ReadOnly(), cabeza && !abiertas);
            EXPECT_EQ(columna->Color(), cabeza ? (abiertas ? ventana : gris) : QColor());
            const QModelIndex celda = frmNmAntCe->DBGFrm->Model()->index(d()->QryNmAntce->CurrentRow(), c);
            if (cabeza) {
                EXPECT_EQ(static_cast<bool>(celda.flags() & Qt::ItemIsEditable), abiertas);
            }
        }
    };
    columnas(false);
    d()->QryNmAntce->Insert();
    columnas(true);
    d()->QryNmAntce->Cancel();
    columnas(false);
    d()->QryNmAntce->Edit();
    columnas(false);
    d()->QryNmAntce->Cancel();
}

// The report belongs to the data module.
TEST_P(MainForm, TheReportLivesUnderTheDataModule)
{
    for (const char* nombre : {"frxReporte", "PrinterSetupDialog1", "frxDBQryGnEmpre", "frxDBNmAntce", "frxDBNmDAntc"})
        EXPECT_NE(d()->findChild<QObject*>(QString::fromLatin1(nombre)), nullptr) << nombre;
}

struct CasoVariable {
    const char* nombre;
    const char* variable;
    const char* esperado;  // null: the user's code
};
void PrintTo(const CasoVariable& c, std::ostream* os) { *os << c.variable; }

const CasoVariable kVariables[] = {
    {"TheProgramsName", "gStNomProg", "ZNmAntce"},
    {"TheUsersCode", "gStCodUsua", nullptr},
    {"ANameInOtherCase", "gstnomprog", "sin tocar"},
    {"AnyOtherName", "gSmCodEmpr", "sin tocar"},
};

class ReportVariable : public PrincipalCasos<CasoVariable> {};

// The report's value event answers the two names exactly, and leaves any other value untouched.
TEST_P(ReportVariable, IsAnsweredByItsExactName)
{
    const CasoVariable& c = TheCase();
    QVariant valor = QStringLiteral("sin tocar");
    d()->frxReporteGetValue(QString::fromLatin1(c.variable), valor);
    EXPECT_EQ(valor, c.esperado ? QVariant(QString::fromLatin1(c.esperado)) : QVariant(base->user.code));
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportVariable, testing::Combine(test::AllBackends(), testing::ValuesIn(kVariables)),
                         test::BackendCaseName<CasoVariable>);

// The report walks the list: refused while something is being edited, and afterwards the list
// stands again on the advance that was current.
TEST_P(MainForm, TheReportIsRefusedWhileEditingAndLeavesTheListWhereItWas)
{
    NuevoAnticipo(1000);
    EXPECT_EQ(
        zt::Refusal([&] { frmNmAntCe->BitBtnReporte(frmNmAntCe->spbPreview); }),
        QStringLiteral("Grabe o cancele los cambios antes de imprimir: el reporte recorre la lista de anticipos."));
    d()->QryNmAntce->Cancel();

    ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("RMT_ANTI"), 6));
    EXPECT_EQ(zt::Refusal([&] { frmNmAntCe->BitBtnReporte(frmNmAntCe->spbPreview); }), QString());
    EXPECT_EQ(d()->QryNmAntceRMT_ANTI->AsInteger(), 6);
    EXPECT_EQ(d()->QryNmDAntc->RecordCount(), 0) << "the lines are advance 6's again";
    QWidget* vista = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrxPreviewForm*>(w) && w->isVisible()) vista = w;
    ASSERT_NE(vista, nullptr) << "the preview is open";
    vista->close();

    // The same report exported: the company, its five advances and the session's user.
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("anticipos.pdf"));
    d()->findChild<TfrxReport*>(QStringLiteral("frxReporte"))->ExportToPdf(pdf);
    const QString contenido = test::PdfText(pdf);
    EXPECT_TRUE(contenido.contains(QStringLiteral("EMPRESA UNO")));
    EXPECT_TRUE(contenido.contains(QStringLiteral("Usuario: ") + base->user.code));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Número registros detalle:\\s+5\\b")).match(contenido).hasMatch())
        << contenido.toStdString();
}

// The keys a clerk works with all day, each doing what its button does.
TEST_P(MainForm, TheKeyboardDrivesTheList)
{
    Mostrar();
    QWidget* foco = frmNmAntCe->DBEObsErva;
    foco->setFocus();
    const auto tecla = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : foco, static_cast<Qt::Key>(key),
                        mods);
    };
    tecla(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), frmNmAntCe->DbEdtCOD_EMPL) << "a new advance begins with its employee";
    tecla(Qt::Key_Escape);
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Browse);

    for (const int grabar : {Qt::Key_S, Qt::Key_F10}) {
        SCOPED_TRACE(grabar);
        tecla(Qt::Key_N, Qt::ControlModifier);
        d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
        d()->QryNmAntceVAL_ANTI->SetAsFloat(1000);
        tecla(grabar, grabar == Qt::Key_S ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Browse);
        EXPECT_EQ(frmNmAntCe->Estado(),
                  QString::fromUtf16(u"Anticipo N.º %1 grabado.").arg(d()->QryNmAntceRMT_ANTI->AsInteger()));
    }
    EXPECT_EQ(Anticipos(), 7);

    // Delete names the advance and keeps it unless the clerk says yes; a processed one is refused
    // before any question.
    ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("RMT_ANTI"), 6));
    tecla(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(mensajes.questions.size(), 1);
    EXPECT_EQ(mensajes.questions.at(0),
              QString::fromUtf16(
                  u"¿Eliminar el anticipo N.º 6 de LUIS PEREZ (1002), por 300.000,00, con sus líneas de concepto?"));
    EXPECT_EQ(Anticipos(), 7) << "No is the default";
    EXPECT_NE(frmNmAntCe->Estado(), QString::fromUtf16(u"Anticipo N.º 6 eliminado.")) << "kept, not said gone";
    mensajes.answers = {Answer::Yes};
    tecla(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Anticipos(), 6);
    EXPECT_EQ(frmNmAntCe->Estado(), QString::fromUtf16(u"Anticipo N.º 6 eliminado."));
    mensajes.questions.clear();
    ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("RMT_ANTI"), 7));
    tecla(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(mensajes.questions.isEmpty());
    EXPECT_EQ(mensajes.messages.value(0), QStringLiteral("Anticipo de Cesantia ya procesado no puede ser anulado..."));

    // F5 reads the list again (F3, the employee lookup, is with the lookup's tests).
    base->Exec(QStringLiteral("UPDATE NM_ANTCE SET OBS_ERVA = 'DE OTRO USUARIO' WHERE COD_EMPR = 1 AND RMT_ANTI = 7"));
    tecla(Qt::Key_F5);
    EXPECT_EQ(d()->QryNmAntceOBS_ERVA->DisplayText(), QStringLiteral("DE OTRO USUARIO"));

    // Ctrl+P previews.
    tecla(Qt::Key_P, Qt::ControlModifier);
    QWidget* vista = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrxPreviewForm*>(w) && w->isVisible()) vista = w;
    ASSERT_NE(vista, nullptr);
    vista->close();

    // Each key is told in its button's tooltip, and "Salir" is in the File menu.
    const struct { TDBNavigator::NavButton boton; const char* teclas;
    } ayudas[] = {{TDBNavigator::nbInsert, "(Ctrl+N)"},
                  {TDBNavigator::nbPost, "(Ctrl+S, F10)"},
                  {TDBNavigator::nbCancel, "(Esc)"},
                  {TDBNavigator::nbDelete, "(Ctrl+Supr)"},
                  {TDBNavigator::nbRefresh, "(F5)"}};
    for (const auto& a : ayudas)
        EXPECT_TRUE(frmNmAntCe->ZNvgdrFrm->Button(a.boton)->toolTip().endsWith(QLatin1String(a.teclas))) << a.teclas;
    EXPECT_TRUE(frmNmAntCe->spbPreview->toolTip().endsWith(QStringLiteral("(Ctrl+P)")));
    EXPECT_TRUE(frmNmAntCe->DbEdtCOD_EMPL->toolTip().startsWith(QStringLiteral("F3")));
    EXPECT_TRUE(frmNmAntCe->Archivo1->actions().contains(frmNmAntCe->Salir1));
    EXPECT_EQ(frmNmAntCe->Salir1->text(), QStringLiteral("&Salir"));
}

// Escape with text being typed drops the typing only; the record stays as it was begun. The next
// Escape asks before it throws the filled-in advance away (Descartar does).
TEST_P(MainForm, EscapeDropsTheTypingFirstThenTheRecord)
{
    Mostrar();
    NuevoAnticipo(1000);
    frmNmAntCe->DBEObsErva->setFocus();
    QTest::keyClick(frmNmAntCe->DBEObsErva, Qt::Key_End);
    QTest::keyClicks(frmNmAntCe->DBEObsErva, QStringLiteral(" X"));
    QTest::keyClick(frmNmAntCe->DBEObsErva, Qt::Key_Escape);
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Insert);
    EXPECT_EQ(frmNmAntCe->DBEObsErva->text(), QStringLiteral(" DESCRIPCION PARA ANTICIPOS/REMANENTES"));
    EXPECT_TRUE(mensajes.questions.isEmpty()) << "dropping the typing asks nothing";
    mensajes.answers = {Answer::Discard};
    QTest::keyClick(frmNmAntCe->DBEObsErva, Qt::Key_Escape);
    EXPECT_EQ(mensajes.questions.size(), 1);
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Browse);
}

// The status line under the form: the place in the list, a query's selection, what was done last.
TEST_P(MainForm, TheStatusLineTellsThePlaceTheSelectionAndWhatWasDone)
{
    EXPECT_EQ(frmNmAntCe->Posicion(), QStringLiteral("1 de 5"));
    d()->QryNmAntce->Next();
    EXPECT_EQ(frmNmAntCe->Posicion(), QStringLiteral("2 de 5"));
    EXPECT_FALSE(frmNmAntCe->Filtrado());
    frmNmAntCe->DBQbe1->Consultar({{QStringLiteral("COD_EMPL"), QStringLiteral("1001")}});
    EXPECT_TRUE(frmNmAntCe->Filtrado());
    EXPECT_EQ(frmNmAntCe->Posicion(), QStringLiteral("1 de 1"));
    frmNmAntCe->DBQbe1->Inicializar(true);
    EXPECT_FALSE(frmNmAntCe->Filtrado());
    d()->QryNmAntce->Insert();
    EXPECT_EQ(frmNmAntCe->Posicion(), QStringLiteral("Nuevo (5 en la lista)"));
    d()->QryNmAntce->Cancel();

    // "&Liquidar Novedades" says what it did to the lines.
    base->Exec(QStringLiteral("UPDATE NM_FACON SET FAC_CONC = 2 WHERE COD_EMPR = 1 AND COD_CONC = 121"));
    ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("RMT_ANTI"), 5));
    frmNmAntCe->FDestino->click();
    EXPECT_EQ(frmNmAntCe->Estado(),
              QString::fromUtf16(u"Novedades liquidadas: 1 línea(s) nueva(s), 0 cambiada(s), 0 eliminada(s)."));
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(u'\n').toStdString();
}

// Beside the balance, its parts; they follow the record and the company's mode.
TEST_P(MainForm, TheBalanceIsShownWithItsParts)
{
    ASSERT_TRUE(d()->QryNmAntce->Locate(QStringLiteral("RMT_ANTI"), 5));
    const QString desglose = frmNmAntCe->LblDesgloseSaldo->text();
    for (const char* parte : {"Consolidado año anterior", "1.000.000,00", "Causado última liquidación", "150.000,00",
                              "Anticipos del año", "200.000,00", "950.000,00"})
        EXPECT_TRUE(desglose.contains(QString::fromUtf8(parte))) << parte << " in " << desglose.toStdString();
    d()->QryNmAntce->Edit();
    d()->QryNmAntceVAL_ANTI->SetAsFloat(100000);
    EXPECT_TRUE(frmNmAntCe->LblDesgloseSaldo->text().contains(QStringLiteral("1.050.000,00")))
        << "the stored 200,000 replaced by 100,000: " << frmNmAntCe->LblDesgloseSaldo->text().toStdString();
    d()->QryNmAntce->Cancel();
    ASSERT_TRUE(frmNmAntCe->CambiarEmpresa(2));
    EXPECT_FALSE(frmNmAntCe->LblDesgloseSaldo->text().contains(QStringLiteral("Causado")))
        << "nothing accrued counts for the SENA";
    EXPECT_TRUE(frmNmAntCe->LblDesgloseSaldo->text().contains(QStringLiteral("999.000,00")));
}

// What cannot act is disabled: the date button outside insertion, moves and delete during it, and
// the list does not move off a new advance.
TEST_P(MainForm, WhatCannotActIsDisabled)
{
    Mostrar();
    EXPECT_FALSE(frmNmAntCe->ZsFecha1->isEnabled());
    d()->QryNmAntce->Edit();
    EXPECT_FALSE(frmNmAntCe->ZsFecha1->isEnabled()) << "the header of a stored advance is locked";
    d()->QryNmAntce->Cancel();
    NuevoAnticipo(1000);
    EXPECT_TRUE(frmNmAntCe->ZsFecha1->isEnabled());
    for (TDBNavigator::NavButton b : {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                                      TDBNavigator::nbLast, TDBNavigator::nbDelete})
        EXPECT_FALSE(frmNmAntCe->ZNvgdrFrm->Button(b)->isEnabled()) << b;
    frmNmAntCe->MostrarDetalle(false);
    const QModelIndex otra = frmNmAntCe->DBGFrm->Model()->index(3, 0);
    QTest::mouseClick(frmNmAntCe->DBGFrm->viewport(), Qt::LeftButton, {},
                      frmNmAntCe->DBGFrm->visualRect(otra).center());
    EXPECT_EQ(d()->QryNmAntce->State(), DataSetState::Insert) << "the new advance was neither saved nor left";
    EXPECT_EQ(Anticipos(), 5);
    d()->QryNmAntce->Cancel();
}

// The grids take the room the window gives; the detail's controls keep their places.
TEST_P(MainForm, TheGridsGrowWithTheWindow)
{
    Mostrar();
    frmNmAntCe->MostrarDetalle(true);
    const QRect valor = frmNmAntCe->DBEValAnti->geometry();
    const QSize lineas = frmNmAntCe->DBGrid1->size();
    frmNmAntCe->resize(1200, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(frmNmAntCe->DBEValAnti->geometry(), valor);
    EXPECT_GT(frmNmAntCe->DBGrid1->width(), lineas.width());
    EXPECT_GT(frmNmAntCe->DBGrid1->height(), lineas.height());
    EXPECT_EQ(frmNmAntCe->DBNavigator1->y(), frmNmAntCe->DBGrid1->geometry().bottom() + 8);
    const int grande = frmNmAntCe->DBGrid1->width();
    // Back to the designed size, shown again: nothing scrolls sideways, the grid gave back what it
    // took, and its navigator is in sight (the panel as designed is taller than the window).
    frmNmAntCe->resize(858, 523);
    frmNmAntCe->hide();
    frmNmAntCe->show();
    QCoreApplication::processEvents();
    EXPECT_GE(frmNmAntCe->DBGrid1->width(), 657) << "never smaller than designed";
    EXPECT_LT(frmNmAntCe->DBGrid1->width(), grande);
    auto* caja = frmNmAntCe->findChild<QScrollArea*>(QStringLiteral("ScBFrm"));
    ASSERT_NE(caja, nullptr);
    EXPECT_FALSE(caja->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(frmNmAntCe->DBNavigator1->isVisibleTo(frmNmAntCe));
    EXPECT_LE(frmNmAntCe->DBNavigator1->mapTo(caja->viewport(), QPoint(0, frmNmAntCe->DBNavigator1->height())).y(),
              caja->viewport()->height()) << "the lines' navigator is in sight";
}

INSTANTIATE_TEST_SUITE_P(Engines, MainForm, test::AllBackends(), test::BackendParamName);

}  // namespace
