// SPDX-License-Identifier: MIT
#include "support/questions.h"
#include "support/testnames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

TEST(TestNames, NoneShowsAParametersBytes)
{
    EXPECT_TRUE(testsupport::NoTestNameShowsParameterBytes());
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings of their own: no test reads or changes the user's.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::FailOnQuestions();
    return RUN_ALL_TESTS();
}
