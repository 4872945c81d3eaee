// The launcher's window with the module embedded as the launcher embeds it: closing it with an
// advance not saved asks first, and keeping the changes keeps the window and the module.
#include "Application.h"
#include "HostWindow.h"
#include "MessageService.h"
#include "ModuleHostTest.h"
#include "TfrmFormaMaestro.h"
#include <QPointer>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

class LauncherWindow : public test::ModuleHostTest {};

TEST_F(LauncherWindow, ClosingWithAnAdvanceNotSavedAsksAndCancelKeepsTheWindow)
{
    RecordingMessageService messages;
    auto* form = Load();
    ASSERT_NE(form, nullptr) << messages.messages.join(u'\n').toStdString();

    HostWindow window(module.ResizeFn(), module.UnloadFn());
    window.Embed(form);
    window.show();
    SClientDataSet* list = form->dtsFrm->DataSet();
    list->Insert();
    list->FieldByName(QStringLiteral("OBS_ERVA"))->SetAsString(QStringLiteral("SIN GRABAR"));

    messages.answers = {Answer::Cancel};
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(messages.questions.size(), 1);
    EXPECT_EQ(Application().FindComponent(QStringLiteral("frmNmAntCe")), form) << "the module stays loaded";
    EXPECT_EQ(list->State(), DataSetState::Insert);
    EXPECT_EQ(list->FieldByName(QStringLiteral("OBS_ERVA"))->DisplayText(), QStringLiteral("SIN GRABAR"));

    messages.answers = {Answer::Discard};
    QPointer<QObject> alive(form);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(alive.isNull()) << "the module was unloaded";
    EXPECT_EQ(messages.questions.size(), 2);
}

}  // namespace
