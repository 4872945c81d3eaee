/*
 * Opens the module's library and passes a host's load and unload on to the two functions resolved
 * from it. Load does nothing unless both were found.
 */
#include "ModuleLibrary.h"
#include <QWidget>
#include <gtest/gtest.h>

namespace zentra::test {

namespace {
// Points into the string's own buffer, so the string must outlive the call; Load therefore keeps
// its texts in named variables.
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
    if (!Loaded()) ADD_FAILURE() << "ZVeLoadDllW or ZVeUnLoadDll missing";
}

zentra::TfrmFormaMaestro* ModuleLibrary::Load(const QString& database, const QString& user, const QString& password)
{
    if (!Loaded()) return nullptr;
    const QString protocol = QStringLiteral("SQLITE"), none, company = QStringLiteral("1"), version = QStringLiteral("1;1");
    const std::uint32_t id = m_load(0, U(protocol), U(database), U(none), U(user), U(password), U(company), U(none), U(version));
    // An id of 0 means no form; a window of another class also gives null.
    return id ? qobject_cast<zentra::TfrmFormaMaestro*>(QWidget::find(WId(id))) : nullptr;
}

void ModuleLibrary::Unload()
{
    if (m_unload) m_unload();
}

}  // namespace zentra::test
