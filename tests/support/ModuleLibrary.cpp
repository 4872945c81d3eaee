/*
 * Loads the module's library and drives it through its three exported functions. The constructor
 * resolves them, and both forms of Load return null unless all three were found. Load passes its
 * texts as UTF-16 and turns the window id it gets back into the main form. SignIn works apart from
 * the library: it fills the session globals of the process, and a test that needs them calls it
 * before Load.
 */
#include "ModuleLibrary.h"
#include "Application.h"
#include "Globals.h"
#include <QWidget>
#include <gtest/gtest.h>

namespace zentra::test {

namespace {
// The pointer borrows the string's own buffer, so the QString must outlive the call that uses it.
// That is why Load keeps its texts in named variables.
const char16_t* U(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }
}  // namespace

ModuleLibrary::ModuleLibrary() : m_library(QString::fromUtf8(CNMANTCE_PATH))
{
    if (!m_library.load()) {
        ADD_FAILURE() << m_library.errorString().toStdString();
        return;
    }
    m_load = reinterpret_cast<decltype(&ZVeLoadDllW)>(m_library.resolve("ZVeLoadDllW"));
    m_unload = reinterpret_cast<decltype(&ZVeUnLoadDll)>(m_library.resolve("ZVeUnLoadDll"));
    m_resize = reinterpret_cast<decltype(&CambiarTamano)>(m_library.resolve("CambiarTamano"));
    if (!Loaded()) ADD_FAILURE() << "ZVeLoadDllW, ZVeUnLoadDll or CambiarTamano missing";
}

void ModuleLibrary::SignIn(const TestUser& user)
{
    ResetSessionGlobals();
    gStCodiUsua = user.code;
    gStPassUsua = user.password;
    gStTipoUsuario = user.type;
    gStCodiEmpr = QStringLiteral("1");
    Application().SetTag(1);
}

zentra::TfrmFormaMaestro* ModuleLibrary::Load(const QString& database, const QString& user, const QString& password)
{
    if (!Loaded()) return nullptr;
    const QString protocol = QStringLiteral("SQLITE"), none, company = QStringLiteral("1"),
                  version = QStringLiteral("1;1");
    const std::uint32_t id =
        m_load(0, U(protocol), U(database), U(none), U(user), U(password), U(company), U(none), U(version));
    // An id of zero gives null, and so does an id whose widget is not found or is of another
    // class.
    return id ? qobject_cast<zentra::TfrmFormaMaestro*>(QWidget::find(WId(id))) : nullptr;
}

zentra::TfrmFormaMaestro* ModuleLibrary::Load(const TestDatabase& db, const TestUser& user)
{
    if (db.GetBackend() == Backend::Sqlite) return Load(db.SqliteFile(), user.code, user.password);
    if (!Loaded()) return nullptr;
    const ServerConfig c = db.ConfigFor(user);
    const QString protocol = QStringLiteral("POSTGRESQL"), server = QStringLiteral("%1:%2").arg(c.host).arg(c.port),
                  none, company = QStringLiteral("1"), version = QStringLiteral("1;1");
    const std::uint32_t id =
        m_load(0, U(protocol), U(c.database), U(server), U(c.user), U(c.password), U(company), U(none), U(version));
    return id ? qobject_cast<zentra::TfrmFormaMaestro*>(QWidget::find(WId(id))) : nullptr;
}

void ModuleLibrary::Unload()
{
    // Without the resolved function, as after a failed load, this does nothing, so a fixture can
    // call it regardless.
    if (m_unload) m_unload();
}

void ModuleLibrary::Resize(int width, int height)
{
    if (m_resize) m_resize(width, height);
}

}  // namespace zentra::test
