// SPDX-License-Identifier: MIT
#include "support/questions.h"
#include "support/testnames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSettings>
#include <QTemporaryDir>

TEST(TestNames, NoneShowsAParametersBytes)
{
    EXPECT_TRUE(testsupport::NoTestNameShowsParameterBytes());
}

namespace {

// A test process whose first picture Qt decoded on a worker thread ends
// with LeakSanitizer's tracer crashing on the main thread's table of
// thread-local storage (a fault of the tracer's, always the same test).
// The program reads its first picture on the main thread; the tests do
// too: a small one of each kind Qt writes.
void ReadAPictureHere()
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        QBuffer bytes;
        bytes.open(QIODevice::ReadWrite);
        if (!picture.save(&bytes, format.constData()))
            continue;
        bytes.seek(0);
        QImageReader(&bytes, format).read();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No window of a test keeps recovery copies unless the test asks for
    // them: a folder below a file cannot be made.
    qputenv("XDG_STATE_HOME", "/dev/null/velumbra-tests");
    QApplication app(argc, argv);
    ReadAPictureHere();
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
