/*
 * Builds a small form derived from TfrmFormaMaestro against the test server and checks what the
 * base does for it: it runs FormCreate once the object is whole, names its components, keeps the
 * company in force and lists that company's rows. TfrmPrueba records the calls it receives, and
 * MasterFormTest seeds GN_NOTAS with rows of three companies, so the values listed tell which
 * company was read. The company also lives in globals shared by all forms, Application().Tag() and
 * gStCodiEmpr: SetUp sets the tag before a form is built, and TearDown resets both.
 */
#include "Application.h"
#include "Error.h"
#include "Globals.h"
#include "MessageService.h"
#include "TDBEdit.h"
#include "TZNavegador.h"
#include "TZNotas.h"
#include "TZSDBQbe.h"
#include "TZentraDBgrid.h"
#include "TZsCmbCodigo.h"
#include "TfrmFormaMaestro.h"
#include "WidgetsTestDb.h"
#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

namespace {

// A module's form as the module builds one: members made in its constructor, bound in its
// FormCreate before the master's. Its list is GN_NOTAS, which has COD_EMPR.
class TfrmPrueba : public TfrmFormaMaestro {
public:
    // The server is set first, because QryLista works through DCOMCnction. Nothing is opened here;
    // the list is bound in FormCreate.
    explicit TfrmPrueba(std::shared_ptr<IAppServer> server)
    {
        DCOMCnction->SetAppServer(std::move(server));
        QryLista = new SClientDataSet(this, QStringLiteral("QryLista"));
        QryLista->SetProviderName(QStringLiteral("DtsPGnNotas"));
        QryLista->SetRemoteServer(DCOMCnction);
        new SField(QryLista, QStringLiteral("COD_EMPR"), FieldType::SmallInt);
        new SField(QryLista, QStringLiteral("VAL_CAMP"), FieldType::String, 60);
        new SField(QryLista, QStringLiteral("ACT_USUA"), FieldType::String, 8);
        // The statement has no condition on the company, yet the tests expect the rows of the
        // current one alone, so this text must not be taken for the whole filter.
        QryLista->SQL().Add(QStringLiteral("SELECT COD_EMPR, VAL_CAMP, ACT_USUA FROM GN_NOTAS"));
        LblCodigo = new QLabel(QStringLiteral("&Identificación"), DetailPanel());
        LblCodigo->setObjectName(QStringLiteral("LblCodigo"));
        LblCodigo->move(15, 5);
        DbEdtCodigo = new TDBEdit(DetailPanel(), QStringLiteral("DbEdtCodigo"));
        DbEdtCodigo->setGeometry(14, 21, 84, 22);
        DbEdtCodigo->SetDataSource(dtsFrm);
        DbEdtCodigo->SetDataField(QStringLiteral("VAL_CAMP"));
        // Stays the last line, so that FormCreate sees true only if the whole constructor has run.
        constructed = true;
    }

    // Binds the list to the source and to the query component before calling the base, which must
    // already find them bound: when Construct returns, the first company's rows have been read.
    void FormCreate(QObject* sender) override
    {
        formCreateSawConstructed = constructed;
        ++formCreateCalls;
        dtsFrm->SetDataSet(QryLista);
        DBQbe1->SetDataset(QryLista);
        TfrmFormaMaestro::FormCreate(sender);
    }

    // The tag is read after the base's part, so companiesSeen holds the company in force once the
    // base has finished. The first call comes while the form is being built, for the initial
    // company.
    void cmbEmpresaChange(QObject* sender) override
    {
        TfrmFormaMaestro::cmbEmpresaChange(sender);
        companiesSeen << Application().Tag();
        senders << sender;
    }

