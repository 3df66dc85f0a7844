// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#include "app/commandline.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include <QCoreApplication>

namespace {

// The options QGuiApplication and QApplication read themselves, written
// with one dash or two; those in the first list take the next argument as
// their value unless it is given with '='.
constexpr std::array<std::string_view, 14> kQtOptionsWithValue = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "display",
    "geometry",
    "style",
    "stylesheet",
    "session",
    "name",
    "title",
};
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "widgetcount", "nograb",
                                                      "dograb",  "sync",        "qmljsdebugger"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

QString Quoted(const QByteArray& arg)
{
    return QStringLiteral("'%1'").arg(QString::fromLocal8Bit(arg));
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%41" escapes to the bytes they stand for; a malformed escape is refused
// rather than guessed at, since it would name some other file.
std::optional<QByteArray> PercentDecoded(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.append(text[i]);
            continue;
        }
        const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.append(char(hi * 16 + lo));
        i += 2;
    }
    return out;
}

bool HasScheme(const QByteArray& arg)
{
    const qsizetype colon = arg.indexOf("://");
    if (colon <= 0)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const char c = arg[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(letter || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
            return false;
    }
    return true;
}

struct Picture {
    QByteArray path;
    QString error;
};

// A file name as given, or the local file a file:// URL names (what a file
// manager hands over).
Picture PictureFrom(const QByteArray& arg)
{
    if (arg.size() >= 5 && arg.left(5).toLower() == "file:") {
        QByteArray rest = arg.mid(5);
        if (rest.startsWith("//")) {
            const qsizetype slash = rest.indexOf('/', 2);
            const QByteArray host = rest.mid(2, slash < 0 ? -1 : slash - 2);
            if (!host.isEmpty() && host.toLower() != "localhost")
                return {{},
                        QCoreApplication::translate("CommandLine",
                                                    "cannot open %1: it names a file on another computer (%2)")
                            .arg(Quoted(arg), QString::fromLocal8Bit(host))};
            rest = slash < 0 ? QByteArray() : rest.mid(slash);
        }
        // A file name's own '?' and '#' are escaped in a URL; bare ones
        // begin a query or a fragment, which name no part of a file.
        const qsizetype end = std::min(rest.indexOf('?') < 0 ? rest.size() : rest.indexOf('?'),
                                       rest.indexOf('#') < 0 ? rest.size() : rest.indexOf('#'));
        const std::optional<QByteArray> path = PercentDecoded(rest.left(end));
        if (!path || !path->startsWith('/') || path->contains('\0'))
            return {{},
                    QCoreApplication::translate("CommandLine", "cannot open %1: it is not a valid file URL")
                        .arg(Quoted(arg))};
        return {*path, {}};
    }
    if (HasScheme(arg))
        return {{},
                QCoreApplication::translate("CommandLine",
                                            "cannot open %1: only local files and file:// URLs can be opened")
                    .arg(Quoted(arg))};
    return {arg, {}};
}

CommandLine Failed(QString error)
{
    CommandLine cl;
    cl.action = CommandAction::Error;
    cl.error = std::move(error);
    return cl;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    QList<QByteArray> pictures;
    bool help = false;
    bool version = false;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (optionsEnd || !arg.startsWith('-') || arg == "-") {
            pictures.append(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
            continue;
        }
        if (arg == "-v" || arg == "--version") {
            version = true;
            continue;
        }
        const QByteArray body = arg.mid(arg.startsWith("--") ? 2 : 1);
        const qsizetype eq = body.indexOf('=');
        const QByteArray name = eq < 0 ? body : body.left(eq);
        const std::string_view nameView(name.constData(), std::size_t(name.size()));
        if (Contains(kQtFlags, nameView))
            continue;
        if (Contains(kQtOptionsWithValue, nameView)) {
            if (eq < 0 && ++i >= argc)
                return Failed(
                    QCoreApplication::translate("CommandLine", "the option %1 needs a value").arg(Quoted(arg)));
            continue;
        }
        return Failed(QCoreApplication::translate("CommandLine", "unknown option %1").arg(Quoted(arg)));
    }

    CommandLine cl;
    if (help) {
        cl.action = CommandAction::Help;
        return cl;
    }
    if (version) {
        cl.action = CommandAction::Version;
        return cl;
    }
    for (qsizetype n = 0; n < pictures.size(); ++n) {
        Picture p = PictureFrom(pictures[n]);
        if (!p.error.isEmpty())
            return Failed(p.error);
        if (p.path.isEmpty())
            return Failed(QCoreApplication::translate("CommandLine", "an empty picture name was given"));
        if (n == 0)
            cl.picture = p.path;
        else
            cl.notOpened.append(p.path);
    }
    return cl;
}

QString HelpText()
{
    return QCoreApplication::translate(
        "CommandLine", "Usage: velumbra [OPTION]... [PICTURE]\n"
                       "Shows, step by step, how a picture is drawn with a transparent colour\n"
                       "(white) by the mask technique.\n"
                       "\n"
                       "  PICTURE        a picture file to open at start (PNG, BMP, GIF, JPEG, ICO,\n"
                       "                 PPM, TIFF, WebP and more), or a file:// URL naming one\n"
                       "  -h, --help     show this help and exit\n"
                       "  -v, --version  show the version and exit\n"
                       "  --             what follows is a picture, even if it begins with '-'\n"
                       "\n"
                       "Qt's own options (-platform, -style, -display and the like) are passed\n"
                       "to Qt.\n"
                       "\n"
                       "Exit status: 0 when the window was closed, 1 when an error made it close,\n"
                       "2 for a wrong argument.\n");
}

QString VersionText()
{
    return QStringLiteral("velumbra " VELUMBRA_VERSION "\n");
}
