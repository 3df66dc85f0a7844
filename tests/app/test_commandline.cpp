// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#include "app/commandline.h"
#include "app/newwindows.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// Checks how command lines are read: which action they ask for, which picture or export request
// they carry, and the exact message when they are refused. Two parameterized suites run tables of
// accepted and refused arguments, and single tests cover help, version, export options and surplus
// pictures. The last test feeds the argument made for a new window back through the parser and
// expects the same file name. The program name goes in front here, so callers list only what a
// user would type after it.
CommandLine Parse(std::initializer_list<const char*> args)
{
    std::vector<const char*> argv{"velumbra"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ParseCommandLine(int(argv.size()), argv.data());
}

// The arguments leave out the program name. The expected picture is held as bytes, not as a
// QString, because a file name need not be valid UTF-8.
struct RunCase {
    std::vector<const char*> args;
    QByteArray picture;
};

// The arguments, for the case's name.
void PrintTo(const std::vector<const char*>& args, std::ostream* os)
{
    // The brackets keep the boundaries visible: an empty argument prints as [] and one with a
    // space stays in one pair.
    for (const char* a : args)
        *os << '[' << a << ']';
}

// GoogleTest finds this overload by argument-dependent lookup. Without it the parameter would
// print as a dump of the struct's bytes, pointer values included, which can differ from run to
// run.
void PrintTo(const RunCase& c, std::ostream* os)
{
    PrintTo(c.args, os);
}

class OpensPicture : public ::testing::TestWithParam<RunCase> {};

TEST_P(OpensPicture, NamesTheFileToOpen)
{
    const RunCase& c = GetParam();
    std::vector<const char*> argv{"velumbra"};
    // Parse takes an initializer_list, which cannot be built from the case's vector, so the same
    // argument array is put together here.
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine cl = ParseCommandLine(int(argv.size()), argv.data());
    // Stops at a refusal and prints the parser's reason, since the picture checks below mean
    // nothing then.
    ASSERT_EQ(cl.action, CommandAction::Run) << cl.error.toStdString();
    EXPECT_EQ(cl.picture, c.picture);
    EXPECT_TRUE(cl.notOpened.isEmpty());
}

// No arguments at all still means Run, with an empty picture. An escaped %23 becomes a # in the
// name, while a bare # starts a fragment that is dropped. The value after -platform must be
// skipped with it, or "offscreen" would count as the picture. The \xBC literal is split because a
// hex escape runs on through every hex digit and would swallow the "be" of "ber".
INSTANTIATE_TEST_SUITE_P(Cases, OpensPicture,
                         ::testing::Values(RunCase{{}, ""}, RunCase{{"scene.png"}, "scene.png"},
                                           RunCase{{"/tmp/a b.png"}, "/tmp/a b.png"},
                                           // What file managers hand over for Exec=velumbra %U.
                                           RunCase{{"file:///tmp/a%20b.png"}, "/tmp/a b.png"},
                                           RunCase{{"file://localhost/tmp/x.png"}, "/tmp/x.png"},
                                           RunCase{{"FILE:///tmp/x.png"}, "/tmp/x.png"},
                                           RunCase{{"file:/tmp/x.png"}, "/tmp/x.png"},
                                           // Escaped bytes come back as bytes, UTF-8 or not.
                                           RunCase{{"file:///tmp/%C3%BCber.png"},
                                                   "/tmp/\xC3\xBC"
                                                   "ber.png"},
                                           RunCase{{"file:///tmp/%FF%fe.png"}, "/tmp/\xFF\xFE.png"},
                                           RunCase{{"file:///tmp/a%23b.png#frag"}, "/tmp/a#b.png"},
                                           RunCase{{"/tmp/\xFF.png"}, "/tmp/\xFF.png"},
                                           // After "--" everything is a picture.
                                           RunCase{{"--", "-odd.png"}, "-odd.png"}, RunCase{{"-"}, "-"},
                                           // Qt's own options are left for QApplication.
                                           RunCase{{"-platform", "offscreen", "x.png"}, "x.png"},
                                           RunCase{{"--style=fusion", "x.png", "-reverse"}, "x.png"}));

TEST(CommandLine, HelpAndVersionWinOverEverythingElse)
{
    EXPECT_EQ(Parse({"--help"}).action, CommandAction::Help);
    EXPECT_EQ(Parse({"-h", "x.png"}).action, CommandAction::Help);
    EXPECT_EQ(Parse({"--version"}).action, CommandAction::Version);
    EXPECT_EQ(Parse({"x.png", "-v"}).action, CommandAction::Version);
    // "--" ends the options, so this --help is the name of a picture.
    EXPECT_EQ(Parse({"--", "--help"}).action, CommandAction::Run);
}

TEST(CommandLine, VersionIsTheProjectVersion)
{
    EXPECT_EQ(VersionText(), QStringLiteral("velumbra %1\n").arg(QStringLiteral(VELUMBRA_VERSION)));
    // The pattern wants at least two numbers joined by dots: 1.2 and 1.2.3 pass, while 1 or 1.2-rc
    // fails.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+(\\.\\d+)*$"))
                    .match(QStringLiteral(VELUMBRA_VERSION))
                    .hasMatch());
}

