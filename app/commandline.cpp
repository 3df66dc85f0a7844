// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#include "app/commandline.h"

#include "maskbuild/iconimages.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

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
// A name in this list uses up no further argument. Whatever follows '=' is cut off before the
// lookup, so a flag written with a value passes as well.
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "widgetcount", "nograb",
                                                      "dograb",  "sync",        "qmljsdebugger"};

// The length is a template parameter, so that both option lists, which differ in size, go through
// one lookup.
template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// For messages: the bytes are decoded in the locale's encoding to be shown, while the name used
// for opening a file stays the undecoded QByteArray.
QString Quoted(const QByteArray& arg)
{
    return QStringLiteral("'%1'").arg(QString::fromLocal8Bit(arg));
}

// Gives -1 for a character that is no hex digit, which is why callers test for less than zero; 0
// is a valid digit.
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
        // The bounds are tested before each read, so an escape cut short by the end of the text,
        // such as "%4", yields -1 and is refused like "%4x".
        const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.append(char(hi * 16 + lo));
        // Steps over the two digits; the loop's own increment steps over the '%'. The decoded byte
        // is not looked at again, so "%2541" becomes "%41" and not "A".
        i += 2;
    }
    return out;
}

bool HasScheme(const QByteArray& arg)
{
    const qsizetype colon = arg.indexOf("://");
    // Covers both -1, where "://" does not occur, and 0, where nothing stands before it.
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

// Either the path or the error is filled. An empty argument leaves both empty, so callers test the
// error first and then the path.
struct Picture {
    QByteArray path;
    QString error;
};

// A file name as given, or the local file a file:// URL names (what a file
// manager hands over).
Picture PictureFrom(const QByteArray& arg)
{
    // Matched on "file:" alone and before HasScheme, since the short form "file:/a.png" has no
    // "://" and would otherwise pass for a relative file name.
    if (arg.size() >= 5 && arg.left(5).toLower() == "file:") {
        QByteArray rest = arg.mid(5);
        if (rest.startsWith("//")) {
            // The search starts behind the two slashes, so it finds the one that ends the host.
            // For "//localhost/a.png" it is at 11 and the host is the 9 bytes from 2; for
            // "///a.png" it is at 2 and the host is empty, which means this computer.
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
        // The cut comes before the decoding, so that an escaped '#' survives as part of the name:
        // "/a%23b.png#top" is cut to "/a%23b.png" and decodes to "/a#b.png".
        const std::optional<QByteArray> path = PercentDecoded(rest.left(end));
        // The path must be absolute, as a URL has no current folder to start from. "%00" decodes
        // to a NUL byte, which would end the name early wherever it is read as a C string.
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
    // A plain name is passed on byte for byte, with no unescaping: a file called "50%25.png" keeps
    // that name.
    return {arg, {}};
}

// Starts from a fresh CommandLine, so that nothing collected before the error reaches the caller.
CommandLine Failed(QString error)
{
    CommandLine cl;
    cl.action = CommandAction::Error;
    cl.error = std::move(error);
    return cl;
}

// The export's options, collected as they come; checked together at the end.
struct ExportOptions {
    // Set once --export has come with a valid kind. It is kept apart from the target, whose
    // default, Transparent, can't show whether an export was asked for.
    bool asked = false;
    QList<QByteArray> given; // the export options seen, for the refusal without --export
    ExportRequest request;
};

// Matches the exact lower-case words, unlike KeyNamed, which ignores case.
std::optional<ExportTarget> TargetNamed(const QByteArray& v)
{
    if (v == "transparent")
        return ExportTarget::Transparent;
    if (v == "mask")
        return ExportTarget::Mask;
    if (v == "cutout")
        return ExportTarget::CutOut;
    if (v == "icon")
        return ExportTarget::Icon;
    return std::nullopt;
}

// Accepts the three names or '#' and six hex digits in any case. The names are tried first; what
// is left must be exactly seven bytes long, which keeps the digit loop inside the text.
std::optional<tk::Color> KeyNamed(const QByteArray& v)
{
    const QByteArray lower = v.toLower();
    if (lower == "white")
        return tk::kWhite;
    if (lower == "magenta")
        return ModBitmap::kMagenta;
    if (lower == "black")
        return tk::kBlack;
    if (lower.size() != 7 || lower[0] != '#')
        return std::nullopt;
    int digits[6];
    for (int i = 0; i < 6; ++i)
        if ((digits[i] = HexDigit(lower[i + 1])) < 0)
            return std::nullopt;
    // Channel i is made of digits 2i and 2i+1. "#FF8000" gives 255, 128 and 0, which the next line
    // packs with red lowest, as 0x000080FF.
    const auto channel = [&](int i) { return tk::Color(digits[2 * i] * 16 + digits[2 * i + 1]); };
    return channel(0) | (channel(1) << 8) | (channel(2) << 16); // 0x00BBGGRR
}

// Reads plain decimal digits: no sign, no spaces. Leading zeros are accepted within the length
// limit, so "016" is 16.
std::optional<int> NumberIn(const QByteArray& v, int lo, int hi)
{
    // Three digits hold the largest bound in use, 256, and keep the sum below from overflowing on
    // long input.
    if (v.isEmpty() || v.size() > 3)
        return std::nullopt;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n >= lo && n <= hi ? std::optional<int>(n) : std::nullopt;
}

// Order and repetition don't matter to the user: "48,16,48" gives 16 and 48, ascending and each
// once, as ExportRequest promises. An empty part, as in "16,", fails in NumberIn and refuses the
// whole list.
std::optional<std::vector<int>> SidesNamed(const QByteArray& v)
{
    std::vector<int> sides;
    for (const QByteArray& part : v.split(',')) {
        const std::optional<int> n = NumberIn(part, 1, 256);
        // The range alone would let through sides such as 20, so the number must also be one of
        // kIconSides.
        if (!n || std::find(std::begin(ModBitmap::kIconSides), std::end(ModBitmap::kIconSides), *n) ==
                      std::end(ModBitmap::kIconSides))
            return std::nullopt;
        if (std::find(sides.begin(), sides.end(), *n) == sides.end())
            sides.push_back(*n);
    }
    std::sort(sides.begin(), sides.end());
    return sides;
}

// Reads one export option at argv[i] (its value after '=' or in the next
// argument). Nullopt when `arg` is none of them; an empty string when it
// was read; else what is wrong.
std::optional<QString> ExportOption(const QByteArray& arg, int argc, const char* const* argv, int& i,
                                    ExportOptions& x)
{
    // The first '=' divides name from value, so "--output=a=b.png" names the file "a=b.png".
    const qsizetype eq = arg.indexOf('=');
    const QByteArray name = eq < 0 ? arg : arg.left(eq);
    static const QByteArray withValue[] = {"--export", "--key", "--tolerance", "--edges",
                                           "--sizes",  "-o",    "--output",    "--output-dir"};
    const bool takesValue = std::find(std::begin(withValue), std::end(withValue), name) != std::end(withValue);
    if (!takesValue && name != "--from-border")
        return std::nullopt;
    // Noted without its value and before that is checked, so ExportCommand can look for "--sizes"
    // whether it was written with '=' or with a space.
    x.given.append(name);
    ExportRequest& r = x.request;
    if (name == "--from-border") {
        if (eq >= 0)
            return QCoreApplication::translate("CommandLine", "the option '--from-border' takes no value");
        r.rule.reach = ModBitmap::Reach::FromBorder;
        // An empty string in the optional means the option was read; returning nullopt here would
        // send the caller on to report an unknown option.
        return QString();
    }
    QByteArray value;
    if (eq >= 0) {
        value = arg.mid(eq + 1);
    } else {
        // `i` is the caller's loop index, so moving it here keeps the value from being read again
        // as a picture. The next argument is taken whatever it looks like, even if it begins with
        // '-'.
        if (++i >= argc)
            return QCoreApplication::translate("CommandLine", "the option %1 needs a value").arg(Quoted(name));
        value = QByteArray(argv[i]);
    }
    const auto bad = [&](const char* expected) {
        // One call fills all three places in one pass. With chained calls, a "%2" typed by the
        // user inside the value would be replaced as well.
        return QCoreApplication::translate("CommandLine", "%1 is no value for %2 (%3)")
            .arg(Quoted(value), Quoted(name), QString::fromLatin1(expected));
    };
    if (name == "--export") {
        const std::optional<ExportTarget> t = TargetNamed(value);
        if (!t)
            return bad("transparent, mask, cutout or icon");
        x.asked = true;
        // Each option overwrites its field, so when one is repeated the last value counts.
        r.target = *t;
    } else if (name == "--key") {
        const std::optional<tk::Color> k = KeyNamed(value);
        if (!k)
            return bad("white, magenta, black or #RRGGBB");
        r.rule.key = *k;
    } else if (name == "--tolerance") {
        const std::optional<int> n = NumberIn(value, 0, 255);
        if (!n)
            return bad("a whole number from 0 to 255");
        r.rule.tolerance = *n;
    } else if (name == "--edges") {
        if (value == "keep")
            r.rule.edges = ModBitmap::Edges::Keep;
        else if (value == "key")
            r.rule.edges = ModBitmap::Edges::ToKey;
        else if (value == "soft")
            r.rule.edges = ModBitmap::Edges::Soft;
        else
            return bad("keep, key or soft");
    } else if (name == "--sizes") {
        const std::optional<std::vector<int>> sides = SidesNamed(value);
        // The sides are spelled out in this message and again in HelpText; both must follow any
        // change to kIconSides.
        if (!sides)
            return bad("sides from 16, 24, 32, 48, 64 and 256, joined by commas");
        r.sides = *sides;
    } else if (name == "--output-dir") {
        if (value.isEmpty())
            return QCoreApplication::translate("CommandLine", "the option '--output-dir' needs a folder");
        r.outputDir = value;
    } else { // -o, --output
        if (value.isEmpty())
            return QCoreApplication::translate("CommandLine", "the option %1 needs a file name").arg(Quoted(name));
        r.output = value;
    }
    return QString();
}

// The export as a whole: asked for, with files, and one place to write.
CommandLine ExportCommand(ExportOptions& x, const QList<QByteArray>& pictures)
{
    // Works on the collected request in place and copies it into the result at the end. The
    // options are checked as a whole here because they may come in any order, before or after the
    // pictures.
    ExportRequest& r = x.request;
    // Export options without --export are refused instead of opening the window with them ignored.
    // The front element exists because ParseCommandLine calls this once at least one option was
    // noted.
    if (!x.asked)
        return Failed(QCoreApplication::translate("CommandLine", "the option %1 needs --export")
                          .arg(Quoted(x.given.front())));
    if (pictures.isEmpty())
        return Failed(QCoreApplication::translate("CommandLine", "--export needs at least one picture"));
    if (!r.output.isEmpty() && !r.outputDir.isEmpty())
        return Failed(QCoreApplication::translate("CommandLine", "give either -o or --output-dir, not both"));
    if (!r.output.isEmpty() && pictures.size() > 1)
        return Failed(
            QCoreApplication::translate("CommandLine", "-o names one output: with %1 pictures use --output-dir")
                .arg(pictures.size()));
    if (r.target != ExportTarget::Icon && x.given.contains("--sizes"))
        return Failed(QCoreApplication::translate("CommandLine", "--sizes is for --export icon"));
    const char* extension = r.target == ExportTarget::Icon ? ".ico" : ".png";
    // Compared in lower case, so "A.PNG" is accepted for a picture and "A.ICO" for an icon.
    if (!r.output.isEmpty() && !r.output.toLower().endsWith(extension))
        return Failed(QCoreApplication::translate("CommandLine", "the output %1 must end in %2")
                          .arg(Quoted(r.output), QLatin1String(extension)));
    // Without --sizes an icon gets every side; the list stays empty for the other targets.
    if (r.target == ExportTarget::Icon && r.sides.empty())
        r.sides.assign(std::begin(ModBitmap::kIconSides), std::end(ModBitmap::kIconSides));
    // All names are checked before any export starts: a single bad one refuses the whole command,
    // and no file is written.
    for (const QByteArray& arg : pictures) {
        Picture p = PictureFrom(arg);
        if (!p.error.isEmpty())
            return Failed(p.error);
        if (p.path.isEmpty())
            return Failed(QCoreApplication::translate("CommandLine", "an empty picture name was given"));
        r.files.append(p.path);
    }
    CommandLine cl;
    cl.action = CommandAction::Export;
    cl.exportRequest = r;
    return cl;
}

} // namespace

// Leaves argv as it is and keeps no state between calls. Main relies on that: it parses once to
// choose what to run, and Answer parses again with the translation installed, to get the error in
// the user's language.
CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    QList<QByteArray> pictures;
    bool help = false;
    bool version = false;
    bool optionsEnd = false;
    ExportOptions exports;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // The test for optionsEnd comes first, so a second "--" is a picture name. A lone "-" is
        // one too, and so is an empty argument, which is refused later as an empty name.
        if (optionsEnd || !arg.startsWith('-') || arg == "-") {
            pictures.append(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // Help is noted, not answered at once, so that a wrong option further on still ends in an
        // error.
        if (arg == "-h" || arg == "--help") {
            help = true;
            continue;
        }
        if (arg == "-v" || arg == "--version") {
            version = true;
            continue;
        }
        if (const std::optional<QString> wrong = ExportOption(arg, argc, argv, i, exports)) {
            if (!wrong->isEmpty())
                return Failed(*wrong);
            // The index already stands on the option's last argument, so the loop goes on with the
            // one after it.
            continue;
        }
        // One dash or two are taken off, since Qt accepts both; "-style" and "--style" look up the
        // same name.
        const QByteArray body = arg.mid(arg.startsWith("--") ? 2 : 1);
        const qsizetype eq = body.indexOf('=');
        const QByteArray name = eq < 0 ? body : body.left(eq);
        const std::string_view nameView(name.constData(), std::size_t(name.size()));
        if (Contains(kQtFlags, nameView))
            continue;
        if (Contains(kQtOptionsWithValue, nameView)) {
            // The value is skipped so that "xcb" in "-platform xcb" is not taken for a picture;
            // "-platform=xcb" has nothing further to skip.
            if (eq < 0 && ++i >= argc)
                return Failed(
                    QCoreApplication::translate("CommandLine", "the option %1 needs a value").arg(Quoted(arg)));
            continue;
        }
        return Failed(QCoreApplication::translate("CommandLine", "unknown option %1").arg(Quoted(arg)));
    }

    CommandLine cl;
    // Help goes before version, and both go before an export and before the checks of the picture
    // names, so "--help" is answered even beside a file URL that can't be opened.
    if (help) {
        cl.action = CommandAction::Help;
        return cl;
    }
    if (version) {
        cl.action = CommandAction::Version;
        return cl;
    }
    // Any export option leads here, not just --export; ExportCommand then refuses those that came
    // without it.
    if (!exports.given.isEmpty())
        return ExportCommand(exports, pictures);
    for (qsizetype n = 0; n < pictures.size(); ++n) {
        Picture p = PictureFrom(pictures[n]);
        if (!p.error.isEmpty())
            return Failed(p.error);
        if (p.path.isEmpty())
            return Failed(QCoreApplication::translate("CommandLine", "an empty picture name was given"));
        // The first picture goes to the window and the rest are kept in order for windows of their
        // own. The action stays at its default, Run, also when no picture was named.
        if (n == 0)
            cl.picture = p.path;
        else
            cl.notOpened.append(p.path);
    }
    return cl;
}

// Two translated strings, joined. Qt finds a translation by the whole source text, so changing a
// word here leaves that half untranslated until the translation files follow.
QString HelpText()
{
    return QCoreApplication::translate(
               "CommandLine", "Usage: velumbra [OPTION]... [PICTURE]...\n"
                              "  or:  velumbra --export KIND [EXPORT OPTION]... PICTURE...\n"
                              "Shows, step by step, how a picture is drawn with a transparent colour\n"
                              "(white) by the mask technique.\n"
                              "\n"
                              "  PICTURE        a picture file to open at start (PNG, BMP, GIF, JPEG, ICO,\n"
                              "                 PPM, TIFF, WebP and more), or a file:// URL naming one;\n"
                              "                 each further one opens in a window of its own\n"
                              "  -h, --help     show this help and exit\n"
                              "  -v, --version  show the version and exit\n"
                              "  --             what follows is a picture, even if it begins with '-'\n"
                              "\n"
                              "Qt's own options (-platform, -style, -display and the like) are passed\n"
                              "to Qt.\n"
                              "\n"
                              "Exit status: 0 when the window was closed, 1 when an error made it close,\n"
                              "2 for a wrong argument.\n") +
           QCoreApplication::translate(
               "CommandLine", "\n"
                              "Without a window, --export writes for each PICTURE what the window's\n"
                              "\"Exportieren\" writes, byte for byte, and prints one line a picture:\n"
                              "  --export KIND      transparent (PNG with alpha), mask (1-bit PNG),\n"
                              "                     cutout (PNG, black where transparent) or icon (.ico)\n"
                              "  --key COLOUR       the transparent colour: white (the default), magenta,\n"
                              "                     black or #RRGGBB\n"
                              "  --tolerance N      the largest channel difference from the key that still\n"
                              "                     counts as key, 0 to 255 (default 0)\n"
                              "  --from-border      only key pixels joined to the picture's border\n"
                              "  --edges RULE       pixels near the key: keep (default), key (transparent)\n"
                              "                     or soft (partly transparent in a transparent PNG)\n"
                              "  --sizes LIST       the icon's sides, from 16,24,32,48,64,256 (default all)\n"
                              "  -o, --output FILE  the output file, for one PICTURE\n"
                              "  --output-dir DIR   the folder the outputs go to; otherwise each goes beside\n"
                              "                     its picture, named PICTURE-transparent.png,\n"
                              "                     PICTURE-mask.png, PICTURE-cutout.png or PICTURE.ico\n"
                              "It needs no display. Exit status: 0 when every picture was written, 1 when\n"
                              "any failed (the others are still written), 2 for a wrong argument.\n");
}

QString VersionText()
{
    // The version is joined by the compiler to the literals beside it, so VELUMBRA_VERSION must be
    // a quoted string literal.
    return QStringLiteral("velumbra " VELUMBRA_VERSION "\n");
}
