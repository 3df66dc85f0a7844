// velumbra [PICTURE]: the window, opening PICTURE when one is given.
#include "editor/form1.h"
#include "toolkit/msgbox.h"

#include <QApplication>
#include <QCommandLineParser>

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
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velumbra"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the mask technique for drawing with a transparent colour (white)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("picture"), QStringLiteral("A picture to open at start."),
                                 QStringLiteral("[PICTURE]"));
    parser.process(app);

    Form1 window;
    window.show();
    if (const QStringList args = parser.positionalArguments(); !args.isEmpty())
        window.OpenFile(args.first());
    return QApplication::exec();
}
