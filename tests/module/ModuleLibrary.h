#pragma once
// CNmAntce.zmod loaded with QLibrary and its load and unload resolved, as a host does; Load gives
// the main form of a load with these credentials on a SQLite database (company 1), or null.
#include "CNmAntce.h"
#include "TfrmFormaMaestro.h"
#include <QLibrary>
#include <QString>

namespace zentra::test {

class ModuleLibrary {
public:
    // Fails the test (ADD_FAILURE) when the library or its exports cannot be had.
    ModuleLibrary();
    bool Loaded() const { return m_load && m_unload; }
    zentra::TfrmFormaMaestro* Load(const QString& database, const QString& user, const QString& password);
    void Unload();

private:
    QLibrary m_library;
    decltype(&ZVeLoadDllW) m_load = nullptr;
    decltype(&ZVeUnLoadDll) m_unload = nullptr;
};

}  // namespace zentra::test
