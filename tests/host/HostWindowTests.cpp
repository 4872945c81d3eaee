// The launcher's window with the module embedded as the launcher embeds it: closing it with an
// advance not saved asks first, and keeping the changes keeps the window and the module.
#include "Application.h"
#include "CNmAntce.h"
#include "Globals.h"
#include "HostWindow.h"
#include "MessageService.h"
#include "TestDatabase.h"
#include "TfrmFormaMaestro.h"
#include <QApplication>
#include <QLibrary>
#include <QPointer>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

const char16_t* U(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

TEST(HostWindow, ClosingWithAnAdvanceNotSavedAsksAndCancelKeepsTheWindow)
{
    RecordingMessageService messages;
    test::TestDatabase db(test::Backend::Sqlite);
    const test::TestUser user = db.InstallDemo();
    QLibrary library(QString::fromUtf8(CNMANTCE_PATH));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    const auto load = reinterpret_cast<decltype(&ZVeLoadDllW)>(library.resolve("ZVeLoadDllW"));
    const auto unload = reinterpret_cast<decltype(&ZVeUnLoadDll)>(library.resolve("ZVeUnLoadDll"));
    const auto resize = reinterpret_cast<decltype(&CambiarTamano)>(library.resolve("CambiarTamano"));
    ASSERT_TRUE(load && unload && resize);
    gStCodiUsua = user.code;
    gStPassUsua = user.password;
    gStTipoUsuario = user.type;
    Application().SetTag(1);
    const QString protocolo = QStringLiteral("SQLITE"), nada, empresa = QStringLiteral("1"), version = QStringLiteral("1;1");
    const std::uint32_t id = load(0, U(protocolo), U(db.SqliteFile()), U(nada), U(user.code), U(user.password), U(empresa),
                                  U(nada), U(version));
    auto* form = qobject_cast<TfrmFormaMaestro*>(QWidget::find(WId(id)));
    ASSERT_NE(form, nullptr) << messages.messages.join(u'\n').toStdString();

    HostWindow window(resize, unload);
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
