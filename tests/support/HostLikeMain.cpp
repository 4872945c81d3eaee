// The main of the programs that load CNmAntce.zmod as a host does: only the application a host
// creates before the load (no message service, no translation: what the load does about them is
// under test). Listing the tests (ctest's discovery) needs no display.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
