#pragma once
// CNmAntce.zmod loaded with QLibrary and its load, unload and resize resolved, as a host does.
#include "CNmAntce.h"
#include "TestDatabase.h"
#include "TfrmFormaMaestro.h"
#include <QLibrary>
#include <QString>

namespace zentra::test {

class ModuleLibrary {
public:
    // Fails the test (ADD_FAILURE) when the library or its exports cannot be had.
    ModuleLibrary();
    bool Loaded() const { return m_load && m_unload && m_resize; }

    // What a host's login leaves for the load: the session globals of this user, company 1.
    static void SignIn(const TestUser& user);
    // The main form of a load with these credentials on a SQLite database (company 1), or null.
    zentra::TfrmFormaMaestro* Load(const QString& database, const QString& user, const QString& password);
    // The same on the test database of either engine.
    zentra::TfrmFormaMaestro* Load(const TestDatabase& db, const TestUser& user);
    void Unload();
    void Resize(int width, int height);

    // The entry points themselves, for a host window that calls them.
    decltype(&ZVeUnLoadDll) UnloadFn() const { return m_unload; }
    decltype(&CambiarTamano) ResizeFn() const { return m_resize; }

private:
    QLibrary m_library;
    decltype(&ZVeLoadDllW) m_load = nullptr;
    decltype(&ZVeUnLoadDll) m_unload = nullptr;
    decltype(&CambiarTamano) m_resize = nullptr;
};

}  // namespace zentra::test
