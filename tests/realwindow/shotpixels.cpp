// SPDX-License-Identifier: MIT
// Helper for the real-window tests: writes fixture pictures and reads the X
// screen as a user sees it.
//
//   shotpixels picture OUT.png W H RRGGBB [X,Y,W,H=RRGGBB]...
//       a W x H picture of one colour with filled blocks on it
//   shotpixels grab OUT.png [X,Y,W,H]
//       the whole screen, or the block of it, as a PNG
//   shotpixels check [OPTIONS] X,Y[,W,H]{=|!=|~=}RRGGBB ...
//       every pixel of the block has (=), none has (!=) or at least one
//       has (~=) the colour; exit 1 and one line per failing block otherwise
//   shotpixels text [OPTIONS] [--font QMenu|QMenuBar] [--gone] TEXT X,Y,W,H
//       where TEXT shows inside the block, as rendered in the widget font:
//       "X Y W H" of each place, top to bottom; exit 1 if nowhere (with
//       --gone: exit 0 once it shows nowhere)
//   shotpixels dump [OPTIONS] X,Y,W,H
//       the block's colours, one row a line
//   shotpixels close WINDOW-ID
//       asks the window to close, as a window manager's close button does
//   shotpixels cursor [--wait MS] [--visible] [--is PRINT] [--not PRINT]...
//       the pointer's current picture, read through XFixes, as
//       "WxH+XHOT+YHOT:HASH visible|blank"; the first field is its
//       fingerprint. With conditions: exit 1 unless the picture has an opaque
//       pixel (--visible), has the fingerprint (--is) and has none of the
//       others (--not); --wait reads again until they hold
//   shotpixels clipboard [--wait MS] [--save FILE] [--equals FILE] [CHECK]...
//       reads the clipboard as any other program does and prints
//       "formats F..." and "image WxH from FORMAT"; CHECKs are check blocks
//       on that image and --equals wants every pixel as in FILE. Exit 1
//       when it holds no image or a check fails; --wait reads again until
//       there is an image and the checks hold; --save keeps the image.
//       Each request to the clipboard's owner is given up after Qt's
//       clipboard timeout (5 s)
//   shotpixels clipboard --empty
//       takes the clipboard and lets it go, as a program that copied and
//       ended leaves it: holding nothing
//
// OPTIONS: --origin X,Y adds to every coordinate; --from FILE reads a
// saved screenshot instead of the screen; --wait MS grabs again until the
// answer is yes or MS have passed; --save FILE keeps the last screenshot.

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Usage(const QString& why)
{
    std::fprintf(stderr, "shotpixels: %s\n", qPrintable(why));
    std::exit(2);
}

std::optional<QRgb> ParseColour(const QString& s)
{
    bool ok = false;
    const uint v = s.toUInt(&ok, 16);
    if (!ok || s.size() != 6)
        return std::nullopt;
    return QRgb(0xFF000000u | v);
}

QString Hex(QRgb c)
{
    return QStringLiteral("%1").arg(c & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// "X,Y" or "X,Y,W,H"; a point is a 1x1 block.
std::optional<QRect> ParseRect(const QString& s)
{
    const QStringList parts = s.split(QLatin1Char(','));
    if (parts.size() != 2 && parts.size() != 4)
        return std::nullopt;
    int v[4] = {0, 0, 1, 1};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

struct Options {
    QPoint origin;
    QString from;
    QString save;
    int waitMs = 0;
    QString fontClass = QStringLiteral("QMenu");
    bool gone = false;
    QStringList rest;
};

Options ParseOptions(const QStringList& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                Usage(a + QStringLiteral(" needs a value"));
            return args[++i];
        };
        if (a == QLatin1String("--origin")) {
            const auto r = ParseRect(value());
            if (!r)
                Usage(QStringLiteral("--origin takes X,Y"));
            o.origin = r->topLeft();
        } else if (a == QLatin1String("--from")) {
            o.from = value();
        } else if (a == QLatin1String("--save")) {
            o.save = value();
        } else if (a == QLatin1String("--wait")) {
            bool ok = false;
            o.waitMs = value().toInt(&ok);
            if (!ok || o.waitMs < 0)
                Usage(QStringLiteral("--wait takes milliseconds"));
        } else if (a == QLatin1String("--gone")) {
            o.gone = true;
        } else if (a == QLatin1String("--font")) {
            o.fontClass = value();
        } else {
            o.rest << a;
        }
    }
    return o;
}

QImage Grab()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        Usage(QStringLiteral("no screen"));
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Shot(const Options& o)
{
    if (o.from.isEmpty())
        return Grab();
    QImage img(o.from);
    if (img.isNull())
        Usage(QStringLiteral("cannot read ") + o.from);
    return img.convertToFormat(QImage::Format_RGB32);
}

// Grabs until `test` says yes or the wait is over; returns the last answer.
template <class Test>
bool Poll(const Options& o, Test test)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QImage img = Shot(o);
        const bool ok = test(img, /*last=*/false);
        const bool over = !o.from.isEmpty() || t.elapsed() >= o.waitMs;
        if (ok || over) {
            if (!o.save.isEmpty())
                img.save(o.save);
            return ok || test(img, /*last=*/true);
        }
        QThread::msleep(50);
    }
}

