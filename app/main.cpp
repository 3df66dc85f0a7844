// SPDX-License-Identifier: MIT
// velumbra [PICTURE]...: the window, opening PICTURE when one is given; each
// further picture opens in a Velumbra of its own.
// velumbra --export ...: the exports without a window.
#include "app/commandline.h"
#include "app/exportcommand.h"
#include "app/newwindows.h"
#include "app/qttranslations.h"
#include "app/signalending.h"
#include "editor/form1.h"
#include "editor/recovery/recoveryoffer.h"
#include "loader/pictureahead.h"
#include "toolkit/filename.h"
#include "toolkit/heap.h"
#include "toolkit/msgbox.h"
#include "toolkit/qtpool.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// Errors that escape a handler end the program with a report, not a crash.
class Application : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            tk::MsgBox(nullptr, tk::MsgIcon::Critical, QStringLiteral("Velumbra"),
                       QCoreApplication::translate("Main", "Velumbra has to close: %1")
                           .arg(QString::fromLocal8Bit(e.what())));
            QApplication::exit(1);
            return false;
        }
    }
};

// Answers --help, --version or a wrong argument in the user's language. A
// plain application holds the translation: answering needs no display.
int Answer(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstallOwnTranslations(app, QLocale());
    const CommandLine cl = ParseCommandLine(argc, argv);
    switch (cl.action) {
    case CommandAction::Help: std::fputs(HelpText().toLocal8Bit().constData(), stdout); return 0;
    case CommandAction::Version: std::fputs(VersionText().toLocal8Bit().constData(), stdout); return 0;
    case CommandAction::Error:
    case CommandAction::Export:
    case CommandAction::Run: break;
    }
    const QString text =
        QCoreApplication::translate("Main", "velumbra: %1\nTry 'velumbra --help' for more information.\n");
    std::fputs(text.arg(cl.error).toLocal8Bit().constData(), stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Read before QApplication exists: it needs a display, and answering
    // --help or refusing a wrong argument must not.
    const CommandLine cl = ParseCommandLine(argc, argv);
    if (cl.action == CommandAction::Export) {
        // No window, no display: a plain application holds the translation.
        tk::KeepFreedHeap();
        QCoreApplication app(argc, argv);
        InstallOwnTranslations(app, QLocale());
        return RunExport(cl.exportRequest, stdout, stderr);
    }
    if (cl.action != CommandAction::Run)
        return Answer(argc, argv);

    // Nothing here draws with OpenGL; Qt's xcb GL integration only costs
    // address space at start, and fails there when it is capped.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    tk::KeepFreedHeap();
    // The picture named is read while the window is made and shown, and a
    // PNG already while the application connects to the display.
    std::unique_ptr<tk::PictureAhead> ahead;
    const QString named =
        cl.picture.isEmpty() ? QString()
                             : QFileInfo(tk::FileNameFromNative(cl.picture)).absoluteFilePath(); // the exact bytes
    if (!named.isEmpty() && tk::PictureAhead::ReadsBeforeApplication(named))
        ahead = std::make_unique<tk::PictureAhead>(named);
    Application app(argc, argv);
    if (!named.isEmpty() && !ahead)
        ahead = std::make_unique<tk::PictureAhead>(named);
    QApplication::setApplicationName(QStringLiteral("Velumbra"));
    // One settings file, ~/.config/velumbra/Velumbra.conf: the key rule,
    // the recent files.
    QApplication::setOrganizationName(QStringLiteral("velumbra"));
    QApplication::setApplicationVersion(QStringLiteral(VELUMBRA_VERSION));
    // Lets the desktop match the window to its entry and icon (on Wayland
    // this is the application id).
    QGuiApplication::setDesktopFileName(QStringLiteral(VELUMBRA_APP_ID));
    InstallQtTranslations(app, QLocale());
    InstallOwnTranslations(app, QLocale());
    tk::StartQtPoolThreads();

    // A shutdown or a logout keeps every changed picture as a recovery
    // copy, then ends as a quit does, without questions.
    // One that comes before the event loop runs (while the picture named is
    // opened) ends the program before it: exit() alone would be lost then.
    static bool endAsked = false;
    SignalEnding ending([](int) {
        RecoveryWriter::WriteLastCopies();
        endAsked = true;
        QApplication::exit(0);
    });

    Form1 window;
    // Qt ends the program with exit() when the X server goes away; the
    // changed pictures are kept then too. After a clean end no window is
    // left to write.
    std::atexit([] { RecoveryWriter::WriteLastCopies(); });
    window.show();
    const auto another = []() -> Form1& {
        auto* w = new Form1;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return *w;
    };
    const int restored =
        OfferRecoveryCopies(window, window.Recovery(), [&]() -> RecoveryWriter& { return another().Recovery(); });
    if (!cl.picture.isEmpty()) {
        Form1& into = restored == 0 ? window : another();
        into.OpenAhead(*ahead);
    }
    if (endAsked)
        return 0;
    OpenInNewWindows(QCoreApplication::applicationFilePath(), cl.notOpened);
    return endAsked ? 0 : QApplication::exec();
}
