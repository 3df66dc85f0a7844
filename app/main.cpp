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

    tk::KeepFreedHeap();
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velumbra"));
    QApplication::setApplicationVersion(QStringLiteral(VELUMBRA_VERSION));
    // Lets the desktop match the window to its entry and icon (on Wayland
    // this is the application id).
    QGuiApplication::setDesktopFileName(QStringLiteral(VELUMBRA_APP_ID));
    InstallQtTranslations(app, QLocale());
    InstallOwnTranslations(app, QLocale());
    tk::StartQtPoolThreads();

    Form1 window;
    window.show();
    if (!cl.picture.isEmpty())
        window.OpenFile(tk::FileNameFromNative(cl.picture)); // the name's exact bytes, valid UTF-8 or not
    OpenInNewWindows(QCoreApplication::applicationFilePath(), cl.notOpened);
    return QApplication::exec();
}