int Picture(const QStringList& args)
{
    if (args.size() < 4)
        Usage(QStringLiteral("picture OUT W H RRGGBB [X,Y,W,H=RRGGBB]..."));
    const int w = args[1].toInt();
    const int h = args[2].toInt();
    const auto bg = ParseColour(args[3]);
    if (w <= 0 || h <= 0 || !bg)
        Usage(QStringLiteral("bad size or colour"));
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(*bg);
    for (int i = 4; i < args.size(); ++i) {
        const QStringList kv = args[i].split(QLatin1Char('='));
        const auto r = kv.size() == 2 ? ParseRect(kv[0]) : std::nullopt;
        const auto c = kv.size() == 2 ? ParseColour(kv[1]) : std::nullopt;
        if (!r || !c)
            Usage(QStringLiteral("bad block ") + args[i]);
        const QRect b = r->intersected(img.rect());
        for (int y = b.top(); y <= b.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            std::fill(row + b.left(), row + b.right() + 1, *c);
        }
    }
    if (!img.save(args[0]))
        Usage(QStringLiteral("cannot write ") + args[0]);
    return 0;
}

enum class Rule { All, None, Some };

struct Check {
    QString text;
    QRect rect;
    QRgb colour;
    Rule rule;
};

// Empty when the block holds; else what is wrong with it. `where` names
// the picture in the answer.
QString Verify(const QImage& img, const Check& c, const QString& where = QStringLiteral("screen"))
{
    if (!img.rect().contains(c.rect))
        return c.text + QStringLiteral(": outside the ") + where;
    int bad = 0;
    QPoint first;
    QRgb firstColour = 0;
    // Counts the pixels that break an All or None rule; for Some, those of
    // the colour.
    const bool wantSame = c.rule == Rule::All;
    for (int y = c.rect.top(); y <= c.rect.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = c.rect.left(); x <= c.rect.right(); ++x) {
            const bool same = (row[x] & 0xFFFFFFu) == (c.colour & 0xFFFFFFu);
            if (same != wantSame) {
                if (bad++ == 0) {
                    first = QPoint(x, y);
                    firstColour = row[x];
                }
            }
        }
    }
    const int total = c.rect.width() * c.rect.height();
    if (c.rule == Rule::Some)
        return bad > 0 ? QString() : c.text + QStringLiteral(": no pixel has that colour");
    if (bad == 0)
        return {};
    return QStringLiteral("%1: %2 of %3 pixels wrong, first at %4 %5,%6 is %7")
        .arg(c.text)
        .arg(bad)
        .arg(total)
        .arg(where)
        .arg(first.x())
        .arg(first.y())
        .arg(Hex(firstColour));
}

// X,Y[,W,H]{=|!=|~=}RRGGBB, moved by `origin`.
std::vector<Check> ParseChecks(const QStringList& texts, QPoint origin)
{
    std::vector<Check> checks;
    for (const QString& check : texts) {
        const Rule rule = check.contains(QStringLiteral("!="))   ? Rule::None
                          : check.contains(QStringLiteral("~=")) ? Rule::Some
                                                                 : Rule::All;
        const QString op = rule == Rule::None   ? QStringLiteral("!=")
                           : rule == Rule::Some ? QStringLiteral("~=")
                                                : QStringLiteral("=");
        const QStringList kv = check.split(op);
        const auto r = kv.size() == 2 ? ParseRect(kv[0]) : std::nullopt;
        const auto c = kv.size() == 2 ? ParseColour(kv[1]) : std::nullopt;
        if (!r || !c)
            Usage(QStringLiteral("bad check ") + check);
        checks.push_back({check, r->translated(origin), *c, rule});
    }
    return checks;
}

