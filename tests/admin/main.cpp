#include <QCoreApplication>
#include <gtest/gtest.h>

// No widgets: the rules must run without a window.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
