// SPDX-License-Identifier: MIT
// The tests of the program's start-up pieces run without the window and
// its panels: a plain application is all they need.
#include "support/testnames.h"

#include <gtest/gtest.h>

#include <QApplication>

TEST(TestNames, NoneShowsAParametersBytes)
{
    EXPECT_TRUE(testsupport::NoTestNameShowsParameterBytes());
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
