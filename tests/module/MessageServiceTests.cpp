// The module's load decides how the user is told things only when its host did not: a host that
// installed nothing gets message boxes, one that installed its own service keeps it.
#include "Application.h"
#include "CNmAntce.h"
#include "Globals.h"
#include "MessageService.h"
#include "TMessageBoxService.h"
#include "TestDatabase.h"
#include <QApplication>
#include <QLibrary>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

const char16_t* U(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

class LoadMessages : public testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<test::TestDatabase>(test::Backend::Sqlite);
        user = db->InstallDemo();
        library.setFileName(QString::fromUtf8(CNMANTCE_PATH));
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
        load = reinterpret_cast<decltype(&ZVeLoadDllW)>(library.resolve("ZVeLoadDllW"));
        unload = reinterpret_cast<decltype(&ZVeUnLoadDll)>(library.resolve("ZVeUnLoadDll"));
        ASSERT_TRUE(load && unload);
        ResetSessionGlobals();
        gStCodiUsua = user.code;
        Application().SetTag(1);
    }
    void TearDown() override
    {
        if (unload) unload();
    }
    std::uint32_t Load()
    {
        const QString protocolo = QStringLiteral("SQLITE"), nada, empresa = QStringLiteral("1"), version = QStringLiteral("1;1");
        return load(0, U(protocolo), U(db->SqliteFile()), U(nada), U(user.code), U(user.password), U(empresa), U(nada),
                    U(version));
    }

    std::unique_ptr<test::TestDatabase> db;
    test::TestUser user;
    QLibrary library;
    decltype(&ZVeLoadDllW) load = nullptr;
    decltype(&ZVeUnLoadDll) unload = nullptr;
};

TEST_F(LoadMessages, AHostThatInstalledNothingGetsMessageBoxes)
{
    ASSERT_FALSE(MessageServiceInstalled());
    ASSERT_NE(Load(), 0u);
    EXPECT_NE(dynamic_cast<TMessageBoxService*>(&MessageService()), nullptr);
}

TEST_F(LoadMessages, AHostsOwnServiceIsKept)
{
    {
        RecordingMessageService messages;
        ASSERT_NE(Load(), 0u) << messages.messages.join(u'\n').toStdString();
        EXPECT_EQ(&MessageService(), &messages);
        unload();
    }
    EXPECT_FALSE(MessageServiceInstalled()) << "the load installed no default behind the host's service";
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