TEST(CommandLine, HelpNamesEveryOption)
{
    const QString help = HelpText();
    // Looks for each word as it is spelled here and leaves the wording around it free; a failure
    // prints the word that is absent.
    for (const char* word : {"Usage: velumbra", "PICTURE", "file://", "--help", "--version", "--export", "--key",
                             "--tolerance", "--from-border", "--edges", "--sizes", "--output-dir", "-o"})
        EXPECT_TRUE(help.contains(QLatin1String(word))) << word;
}

// The message is the complete expected text in UTF-8, so rewording an error in the parser means
// changing its case here.
struct ErrorCase {
    std::vector<const char*> args;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    PrintTo(c.args, os);
}

class RefusesArguments : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RefusesArguments, WithOneClearReason)
{
    const ErrorCase& c = GetParam();
    std::vector<const char*> argv{"velumbra"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine cl = ParseCommandLine(int(argv.size()), argv.data());
    EXPECT_EQ(cl.action, CommandAction::Error);
    EXPECT_EQ(cl.error, QString::fromUtf8(c.message));
    // Holds also where a usable picture follows the bad argument, as in "-x a.png": a refused
    // command line names nothing to open.
    EXPECT_TRUE(cl.picture.isEmpty());
}

// The values sit just past what is accepted: 256 and -1 around the range 0 to 255, five hex digits
// instead of six, 20 among the icon sides. The three bad escapes differ: %zz has no hex digits, %2
// is cut short, and %00 would put a zero byte into a path. The ending demanded of -o follows the
// target, .ico for an icon and .png for a mask. The last case shows that picture names are checked
// under --export as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusesArguments,
    ::testing::Values(
        ErrorCase{{"--frobnicate"}, "unknown option '--frobnicate'"},
        ErrorCase{{"-x", "a.png"}, "unknown option '-x'"},
        ErrorCase{{"-platform"}, "the option '-platform' needs a value"},
        ErrorCase{{"http://example.org/a.png"},
                  "cannot open 'http://example.org/a.png': only local files and file:// URLs can be opened"},
        ErrorCase{{"file://otherhost/tmp/a.png"},
                  "cannot open 'file://otherhost/tmp/a.png': it names a file on another computer (otherhost)"},
        ErrorCase{{"file:///tmp/a%zz.png"}, "cannot open 'file:///tmp/a%zz.png': it is not a valid file URL"},
        ErrorCase{{"file:///tmp/a%2"}, "cannot open 'file:///tmp/a%2': it is not a valid file URL"},
        ErrorCase{{"file:///tmp/a%00b"}, "cannot open 'file:///tmp/a%00b': it is not a valid file URL"},
        ErrorCase{{"file://"}, "cannot open 'file://': it is not a valid file URL"},
        ErrorCase{{""}, "an empty picture name was given"},
        // The export's options.
        ErrorCase{{"--export", "gif", "a.png"},
                  "'gif' is no value for '--export' (transparent, mask, cutout or icon)"},
        ErrorCase{{"--export"}, "the option '--export' needs a value"},
        ErrorCase{{"--export", "mask"}, "--export needs at least one picture"},
        ErrorCase{{"--key", "white", "a.png"}, "the option '--key' needs --export"},
        ErrorCase{{"--export=mask", "--key", "#12345", "a.png"},
                  "'#12345' is no value for '--key' (white, magenta, black or #RRGGBB)"},
        ErrorCase{{"--export=mask", "--key=pink", "a.png"},
                  "'pink' is no value for '--key' (white, magenta, black or #RRGGBB)"},
        ErrorCase{{"--export=mask", "--tolerance", "256", "a.png"},
                  "'256' is no value for '--tolerance' (a whole number from 0 to 255)"},
        ErrorCase{{"--export=mask", "--tolerance=-1", "a.png"},
                  "'-1' is no value for '--tolerance' (a whole number from 0 to 255)"},
        ErrorCase{{"--export=mask", "--edges", "blur", "a.png"},
                  "'blur' is no value for '--edges' (keep, key or soft)"},
        ErrorCase{{"--export=icon", "--sizes", "16,20", "a.png"},
                  "'16,20' is no value for '--sizes' (sides from 16, 24, 32, 48, 64 and 256, joined by commas)"},
        ErrorCase{{"--export=icon", "--sizes=", "a.png"},
                  "'' is no value for '--sizes' (sides from 16, 24, 32, 48, 64 and 256, joined by commas)"},
        ErrorCase{{"--export=mask", "--sizes=16", "a.png"}, "--sizes is for --export icon"},
        ErrorCase{{"--export=mask", "--from-border=yes", "a.png"}, "the option '--from-border' takes no value"},
        ErrorCase{{"--export=mask", "-o", "m.png", "a.png", "b.png"},
                  "-o names one output: with 2 pictures use --output-dir"},
        ErrorCase{{"--export=mask", "-o", "m.png", "--output-dir", "out", "a.png"},
                  "give either -o or --output-dir, not both"},
        ErrorCase{{"--export=mask", "-o", "m.bmp", "a.png"}, "the output 'm.bmp' must end in .png"},
        ErrorCase{{"--export=icon", "-o", "m.png", "a.png"}, "the output 'm.png' must end in .ico"},
        ErrorCase{{"--export=cutout", "http://example.org/a.png"},
                  "cannot open 'http://example.org/a.png': only local files and file:// URLs can be opened"}));