int CheckCommand(const QStringList& args)
{
    const Options o = ParseOptions(args);
    if (o.rest.isEmpty())
        Usage(QStringLiteral("check needs at least one block"));
    const std::vector<Check> checks = ParseChecks(o.rest, o.origin);
    const bool ok = Poll(o, [&](const QImage& img, bool last) {
        bool all = true;
        for (const Check& c : checks) {
            const QString why = Verify(img, c);
            if (!why.isEmpty()) {
                all = false;
                if (last)
                    std::printf("%s\n", qPrintable(why));
            }
        }
        return all;
    });
    return ok ? 0 : 1;
}

// Text pixels are dark on a light ground or, when highlighted, light on dark.
struct Template {
    std::vector<QPoint> dark, light;
    QSize size;
};

int Luma(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

Template MakeTemplate(const QString& text, const QFont& font)
{
    const QFontMetrics fm(font);
    QImage img(fm.horizontalAdvance(text) + 8, fm.height() + 8, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(4, 4 + fm.ascent(), text);
    }
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (Luma(row[x]) < 110)
                box |= QRect(x, y, 1, 1);
    }
    Template t;
    t.size = box.size();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            const int l = Luma(row[x]);
            if (l < 110)
                t.dark.push_back(QPoint(x, y) - box.topLeft());
            else if (l > 200)
                t.light.push_back(QPoint(x, y) - box.topLeft());
        }
    }
    return t;
}

struct Match {
    QRect at;
    double score;
};

std::vector<Match> FindText(const QImage& img, const Template& t, const QRect& area)
{
    constexpr double kEnough = 0.95;
    const QRect a = area.intersected(img.rect());
    std::vector<bool> dark(std::size_t(img.width()) * std::size_t(img.height()));
    for (int y = a.top(); y <= a.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = a.left(); x <= a.right(); ++x)
            dark[std::size_t(y) * std::size_t(img.width()) + std::size_t(x)] = Luma(row[x]) < 128;
    }
    const double total = double(t.dark.size() + t.light.size());
    std::vector<Match> found;
    for (int y = a.top(); y + t.size.height() <= a.bottom() + 1; ++y)
        for (int x = a.left(); x + t.size.width() <= a.right() + 1; ++x) {
            auto isDark = [&](QPoint p) {
                return bool(dark[std::size_t(y + p.y()) * std::size_t(img.width()) + std::size_t(x + p.x())]);
            };
            int same = 0;
            for (QPoint p : t.dark)
                same += isDark(p) ? 1 : 0;
            for (QPoint p : t.light)
                same += isDark(p) ? 0 : 1;
            const double score = std::max(same, int(total) - same) / total;
            if (score >= kEnough)
                found.push_back({QRect(QPoint(x, y), t.size), score});
        }
    // The best of each cluster of overlapping places.
    std::sort(found.begin(), found.end(), [](const Match& l, const Match& r) { return l.score > r.score; });
    std::vector<Match> kept;
    for (const Match& m : found)
        if (std::none_of(kept.begin(), kept.end(), [&](const Match& k) { return k.at.intersects(m.at); }))
            kept.push_back(m);
    std::sort(kept.begin(), kept.end(), [](const Match& l, const Match& r) {
        return l.at.y() != r.at.y() ? l.at.y() < r.at.y() : l.at.x() < r.at.x();
    });
    return kept;
}

