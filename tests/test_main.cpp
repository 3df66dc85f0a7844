// SPDX-License-Identifier: MIT
#include "support/firstpicture.h"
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
    // No window of a test keeps recovery copies unless the test asks for
    // them: a folder below a file cannot be made.
    qputenv("XDG_STATE_HOME", "/dev/null/velumbra-tests");
    QApplication app(argc, argv);
    testsupport::ReadAPictureHere();
    // Settings of their own, named as the program names them: no test reads
    // or changes the user's.
    QCoreApplication::setOrganizationName(QStringLiteral("velumbra"));
    QCoreApplication::setApplicationName(QStringLiteral("Velumbra"));
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::FailOnQuestions();
    return RUN_ALL_TESTS();
}
