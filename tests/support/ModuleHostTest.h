#pragma once
// The fixture of the programs that load CNmAntce.zmod as a host does: a demo database on SQLite,
// its administrator signed in as a host's login leaves the session (company 1), and the library
// with its entry points resolved; what the test loaded is unloaded when it ends.
#include "ModuleLibrary.h"
#include "TestDatabase.h"
#include "TfrmFormaMaestro.h"
#include <gtest/gtest.h>
#include <memory>

namespace zentra::test {

class ModuleHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(Backend::Sqlite);
        user = db->InstallDemo();
        ASSERT_TRUE(module.Loaded());
        ModuleLibrary::SignIn(user);
    }
    void TearDown() override { module.Unload(); }
    // The main form of a load as the signed-in administrator, or null.
    TfrmFormaMaestro* Load() { return module.Load(*db, user); }

    std::unique_ptr<TestDatabase> db;
    TestUser user;
    ModuleLibrary module;
};

}  // namespace zentra::test
