// The module loaded, used, unloaded and loaded again the way a host does it, with the objects that
// outlive others on the way (the data module after its main form, the lookup dialog after the
// button it opened for). Built also with AddressSanitizer by the test command, so a pointer kept
// into a freed object fails the run.
#include "Application.h"
#include "Error.h"
#include "MessageService.h"
#include "ModuleHostTest.h"
#include "SClientDataSet.h"
#include "TZPField.h"
#include "TZQbeDialog.h"
#include "TZSDBQbe.h"
#include "TfrmFormaMaestro.h"
#include <QAbstractItemModel>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

class ModuleReload : public test::ModuleHostTest {
protected:
    // The employee picked in the lookup dialog, as a clerk picks it: the prompt answered with no
    // criteria, the employee's row chosen in the list, Aceptar.
    void Pick(TfrmFormaMaestro* form, const QString& employee)
    {
        auto* button = form->findChild<TZPField*>(QStringLiteral("ZPFBiEmple"));
        auto* dialog = qobject_cast<QDialog*>(Application().FindComponent(QStringLiteral("Captura")));
        ASSERT_TRUE(button && dialog);
        dialog->findChild<TZSDBQbe*>(QStringLiteral("ZSDBQbe1"))->ExecDialog = [](TZQbeDialog&) { return true; };
        bool picked = false;
        QTimer steps;
        steps.setSingleShot(true);
        QObject::connect(&steps, &QTimer::timeout, dialog, [&] {
            auto* grid = dialog->findChild<QTableView*>(QStringLiteral("DBGrid1"));
            for (int row = 0; grid && row < grid->model()->rowCount(); ++row) {
                const QModelIndex cell = grid->model()->index(row, 0);
                if (cell.data().toString() != employee) continue;
                grid->setCurrentIndex(cell);
                dialog->findChild<QPushButton*>(QStringLiteral("BitBtnAceptar"))->click();
                picked = true;
                break;
            }
            if (dialog->isVisible()) dialog->reject();
        });
        steps.start(0);
        button->Click();
        EXPECT_TRUE(picked);
    }

    // What a clerk does in one sitting: both companies, a new advance saved and settled, edited,
    // deleted, the lines of every advance shown on the way.
    void Work(TfrmFormaMaestro* form)
    {
        SClientDataSet* list = form->dtsFrm->DataSet();
        ASSERT_TRUE(list->Active());
        ASSERT_TRUE(form->CambiarEmpresa(2));
        ASSERT_TRUE(form->CambiarEmpresa(1));
        for (list->First(); !list->Eof(); list->Next()) list->FieldByName(QStringLiteral("DtfSaldo"))->AsFloat();
        list->Insert();
        Pick(form, QStringLiteral("52345678"));
        ASSERT_EQ(list->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(), 52345678);
        list->FieldByName(QStringLiteral("VAL_ANTI"))->SetAsFloat(1000);
        list->Post();
        list->Edit();
        list->FieldByName(QStringLiteral("VAL_ANTI"))->SetAsFloat(2000);
        list->Post();
        list->Delete();
        module.Resize(700, 500);
    }

    RecordingMessageService messages;
};

TEST_F(ModuleReload, LoadWorkUnloadAndLoadAgain)
{
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        TfrmFormaMaestro* form = Load();
        ASSERT_NE(form, nullptr) << messages.messages.join(u'\n').toStdString();
        Work(form);
        QPointer<QObject> data = Application().FindComponent(QStringLiteral("dtmNmAntce"));
        module.Unload();
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(Application().FindComponent(QStringLiteral("frmNmAntCe")), nullptr);
    }
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

// A host that deletes the form's window itself leaves the data module and the lookup dialog
// alive: they must not use the form that went, and the unload frees them cleanly.
TEST_F(ModuleReload, AFormTheHostDeletesLeavesNothingDangling)
{
    TfrmFormaMaestro* form = Load();
    ASSERT_NE(form, nullptr);
    Work(form);
    delete form;
    module.Resize(640, 480);  // no main form: nothing happens
    QObject* data = Application().FindComponent(QStringLiteral("dtmNmAntce"));
    ASSERT_NE(data, nullptr);
    // The data module's datasets lost their connection and company list with the form: using them
    // is a clear refusal, not a read of freed memory.
    auto* anticipos = data->findChild<SClientDataSet*>(QStringLiteral("QryNmAntce"));
    ASSERT_NE(anticipos, nullptr);
    EXPECT_EQ(anticipos->RemoteServer(), nullptr);
    EXPECT_EQ(anticipos->FieldByName(QStringLiteral("dtfNmbEmpresa"))->LookupDataSet(), nullptr);
    EXPECT_THROW(anticipos->Refresh(), Error);
    module.Unload();
    EXPECT_EQ(Application().FindComponent(QStringLiteral("dtmNmAntce")), nullptr);
    TfrmFormaMaestro* again = Load();
    ASSERT_NE(again, nullptr) << messages.messages.join(u'\n').toStdString();
    Work(again);
}

}  // namespace
