// The main form as a clerk uses it, created as the module's load creates it, offscreen: the SENA
// mode and the balances shown across changes of company, and changes not saved yet that a close or
// a change of company must not lose.
#include "Application.h"
#include "Error.h"
#include "Globals.h"
#include "MessageService.h"
#include "NmAntceFixture.h"
#include "TDBEdit.h"
#include "TZentraDBgrid.h"
#include "TZsCmbCodigo.h"
#include "UNmAntCe.h"
#include "TfrxPreviewForm.h"
#include <QToolButton>
#include "TfrxReport.h"
#include <QApplication>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zentra;
using zt::U;

namespace {

class MainForm : public testing::TestWithParam<test::Backend> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(GetParam());
        base = std::make_unique<zt::BaseAnticipos>(GetParam());
        // Company 2 (NIT 899999034, the SENA) gets an accrued severance, so the mode shows in its balances.
        base->Exec(QStringLiteral("UPDATE NM_CESEN SET CES_CAUS = 70000 WHERE COD_EMPR = 2"));
        Application().SetTag(1);
        gStCodiUsua = base->user.code;
        gStPassUsua = base->user.password;
        gStTipoUsuario = base->user.type;
        servidor = base->NuevoServidor();
        dtmNmAntce = Application().CreateForm<TdtmNmAntce>(QStringLiteral("dtmNmAntce"));
        frmNmAntCe = Application().CreateForm<TfrmNmAntCe>(QStringLiteral("frmNmAntCe"));
        frmNmAntCe->DCOMCnction->SetAppServer(servidor);
        frmNmAntCe->Initialize();
        ASSERT_TRUE(d()->QryNmAntce->Active()) << mensajes.messages.join(u'\n').toStdString();
    }
    void TearDown() override
    {
        if (frmNmAntCe) {
            // Whatever a case left pending is dropped, so the form goes without asking.
            if (dtmNmAntce) {
                dtmNmAntce->QryNmDAntc->Cancel();
                dtmNmAntce->QryNmAntce->Cancel();
            }
            Application().Free(frmNmAntCe);
        }
        if (dtmNmAntce) Application().Free(dtmNmAntce);
        frmNmAntCe = nullptr;
        dtmNmAntce = nullptr;
        base.reset();
    }
    TdtmNmAntce* d() { return dtmNmAntce; }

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
    void Mostrar()
    {
        frmNmAntCe->resize(900, 600);
        frmNmAntCe->show();
        frmNmAntCe->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmNmAntCe));
    }
    void NuevoAnticipo(double valor)
    {
        d()->QryNmAntce->Insert();
        d()->QryNmAntceCOD_EMPL->SetAsFloat(1001);
        d()->QryNmAntceVAL_ANTI->SetAsFloat(valor);
    }
    int Anticipos() { return base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1")); }

    RecordingMessageService mensajes;
    std::unique_ptr<zt::BaseAnticipos> base;
    std::shared_ptr<zt::ServidorPrueba> servidor;
};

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
              QStringLiteral("Valor para anticipo no puede ser mayor que saldo de Cesantias."));
    EXPECT_EQ(zt::Refusal([&] { d()->QryNmAntceVAL_ANTI->SetAsFloat(4998000); }), QString());
    d()->QryNmAntce->Cancel();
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

// A close with an advance begun asks; what each answer leaves.
TEST_P(MainForm, ClosingWithChangesNotSavedAsksFirst)
{
    struct Caso {
        const char* nombre;
        double valor;
        Answer respuesta;
        bool cierra;
        int guardados;  // advances stored in company 1 afterwards, beyond the seeded five
        DataSetState estado;
    };
    const Caso casos[] = {
        {"cancelar", 1000, Answer::Cancel, false, 0, DataSetState::Insert},
        {"descartar", 1000, Answer::Discard, true, 0, DataSetState::Browse},
        {"grabar", 1000, Answer::Save, true, 1, DataSetState::Browse},
        {"grabar rechazado", 0, Answer::Save, false, 0, DataSetState::Insert},
    };
    const int antes = Anticipos();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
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
        base->Exec(QStringLiteral("DELETE FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI >= 41"));
    }
    // Nothing begun, or a new advance left untouched: nothing to ask.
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

TEST_P(MainForm, TitleIsStoredAndShownForEveryValueWritten)
{
    for (const QString& titulo : {QStringLiteral("Anticipos de diciembre"), QString()}) {
        mensajes.messages.clear();
        mensajes.kinds.clear();
        frmNmAntCe->SetTitulo(titulo);
        EXPECT_EQ(frmNmAntCe->Titulo(), titulo);
        EXPECT_EQ(mensajes.messages, QStringList{titulo});
        EXPECT_EQ(mensajes.kinds, QList<MessageKind>{MessageKind::Information});
    }
}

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

// The report belongs to the data module; its value event answers the two names exactly.
TEST_P(MainForm, TheReportLivesUnderTheDataModuleAndAnswersItsTwoVariables)
{
    for (const char* nombre : {"frxReporte", "PrinterSetupDialog1", "frxDBQryGnEmpre", "frxDBNmAntce", "frxDBNmDAntc"})
        EXPECT_NE(d()->findChild<QObject*>(QString::fromLatin1(nombre)), nullptr) << nombre;
    const struct {
        const char* variable;
        QVariant esperado;
    } casos[] = {
        {"gStNomProg", QStringLiteral("ZNmAntce")}, {"gStCodUsua", base->user.code},
        {"gstnomprog", QStringLiteral("sin tocar")}, {"gSmCodEmpr", QStringLiteral("sin tocar")},
    };
    for (const auto& c : casos) {
        QVariant valor = QStringLiteral("sin tocar");
        d()->frxReporteGetValue(QString::fromLatin1(c.variable), valor);
        EXPECT_EQ(valor, c.esperado) << c.variable;
    }
}

// The report walks the list: refused while something is being edited, and afterwards the list
// stands again on the advance that was current.
TEST_P(MainForm, TheReportIsRefusedWhileEditingAndLeavesTheListWhereItWas)
{
    NuevoAnticipo(1000);
    EXPECT_EQ(zt::Refusal([&] { frmNmAntCe->BitBtnReporte(frmNmAntCe->spbPreview); }),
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
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(-1));
    const QString contenido = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(contenido.contains(QStringLiteral("EMPRESA UNO")));
    EXPECT_TRUE(contenido.contains(QStringLiteral("Usuario: ") + base->user.code));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Número registros detalle:\\s+5\\b")).match(contenido).hasMatch()) << contenido.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, MainForm, test::AllBackends(), test::BackendParamName);

}  // namespace