TEST(CommandLine, ExportReadsItsOptions)
{
    // Mixes "--name value" with "--name=value", so both spellings are exercised in one command
    // line.
    const CommandLine cl =
        Parse({"--export", "icon", "--key=#FF8000", "--tolerance", "12", "--from-border", "--edges=soft",
               "--sizes", "48,16,16", "--output-dir", "out", "a.png", "file:///tmp/b%20c.png"});
    ASSERT_EQ(cl.action, CommandAction::Export) << cl.error.toStdString();
    const ExportRequest& r = cl.exportRequest;
    EXPECT_EQ(r.target, ExportTarget::Icon);
    // The option is written red first, but the colour word keeps red in its low byte: FF, 80, 00
    // becomes 0x0080FF.
    EXPECT_EQ(r.rule.key, tk::Color(0x0080FF)); // 0x00BBGGRR
    EXPECT_EQ(r.rule.tolerance, 12);
    EXPECT_EQ(r.rule.reach, ModBitmap::Reach::FromBorder);
    EXPECT_EQ(r.rule.edges, ModBitmap::Edges::Soft);
    // None of the options given sets the distance, so it stays at its default even with soft
    // edges.
    EXPECT_EQ(r.rule.edgeDistance, ModBitmap::kDefaultEdgeDistance);
    // The list "48,16,16" comes back in ascending order with the duplicate gone.
    EXPECT_EQ(r.sides, (std::vector<int>{16, 48}));
    EXPECT_EQ(r.outputDir, QByteArray("out"));
    EXPECT_TRUE(r.output.isEmpty());
    // Pictures keep the order given; the plain name is left relative, and the URL is decoded to a
    // path with a space.
    EXPECT_EQ(r.files, (QList<QByteArray>{"a.png", "/tmp/b c.png"}));

    // The defaults: white, exactly, everywhere, edges kept; an icon of every side.
    const CommandLine plain = Parse({"--export=icon", "-o", "x.ICO", "a.png"});
    // The upper-case ending in "x.ICO" is accepted, so the check of the output's ending ignores
    // case.
    ASSERT_EQ(plain.action, CommandAction::Export) << plain.error.toStdString();
    EXPECT_EQ(plain.exportRequest.rule, ModBitmap::KeyRule());
    EXPECT_EQ(plain.exportRequest.sides, (std::vector<int>{16, 24, 32, 48, 64, 256}));
    EXPECT_EQ(plain.exportRequest.output, QByteArray("x.ICO"));
    // Colour names and hex digits are accepted in either case. Only the first entry spells out
    // std::pair: the list's element type is deduced from it, and the bare braces convert to that.
    // Green reads the same in both byte orders, so it is the #FF8000 above that pins the order.
    for (const auto& [name, key] : {std::pair{"white", tk::kWhite},
                                    {"Magenta", ModBitmap::kMagenta},
                                    {"BLACK", tk::kBlack},
                                    {"#00ff00", tk::Color(0x00FF00)}}) {
        const CommandLine k = Parse({"--export=mask", "--key", name, "a.png"});
        ASSERT_EQ(k.action, CommandAction::Export) << name;
        EXPECT_EQ(k.exportRequest.rule.key, key) << name;
    }
    // --help still wins.
    EXPECT_EQ(Parse({"--export=mask", "a.png", "--help"}).action, CommandAction::Help);
}

