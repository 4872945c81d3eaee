#include <QCoreApplication>
#include <gtest/gtest.h>

// No widgets: the writers run in batch jobs too.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
