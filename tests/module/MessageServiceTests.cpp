// The module's load decides how the user is told things only when its host did not: a host that
// installed nothing gets message boxes, one that installed its own service keeps it.
#include "MessageService.h"
#include "ModuleLibrary.h"
#include "TMessageBoxService.h"
#include "TestDatabase.h"
#include <gtest/gtest.h>

using namespace zentra;

namespace {

class LoadMessages : public testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<test::TestDatabase>(test::Backend::Sqlite);
        user = db->InstallDemo();
        test::ModuleLibrary::SignIn(user);
    }
    void TearDown() override { module.Unload(); }
    bool Load() { return module.Load(*db, user) != nullptr; }

    std::unique_ptr<test::TestDatabase> db;
    test::TestUser user;
    test::ModuleLibrary module;
};

TEST_F(LoadMessages, AHostThatInstalledNothingGetsMessageBoxes)
{
    ASSERT_FALSE(MessageServiceInstalled());
    ASSERT_TRUE(Load());
    EXPECT_NE(dynamic_cast<TMessageBoxService*>(&MessageService()), nullptr);
}

TEST_F(LoadMessages, AHostsOwnServiceIsKept)
{
    {
        RecordingMessageService messages;
        ASSERT_TRUE(Load()) << messages.messages.join(u'\n').toStdString();
        EXPECT_EQ(&MessageService(), &messages);
        module.Unload();
    }
    EXPECT_FALSE(MessageServiceInstalled()) << "the load installed no default behind the host's service";
}

}  // namespace
