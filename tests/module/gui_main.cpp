#include <QApplication>
#include <gtest/gtest.h>

// Listing the tests (ctest's discovery) needs no display; running them needs the application a
// host creates before it loads the module.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