int TextCommand(const QStringList& args)
{
    const Options o = ParseOptions(args);
    if (o.rest.size() != 2)
        Usage(QStringLiteral("text TEXT X,Y,W,H"));
    const auto area = ParseRect(o.rest[1]);
    if (!area)
        Usage(QStringLiteral("bad block ") + o.rest[1]);
    const Template t = MakeTemplate(o.rest[0], QApplication::font(o.fontClass.toLatin1().constData()));
    if (t.dark.empty())
        Usage(QStringLiteral("nothing to look for"));
    std::vector<Match> found;
    const bool ok = Poll(o, [&](const QImage& img, bool) {
        found = FindText(img, t, area->translated(o.origin));
        return found.empty() == o.gone;
    });
    for (const Match& m : found)
        std::printf("%d %d %d %d\n", m.at.x(), m.at.y(), m.at.width(), m.at.height());
    if (!ok)
        std::printf(o.gone ? "\"%s\" still shows\n" : "\"%s\" not found\n", qPrintable(o.rest[0]));
    return ok ? 0 : 1;
}

int DumpCommand(const QStringList& args)
{
    const Options o = ParseOptions(args);
    const auto r = o.rest.size() == 1 ? ParseRect(o.rest[0]) : std::nullopt;
    if (!r)
        Usage(QStringLiteral("dump X,Y,W,H"));
    const QImage img = Shot(o);
    const QRect b = r->translated(o.origin).intersected(img.rect());
    for (int y = b.top(); y <= b.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        QStringList line;
        for (int x = b.left(); x <= b.right(); ++x)
            line << Hex(row[x]);
        std::printf("%s\n", qPrintable(line.join(QLatin1Char(' '))));
    }
    return 0;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

int CloseCommand(const QStringList& args)
{
    bool ok = false;
    const xcb_window_t window = args.size() == 1 ? args[0].toUInt(&ok, 0) : 0;
    if (!ok)
        Usage(QStringLiteral("close WINDOW-ID"));
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        Usage(QStringLiteral("not on X11"));
    xcb_connection_t* c = x11->connection();
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = Atom(c, "WM_PROTOCOLS");
    ev.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    return xcb_flush(c) > 0 ? 0 : 1;
}

struct CursorShot {
    QString print; // size, hotspot and pixels; not the serial, which is new for each cursor made
    bool visible = false;
};

// FNV-1a over the ARGB words, byte by byte in a fixed order, so that the
// same picture gives the same print on any host.
std::uint64_t HashArgb(const std::uint32_t* px, int n)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < n; ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            h ^= (px[i] >> shift) & 0xFFu;
            h *= 0x100000001b3ull;
        }
    return h;
}

std::optional<CursorShot> ReadCursor(xcb_connection_t* c)
{
    const auto cookie = xcb_xfixes_get_cursor_image(c);
    xcb_generic_error_t* error = nullptr;
    xcb_xfixes_get_cursor_image_reply_t* reply = xcb_xfixes_get_cursor_image_reply(c, cookie, &error);
    std::free(error);
    if (!reply)
        return std::nullopt;
    const std::uint32_t* px = xcb_xfixes_get_cursor_image_cursor_image(reply);
    const int n =
        std::min(xcb_xfixes_get_cursor_image_cursor_image_length(reply), int(reply->width) * int(reply->height));
    CursorShot shot;
    shot.visible = std::any_of(px, px + n, [](std::uint32_t argb) { return (argb >> 24) != 0; });
    shot.print = QStringLiteral("%1x%2+%3+%4:%5")
                     .arg(reply->width)
                     .arg(reply->height)
                     .arg(reply->xhot)
                     .arg(reply->yhot)
                     .arg(HashArgb(px, n), 16, 16, QLatin1Char('0'));
    std::free(reply);
    return shot;
}