    SClientDataSet* QryLista;
    QLabel* LblCodigo;
    TDBEdit* DbEdtCodigo;
    bool constructed = false;
    bool formCreateSawConstructed = false;
    int formCreateCalls = 0;
    QList<int> companiesSeen;
    QList<QObject*> senders;
};

// Gives each test the same user, current company and seeded rows, but not the form: tests build it
// themselves, since some must change the tag first.
class MasterFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        gStCodiUsua = WidgetsUser().code;
        // Company 2 is the second one this user may open. A form that wrongly fell back on the
        // first would show 1, which a starting value of 1 would hide.
        Application().SetTag(2);
        // Removes only the rows these tests own, including those left by a run that was cut short.
        WidgetsAdmin().Execute(QStringLiteral("DELETE FROM GN_NOTAS WHERE NOM_FORM = 'frmMaestro'"));
        // Company 3 is not open to this user, so "tres-a" must never turn up in a list.
        for (const auto& [company, value] :
             {std::pair{1, "uno-a"}, std::pair{1, "uno-b"}, std::pair{2, "dos-a"}, std::pair{3, "tres-a"}})
            WidgetsAdmin().Execute(
                QStringLiteral("INSERT INTO GN_NOTAS (COD_EMPR, NOM_FORM, NOM_CAMP, VAL_CAMP, ACT_USUA) "
                               "VALUES (:E, 'frmMaestro', 'X', :V, 'PRUEBA')"),
                {company, QString::fromLatin1(value)});
    }
    // The form goes before the globals it works with are reset. A test that built none deletes a
    // null pointer, which does nothing.
    void TearDown() override
    {
        delete form;
        Application().SetTag(0);
        gStCodiEmpr.clear();
    }
    // Reads the rows by number, without moving the current record, and sorts the values because
    // the statement sets no order.
    QStringList ListValues()
    {
        QStringList out;
        SField* f = form->QryLista->FieldByName(QStringLiteral("VAL_CAMP"));
        for (int r = 0; r < form->QryLista->RowCount(); ++r) out << form->QryLista->RowValue(r, f).toString();
        out.sort();
        return out;
    }

    RecordingMessageService messages;
    TfrmPrueba* form = nullptr;
};