TEST(CommandLine, FurtherPicturesAreNamedNotOpened)
{
    const CommandLine cl = Parse({"a.png", "file:///tmp/b.png", "c.png"});
    ASSERT_EQ(cl.action, CommandAction::Run);
    EXPECT_EQ(cl.picture, QByteArray("a.png"));
    // The surplus names are decoded like the first one and listed in the order given, so a URL
    // shows up here as a path.
    EXPECT_EQ(cl.notOpened, (QList<QByteArray>{"/tmp/b.png", "c.png"}));
}

} // namespace

// A picture for a new window travels as a file:// URL that the command line
// reads back to the very same bytes, whatever they are.
TEST(NewWindow, TheArgumentNamesTheSameFile)
{
    // An absolute name ignores the folder, a relative one is joined to it, and the folder "/" must
    // not yield a double slash. In the last name the literal %23 has to survive decoding, # and ?
    // must not start a fragment or a query, and the byte \xfc is not valid UTF-8 by itself.
    const struct {
        QByteArray name, folder, want;
    } cases[] = {
        {"/tmp/b.png", "/home/u", "/tmp/b.png"},
        {"c.png", "/home/u", "/home/u/c.png"},
        {"-x.png", "/", "/-x.png"},
        {"a b%23#?\xfc.png", "/d", "/d/a b%23#?\xfc.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString arg = NewWindowArgument(c.name, c.folder);
        // With this prefix a name such as "-x.png" cannot be taken for an option.
        EXPECT_TRUE(arg.startsWith(QLatin1String("file:///")));
        const QByteArray utf8 = arg.toUtf8();
        const CommandLine cl = Parse({utf8.constData()});
        ASSERT_EQ(cl.action, CommandAction::Run) << cl.error.toStdString();
        // Compares bytes, so a name that only looks alike after a text conversion would fail.
        EXPECT_EQ(cl.picture, c.want);
    }
}
