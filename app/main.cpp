// SPDX-License-Identifier: MIT
// velumbra [PICTURE]...: the window, opening PICTURE when one is given; each
// further picture opens in a Velumbra of its own.
// velumbra --export ...: the exports without a window.
#include "app/commandline.h"
#include "app/exportcommand.h"
#include "app/newwindows.h"
#include "app/qttranslations.h"
#include "editor/form1.h"
#include "toolkit/filename.h"
#include "toolkit/heap.h"
#include "toolkit/msgbox.h"
#include "toolkit/qtpool.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <exception>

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
                       QStringLiteral("Velumbra has to close: %1").arg(QString::fromLocal8Bit(e.what())));
            QApplication::exit(1);
            return false;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Read before QApplication exists: it needs a display, and answering
    // --help or refusing a wrong argument must not.
    const CommandLine cl = ParseCommandLine(argc, argv);
    switch (cl.action) {
    case CommandAction::Help: std::fputs(HelpText().toLocal8Bit().constData(), stdout); return 0;
    case CommandAction::Version: std::fputs(VersionText().toLocal8Bit().constData(), stdout); return 0;
    case CommandAction::Error:
        std::fprintf(stderr, "velumbra: %s\nTry 'velumbra --help' for more information.\n",
                     cl.error.toLocal8Bit().constData());
        return 2;
    case CommandAction::Export: // no window, no display
        tk::KeepFreedHeap();
        return RunExport(cl.exportRequest, stdout, stderr);
    case CommandAction::Run: break;
    }
    tk::KeepFreedHeap();
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velumbra"));
    // One settings file, ~/.config/velumbra/Velumbra.conf: the key rule,
    // the recent files.
    QApplication::setOrganizationName(QStringLiteral("velumbra"));
    QApplication::setApplicationVersion(QStringLiteral(VELUMBRA_VERSION));
    // Lets the desktop match the window to its entry and icon (on Wayland
    // this is the application id).
    QGuiApplication::setDesktopFileName(QStringLiteral(VELUMBRA_APP_ID));
    InstallQtTranslations(app, QLocale());
    tk::StartQtPoolThreads();

    Form1 window;
    window.show();
    if (!cl.picture.isEmpty())
        window.OpenFile(tk::FileNameFromNative(cl.picture)); // the name's exact bytes, valid UTF-8 or not
    OpenInNewWindows(QCoreApplication::applicationFilePath(), cl.notOpened);
    return QApplication::exec();
}