// A virtual call made in the base's constructor would run the base's FormCreate and never the
// derived one, so the call has to come from Construct, after the derived constructor has ended.
// Initialize must not repeat it.
TEST_F(MasterFormTest, FormCreateRunsInTheDerivedFormAfterItsConstructorOnce)
{
    form = TfrmFormaMaestro::Construct<TfrmPrueba>(WidgetsServer());
    EXPECT_EQ(form->formCreateCalls, 1);
    EXPECT_TRUE(form->formCreateSawConstructed);
    form->Initialize();
    EXPECT_EQ(form->formCreateCalls, 1);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

TEST_F(MasterFormTest, ComponentsAreFoundByName)
{
    form = TfrmFormaMaestro::Construct<TfrmPrueba>(WidgetsServer());
    // Checks that the object names are set. The typed lookups below go further and must return the
    // very object the form's member points to.
    for (const char* name : {"DCOMCnction", "CdsGnEmpre", "dtsFrm"})
        EXPECT_NE(form->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form->findChild<TZentraDBgrid*>(QStringLiteral("DBGFrm")), form->DBGFrm);
    EXPECT_EQ(form->findChild<QScrollArea*>(QStringLiteral("ScBFrm")), form->ScBFrm);
    EXPECT_EQ(form->findChild<TZSDBQbe*>(QStringLiteral("DBQbe1")), form->DBQbe1);
    EXPECT_EQ(form->findChild<TZNavegador*>(QStringLiteral("ZNvgdrFrm")), form->ZNvgdrFrm);
    EXPECT_EQ(form->findChild<TZNotas*>(QStringLiteral("NotasZentra")), form->NotasZentra);
    EXPECT_EQ(form->findChild<TZsCmbCodigo*>(QStringLiteral("cmbEmpresa")), form->cmbEmpresa);
    EXPECT_EQ(form->findChild<TDBEdit*>(QStringLiteral("DBEUsuario")), form->DBEUsuario);
    for (const char* name : {"PnlFrmPrncpal", "Panel2", "pnlAuditor", "spbReporte", "spbPreview"})
        EXPECT_NE(form->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    for (const char* name : {"Imprimir1", "Imprimir3", "PrepararPgina1"})
        EXPECT_NE(form->findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form->findChild<TDBEdit*>(QStringLiteral("DbEdtCodigo"))->parentWidget(), form->DetailPanel());
    EXPECT_TRUE(form->IsPreviewCommand(form->spbPreview));
    EXPECT_FALSE(form->IsPreviewCommand(form->spbReporte));
}

TEST_F(MasterFormTest, OffersTheUsersCompaniesOnTheCurrentOneAndListsItsRows)
{
    form = TfrmFormaMaestro::Construct<TfrmPrueba>(WidgetsServer());
    // The seeded rows include company 3, but only the two this user may open are offered.
    EXPECT_EQ(form->cmbEmpresa->Codigos().Lines(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(form->cmbEmpresa->Codigo(), QStringLiteral("2"));
    EXPECT_EQ(form->CdsGnEmpre->FieldByName(QStringLiteral("NIT_EMPR"))->AsString(), QStringLiteral("899999034"));
    EXPECT_EQ(ListValues(), QStringList{QStringLiteral("dos-a")});
    EXPECT_EQ(form->companiesSeen, QList<int>{2}) << "raised once for the initial company";
    // The digit 2 must not appear in the statement, which shows that the company's number is not
    // written into its text.
    EXPECT_FALSE(form->QryLista->CommandText().contains(QLatin1Char('2')));
}

TEST_F(MasterFormTest, ChoosingACompanyMakesItCurrentThenCallsTheDerivedHandler)
{
    form = TfrmFormaMaestro::Construct<TfrmPrueba>(WidgetsServer());
    form->show();
    // Drops the call made for the initial company. The senders are not cleared, so they must hold
    // two entries, one for that call and one for the choice made here.
    form->companiesSeen.clear();
    form->cmbEmpresa->setFocus();
    // The list reads 1, 2 and stands on 2, so one step up chooses company 1.
    QTest::keyClick(form->cmbEmpresa, Qt::Key_Up);
    EXPECT_EQ(Application().Tag(), 1);
    EXPECT_EQ(gStCodiEmpr, QStringLiteral("1"));
    EXPECT_EQ(form->companiesSeen, QList<int>{1});
    EXPECT_EQ(form->senders, (QList<QObject*>{form->cmbEmpresa, form->cmbEmpresa}));
    EXPECT_EQ(form->CdsGnEmpre->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger(), 1);
    EXPECT_EQ(ListValues(), (QStringList{QStringLiteral("uno-a"), QStringLiteral("uno-b")}));
    EXPECT_EQ(form->DBEUsuario->text(), QStringLiteral("PRUEBA"));
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

// The server is handed the company the user chose; it never reads the application's tag itself.
TEST_F(MasterFormTest, RemoteFunctionsRunInTheCompanyChosen)
{
    WidgetsAdmin().Execute(QStringLiteral("DELETE FROM NM_FACON WHERE COD_CONC = 120"));
    // One concept with a different factor in each company, so the value worked out tells which
    // company the server used: 1000 * 1 = 1000 in company 1, 1000 * 0.5 = 500 in company 2.
    WidgetsAdmin().Execute(
        QStringLiteral("INSERT INTO NM_FACON (COD_EMPR, COD_CONC, FAC_CONC) VALUES (1, 120, 1), (2, 120, 0.5)"));
    form = TfrmFormaMaestro::Construct<TfrmPrueba>(WidgetsServer());
    // Runs the same remote function each time and takes the first item of the list it returns;
    // only the company can change the answer.
    auto valued = [&] {
        QVariant result;
        QString error;
        EXPECT_EQ(form->ExecRemoteFunction(QStringLiteral("LiquidarConcepto"),
                                           QVariantList{1.0, QStringLiteral("C-1"), 120, 1000.0}, result, error),
                  0)
            << error.toStdString();
        return result.toList().value(0).toDouble();
    };
    EXPECT_EQ(valued(), 500.0) << "the initial company, 2";
    ASSERT_TRUE(form->CambiarEmpresa(1));
    EXPECT_EQ(valued(), 1000.0);
    // With the tag at 2, a server that looked at it would answer 500. The 1000 shows that it keeps
    // the company given by CambiarEmpresa.
    Application().SetTag(2);
    EXPECT_EQ(valued(), 1000.0) << "a tag changed behind the form's back does not reach the server";
    // A refused change must leave the server in company 1, not halfway to 3.
    EXPECT_FALSE(form->CambiarEmpresa(3));
    EXPECT_EQ(valued(), 1000.0);
}

TEST_F(MasterFormTest, ACompanyTheUserMayNotOpenGivesWayToTheFirstOne)
{
    // The tag must be changed before the form is built, because the initial company is chosen
    // during Construct.
    Application().SetTag(3);
    form = TfrmFormaMaestro::Construct<TfrmPrueba>(WidgetsServer());
    EXPECT_EQ(Application().Tag(), 1);
    // The same rule holds later: the change is refused and the tag stays at 1.
    EXPECT_FALSE(form->CambiarEmpresa(3));
    EXPECT_EQ(Application().Tag(), 1);
}

TEST_F(MasterFormTest, ResizesPassTheHostsValuesThrough)
{
    form = TfrmFormaMaestro::Construct<TfrmPrueba>(WidgetsServer());
    form->CambiarTamano(866, 543);
    EXPECT_EQ(form->size(), QSize(866, 543));
    // Only the height changes; the width of 866 from the call before must stay.
    form->CambiarAltura(400);
    EXPECT_EQ(form->size(), QSize(866, 400));
    form->SetClientHeight(523);
    EXPECT_EQ(form->ClientHeight(), 523);
}

TEST_F(MasterFormTest, TheDetailPanelGrowsToHoldItsControls)
{
    form = TfrmFormaMaestro::Construct<TfrmPrueba>(WidgetsServer());
    auto* far = new QLabel(QStringLiteral("lejos"), form->DetailPanel());
    // The label ends at 600 + 60 = 660 across and 400 + 20 = 420 down, the least size the panel
    // must then ask for.
    far->setGeometry(600, 400, 60, 20);
    // The label was added after the form was built, so the panel has to be measured again.
    form->AjustarPanelDetalle();
    EXPECT_GE(form->DetailPanel()->minimumWidth(), 660);
    EXPECT_GE(form->DetailPanel()->minimumHeight(), 420);
}

// A server whose remote functions throw, as a lost connection would.
class ThrowingServer : public IAppServer {
public:
    QString UserCode() const override { return QString(); }
    QString UserType() const override { return QString(); }
    // Does nothing instead of throwing, as do the transaction calls, so a test gets as far as the
    // remote function and the failure comes from there.
    void SetCompany(int) override {}
    ResultSet Open(const QString&, const ParsedSql&, const QVariantList&) override
    {
        throw Error(QStringLiteral("sin conexión"));
    }
    qint64 ApplyUpdate(const QString&, const RowDelta&) override { throw Error(QStringLiteral("sin conexión")); }
    QVariant EjecutarSQL(QVariant&, QVariant&, QString&) override { return 1; }
    void BuscarPathProgramaArreglo(QVariant&, const QString&, QString&, QString&, QVariant&) override {}
    int ExecRemoteFunction(const QString&, const QVariant&, QVariant&, QString&) override
    {
        // The only error here with a text and a code of its own; the test looks for this exact
        // text.
        throw Error(QStringLiteral("Se perdió la conexión con el servidor."), ErrorCode::ConnectionLost);
    }
    void LockContractForSave(int, double, const QString&) override { throw Error(QStringLiteral("sin conexión")); }
    void SerializeNumbering(int) override { throw Error(QStringLiteral("sin conexión")); }
    void BeginTransaction() override {}
    void CommitTransaction() override {}
    void RollbackTransaction() override {}
    bool InTransaction() const override { return false; }
    qint64 RequestCount() const override { return 0; }
};

// Two kinds of failure must look alike to the caller, as a result other than 0 with a text in
// error: a function the server does not know, and an exception thrown on the way. The exception
// must not leave ExecRemoteFunction.
TEST_F(MasterFormTest, ExecRemoteFunctionReportsFailuresThroughItsResult)
{
    form = TfrmFormaMaestro::Construct<TfrmPrueba>(WidgetsServer());
    QVariant result;
    QString error;
    EXPECT_NE(form->ExecRemoteFunction(QStringLiteral("NoExiste"), QVariantList{}, result, error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("NoExiste")));

    // Replaces the server under a form already built, since building one needs a server that
    // answers.
    form->DCOMCnction->SetAppServer(std::make_shared<ThrowingServer>());
    // Cleared so that the text of the first failure cannot pass for that of the second.
    error.clear();
    EXPECT_NE(form->ExecRemoteFunction(QStringLiteral("LiquidarConcepto"), QVariantList{}, result, error), 0);
    EXPECT_EQ(error, QStringLiteral("Se perdió la conexión con el servidor."));
}

TEST_F(MasterFormTest, NvAsignarRptPreviewKeepsTheComponentsUpToTheLastIndex)
{
    form = TfrmFormaMaestro::Construct<TfrmPrueba>(WidgetsServer());
    QObject a, b;
    // The index is that of the last component to keep and not a count: 0 keeps the first one and
    // drops b.
    form->NvAsignarRptPreview({&a, &b}, 0);
    EXPECT_EQ(form->RptPreviewComponents(), QList<QObject*>{&a});
}

}  // namespace