int CursorCommand(const QStringList& args)
{
    const Options o = ParseOptions(args);
    if (!o.from.isEmpty() || !o.save.isEmpty())
        Usage(QStringLiteral("cursor reads the server, not a screenshot"));
    bool wantVisible = false;
    std::optional<QString> is;
    QStringList isNot;
    for (int i = 0; i < o.rest.size(); ++i) {
        const QString& a = o.rest[i];
        if (a == QLatin1String("--visible")) {
            wantVisible = true;
        } else if (a == QLatin1String("--is") && i + 1 < o.rest.size()) {
            is = o.rest[++i];
        } else if (a == QLatin1String("--not") && i + 1 < o.rest.size()) {
            isNot << o.rest[++i];
        } else {
            Usage(QStringLiteral("cursor [--wait MS] [--visible] [--is PRINT] [--not PRINT]..."));
        }
    }

    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        Usage(QStringLiteral("not on X11"));
    xcb_connection_t* c = x11->connection();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present) {
        std::printf("the X server has no XFixes extension\n");
        return 3;
    }
    // Cursor pictures came with XFixes 1; a client must state its version
    // before its first request.
    xcb_xfixes_query_version_reply_t* version =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr);
    const bool usable = version && version->major_version >= 1;
    std::free(version);
    if (!usable) {
        std::printf("the X server's XFixes cannot show the pointer\n");
        return 3;
    }

    auto why = [&](const CursorShot& s) -> QString {
        if (wantVisible && !s.visible)
            return QStringLiteral("the pointer is blank");
        if (is && s.print != *is)
            return QStringLiteral("the pointer is not ") + *is;
        if (isNot.contains(s.print))
            return QStringLiteral("the pointer is still ") + s.print;
        return {};
    };
    QElapsedTimer t;
    t.start();
    for (;;) {
        const std::optional<CursorShot> shot = ReadCursor(c);
        if (!shot) {
            std::printf("the X server gave no pointer picture\n");
            return 3;
        }
        const QString wrong = why(*shot);
        if (wrong.isEmpty() || t.elapsed() >= o.waitMs) {
            std::printf("%s %s\n", qPrintable(shot->print), shot->visible ? "visible" : "blank");
            if (!wrong.isEmpty())
                std::printf("%s\n", qPrintable(wrong));
            return wrong.isEmpty() ? 0 : 1;
        }
        QThread::msleep(50);
    }
}

xcb_window_t SelectionOwner(xcb_connection_t* c, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    std::free(reply);
    return owner;
}

xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        Usage(QStringLiteral("not on X11"));
    return x11->connection();
}

// What the clipboard offers, read as any other program reads it.
struct ClipboardRead {
    bool owned = false;
    QStringList formats;
    QImage image;
    QString from; // the format the image was decoded from
};

ClipboardRead ReadClipboard()
{
    ClipboardRead read;
    xcb_connection_t* c = X11Connection();
    read.owned = SelectionOwner(c, Atom(c, "CLIPBOARD")) != XCB_NONE;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return read;
    // One request for the list; the image only when one is on offer, so an
    // owner that does not answer costs one timeout per request, not one per
    // image format Qt knows.
    read.formats = data->formats();
    if (read.formats.contains(QStringLiteral("image/png"))) {
        read.from = QStringLiteral("image/png");
        read.image = QImage::fromData(data->data(read.from), "PNG");
    } else if (std::any_of(read.formats.begin(), read.formats.end(),
                           [](const QString& f) { return f.startsWith(QStringLiteral("image/")); })) {
        read.from = QStringLiteral("application/x-qt-image");
        read.image = qvariant_cast<QImage>(data->imageData());
    }
    if (!read.image.isNull())
        read.image = read.image.convertToFormat(QImage::Format_RGB32);
    return read;
}

// Empty when both pictures have the same size and colours.
QString Compare(const QImage& got, const QImage& want)
{
    if (got.size() != want.size())
        return QStringLiteral("the image is %1x%2, expected %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(want.width())
            .arg(want.height());
    int bad = 0;
    QString first;
    for (int y = 0; y < got.height(); ++y) {
        const auto* g = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const auto* w = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = 0; x < got.width(); ++x)
            if ((g[x] & 0xFFFFFFu) != (w[x] & 0xFFFFFFu) && bad++ == 0)
                first = QStringLiteral("%1,%2 is %3, expected %4").arg(x).arg(y).arg(Hex(g[x])).arg(Hex(w[x]));
    }
    if (bad == 0)
        return {};
    return QStringLiteral("%1 of %2 pixels differ, first at %3")
        .arg(bad)
        .arg(got.width() * got.height())
        .arg(first);
}

// Owns the clipboard through a window of its own, then destroys the window:
// the server leaves the clipboard without an owner.
int EmptyClipboard()
{
    xcb_connection_t* c = X11Connection();
    const xcb_atom_t clipboard = Atom(c, "CLIPBOARD");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    const bool took = SelectionOwner(c, clipboard) == window;
    xcb_destroy_window(c, window);
    if (!took || SelectionOwner(c, clipboard) != XCB_NONE) {
        std::printf("the clipboard could not be emptied\n");
        return 1;
    }
    return 0;
}

