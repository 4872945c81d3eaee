// The module's load decides how the user is told things only when its host did not: a host that
// installed nothing gets message boxes, one that installed its own service keeps it.
#include "MessageService.h"
#include "ModuleHostTest.h"
#include "TMessageBoxService.h"
#include <gtest/gtest.h>

using namespace zentra;

namespace {

class LoadMessages : public test::ModuleHostTest {};

TEST_F(LoadMessages, AHostThatInstalledNothingGetsMessageBoxes)
{
    ASSERT_FALSE(MessageServiceInstalled());
    ASSERT_NE(Load(), nullptr);
    EXPECT_NE(dynamic_cast<TMessageBoxService*>(&MessageService()), nullptr);
}

TEST_F(LoadMessages, AHostsOwnServiceIsKept)
{
    {
        RecordingMessageService messages;
        ASSERT_NE(Load(), nullptr) << messages.messages.join(u'\n').toStdString();
        EXPECT_EQ(&MessageService(), &messages);
        module.Unload();
    }
    EXPECT_FALSE(MessageServiceInstalled()) << "the load installed no default behind the host's service";
}

}  // namespace