int ClipboardCommand(const QStringList& args)
{
    const Options o = ParseOptions(args);
    if (!o.from.isEmpty())
        Usage(QStringLiteral("clipboard reads the clipboard, not a screenshot"));
    QStringList checkTexts;
    QImage want;
    bool empty = false;
    for (int i = 0; i < o.rest.size(); ++i) {
        const QString& a = o.rest[i];
        if (a == QLatin1String("--empty")) {
            empty = true;
        } else if (a == QLatin1String("--equals") && i + 1 < o.rest.size()) {
            want = QImage(o.rest[++i]).convertToFormat(QImage::Format_RGB32);
            if (want.isNull())
                Usage(QStringLiteral("cannot read ") + o.rest[i]);
        } else if (a.startsWith(QLatin1String("--"))) {
            Usage(QStringLiteral(
                "clipboard [--wait MS] [--save FILE] [--equals FILE] [CHECK]... | clipboard --empty"));
        } else {
            checkTexts << a;
        }
    }
    if (empty) {
        if (!checkTexts.isEmpty() || !want.isNull() || !o.save.isEmpty())
            Usage(QStringLiteral("clipboard --empty takes nothing else"));
        return EmptyClipboard();
    }
    const std::vector<Check> checks = ParseChecks(checkTexts, o.origin);

    // Every failure with the image, or why there is none.
    auto wrong = [&](const ClipboardRead& r) {
        QStringList why;
        if (r.image.isNull()) {
            if (!r.from.isEmpty())
                why << QStringLiteral("the clipboard's ") + r.from + QStringLiteral(" is no image");
            else if (r.owned && r.formats.isEmpty())
                why << QStringLiteral("the clipboard holds no image: its owner offers nothing or did not answer");
            else
                why << QStringLiteral("the clipboard holds no image");
            return why;
        }
        for (const Check& c : checks)
            if (const QString w = Verify(r.image, c, QStringLiteral("image")); !w.isEmpty())
                why << w;
        if (!want.isNull())
            if (const QString w = Compare(r.image, want); !w.isEmpty())
                why << w;
        return why;
    };
    QElapsedTimer t;
    t.start();
    for (;;) {
        // Lets Qt hear of a new owner, so it asks again instead of answering
        // from what the last owner offered.
        QCoreApplication::processEvents();
        const ClipboardRead r = ReadClipboard();
        const QStringList why = wrong(r);
        if (why.isEmpty() || t.elapsed() >= o.waitMs) {
            std::printf("formats");
            for (const QString& f : r.formats)
                std::printf(" %s", qPrintable(f));
            std::printf("\n");
            if (!r.image.isNull())
                std::printf("image %dx%d from %s\n", r.image.width(), r.image.height(), qPrintable(r.from));
            for (const QString& w : why)
                std::printf("%s\n", qPrintable(w));
            if (!o.save.isEmpty() && !r.image.isNull())
                r.image.save(o.save);
            return why.isEmpty() ? 0 : 1;
        }
        QThread::msleep(50);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    // Fixtures are made, and saved screenshots read, without an X server.
    bool screen = command != "picture";
    for (int i = 2; i < argc; ++i)
        screen = screen && std::string(argv[i]) != "--from";
    qputenv("QT_QPA_PLATFORM", screen ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(2);

    if (command == "picture")
        return Picture(args);
    if (command == "grab") {
        const auto block = args.size() == 2 ? ParseRect(args[1]) : std::nullopt;
        if (args.size() < 1 || args.size() > 2 || (args.size() == 2 && !block))
            Usage(QStringLiteral("grab OUT.png [X,Y,W,H]"));
        const QImage screen = Grab();
        return (block ? screen.copy(*block) : screen).save(args[0]) ? 0 : 1;
    }
    if (command == "check")
        return CheckCommand(args);
    if (command == "text")
        return TextCommand(args);
    if (command == "dump")
        return DumpCommand(args);
    if (command == "close")
        return CloseCommand(args);
    if (command == "cursor")
        return CursorCommand(args);
    if (command == "clipboard")
        return ClipboardCommand(args);
    Usage(QStringLiteral("picture | grab | check | text | dump | close | cursor | clipboard"));
}
