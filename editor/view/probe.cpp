// SPDX-License-Identifier: MIT
#include "editor/view/probe.h"

#include "editor/view/panelpixels.h"
#include "maskbuild/keycounts.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include <QCoreApplication>
#include <QStringList>

#include <optional>

using namespace tk;

namespace {

// Red, green and blue as two hex digits each, in `pattern`'s %1 %2 %3.
QString HexChannels(Color c, const QString& pattern)
{
    // Turns one panel pixel into lines of text. ProbeText writes the heading, then chooses by
    // panel: PicturePoint for the picture's panels, PiecePoint for the marked piece's image and
    // mask, ViewPoint for Picture2, or a single colour line. They append to one QStringList, which
    // ProbeText joins at the end. Arithmetic redoes the AND and XOR from the colours read, and
    // PicturePoint compares the same result with what Picture1 really shows. The colours are read
    // afresh on each call and nothing is kept between calls.
    return pattern.arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

QString HexColor(Color c)
{
    // Red sits in the low byte, so the value 0x12A03F reads "#3FA012".
    return HexChannels(c, QStringLiteral("#%1%2%3"));
}

bool NearWhite(Color c)
{
    // The top byte is cut off so that only the three channels are compared.
    return ModBitmap::NearKey(c & 0xFFFFFFu, kWhite);
}

QString PanelCaption(const PanelSet& w, const Panel* panel)
{
    if (panel == w.PicIcon)
        return QStringLiteral("Thumbnail");
    return panel->Name();
}

namespace {

// Digits in groups of three, with the separator of the text's language
// (not the locale's: the English texts keep the English separator).
QString Grouped(std::int64_t n)
{
    const QString separator = QCoreApplication::translate("Probe", ",", "separates groups of three digits");
    QString digits = QString::number(n);
    // Works from the right, so an insertion does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Stopping at 0 keeps 812 from getting a leading
    // separator.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    return digits;
}

// ONE and MANY are to be translated.
QString Plural(std::int64_t n, const char* one, const char* many)
{
    return Grouped(n) + QLatin1Char(' ') + QCoreApplication::translate("Probe", n == 1 ? one : many);
}

const char* Opacity(Color mask)
{
    // Only exact white counts as transparent; a mask one bit away from it reads opaque. The word
    // returned is still untranslated, and ColourLine translates it.
    return (mask & 0xFFFFFFu) == kWhite ? QT_TRANSLATE_NOOP("Probe", "transparent")
                                        : QT_TRANSLATE_NOOP("Probe", "opaque");
}

QString ColourLine(const QString& name, std::optional<Color> c, std::optional<Color> mask)
{
    if (!c)
        return name + QCoreApplication::translate("Probe", "  outside it");
    QString line = name + QStringLiteral("  ") + HexColor(*c);
    // Without a mask the line ends after the colour, as for the thumbnail and Picture2.
    if (mask)
        line += QStringLiteral("  ") + QCoreApplication::translate("Probe", Opacity(*mask));
    return line;
}

// "3F A0 12": red, green, blue, as the step-by-step window writes them.
QString Bytes(Color c)
{
    return HexChannels(c, QStringLiteral("%1 %2 %3"));
}

// One term of the drawing, named by where it comes from.
struct Operand {
    QString name;
    Color c;
};

QString Term(const Operand& o)
{
    return o.name + QLatin1Char(' ') + Bytes(o.c);
}

// What the AND and the XOR did with what lay under: the mask decides, and
// only an image black where the mask is white leaves that untouched.
QString Outcome(Color mask, Color image)
{
    const Color m = mask & 0xFFFFFFu, i = image & 0xFFFFFFu;
    // A black mask clears everything under it, so the result is the image alone. With a white mask
    // the AND keeps what lay under, and the XOR leaves it alone only if the image is black; the
    // third test is therefore reached only with an image that is not black.
    if (m == kBlack)
        return QCoreApplication::translate("Probe", "covered: the mask is black here");
    if (m == kWhite && i == kBlack)
        return QCoreApplication::translate("Probe", "shows through: the mask is white here");
    if (m == kWhite)
        return QCoreApplication::translate(
            "Probe", "shows through changed: the mask is white here, but the image is not black");
    return QCoreApplication::translate(
        "Probe", "mixed: the mask is neither white nor black here, some bits of each are kept");
}

// "(Picture1Copy 3F A0 12 AND PicScaleMask 00 00 00) XOR PicScaleImage
// 3F A0 12 = 3F A0 12" and, on a line of its own, what that means.
void Arithmetic(const Operand& under, const Operand& mask, const Operand& image, QStringList& lines)
{
    // On white under a black mask, (FF FF FF AND 00 00 00) XOR 3F A0 12 gives 3F A0 12; under a
    // white mask with a black image, white stays white.
    const Color result = ((under.c & mask.c) ^ image.c) & 0xFFFFFFu;
    // The arg() with several strings fills all the places in one pass, so a percent sign inside a
    // name would not be taken for a place.
    lines << QStringLiteral("(%1 AND %2) XOR %3 = %4").arg(Term(under), Term(mask), Term(image), Bytes(result));
    lines << Outcome(mask.c, image.c);
}

// Whether the floating piece covers picture point p, and where in it.
std::optional<QPoint> InFloatingPiece(const ProbeSource& w, QPoint p)
{
    const SelectionState& s = w.State();
    if (s.Lifted == 0)
        return std::nullopt;
    // From picture to piece coordinates: with the piece at 10, 20, picture point 12, 25 is its
    // pixel 2, 5. A negative or too large result means the point lies beside the piece.
    const QPoint q = p - QPoint(s.X1, s.Y1);
    if (q.x() < 0 || q.y() < 0 || q.x() >= w.PicScaleMask->Width() || q.y() >= w.PicScaleMask->Height())
        return std::nullopt;
    return q;
}

// A point of the picture: the four panels that show it, and how the
// working pixel came about.
void PicturePoint(const ProbeSource& w, const Panel* panel, QPoint p, QStringList& lines)
{
    const std::optional<Color> file = PixelAt(*w.PicDatei, p);
    const std::optional<Color> mask = PixelAt(*w.PicMask, p);
    const std::optional<Color> image = PixelAt(*w.PicImage, p);
    const std::optional<Color> working = PixelAt(*w.Picture1, p);
    const std::optional<QPoint> inPiece = InFloatingPiece(w, p);
    // The piece's panels are read at the piece's own coordinates, not at p.
    const std::optional<Color> pieceMask = inPiece ? PixelAt(*w.PicScaleMask, *inPiece) : std::nullopt;
    const std::optional<Color> pieceImage = inPiece ? PixelAt(*w.PicScaleImage, *inPiece) : std::nullopt;

    // The file's own pixel is transparent exactly where it is the key; the
    // mask may differ since, where a piece was lifted or dropped.
    lines << ColourLine(QStringLiteral("PicDatei"), file, file);
    lines << ColourLine(QStringLiteral("PicMask"), mask, mask);
    lines << ColourLine(QStringLiteral("PicImage"), image, mask);
    // Where the floating piece covers the point, its mask decides the word for Picture1, not the
    // picture's mask.
    lines << ColourLine(QStringLiteral("Picture1"), working, pieceMask ? pieceMask : mask);
    if (panel == w.Picture1Copy)
        lines << ColourLine(QStringLiteral("Picture1Copy"), PixelAt(*w.Picture1Copy, p), mask);

    std::optional<Color> made;
    // The piece lies on top, so its drawing is explained first; the cut-out on white is told only
    // where no piece covers the point.
    if (pieceMask && pieceImage) {
        // Outside Picture1Copy there is no colour to read, and white stands in for it.
        const Color under = PixelAt(*w.Picture1Copy, p).value_or(kWhite);
        const Color m = pieceMask.value_or(kWhite), i = pieceImage.value_or(kBlack);
        Arithmetic({QStringLiteral("Picture1Copy"), under}, {QStringLiteral("PicScaleMask"), m},
                   {QStringLiteral("PicScaleImage"), i}, lines);
        lines << QCoreApplication::translate(
            "Probe", "Picture1Copy AND PicScaleMask, XOR PicScaleImage: the floating piece");
        // The same formula as in Arithmetic, kept here for the comparison with Picture1 below.
        made = ((under & m) ^ i) & 0xFFFFFFu;
    } else if (mask && image) {
        const Color m = mask.value_or(kWhite), i = image.value_or(kBlack);
        Arithmetic({QCoreApplication::translate("Probe", "white"), kWhite}, {QStringLiteral("PicMask"), m},
                   {QStringLiteral("PicImage"), i}, lines);
        lines << QCoreApplication::translate("Probe", "white AND PicMask, XOR PicImage: the cut-out on white");
        made = ((kWhite & m) ^ i) & 0xFFFFFFu;
    }
    if (made && working && *working != *made) {
        // Inverting flips all 24 bits, so the two colours differ in every one: 3F A0 12 made and
        // C0 5F ED shown.
        if ((*working ^ *made) == 0xFFFFFFu)
            lines << QCoreApplication::translate("Probe", "the dotted frame inverts it on Picture1");
        else
            lines << QCoreApplication::translate("Probe", "Picture1 shows %1 here").arg(HexColor(*working));
    }
    // Judged by the colour the drawing made, not the one shown, so the dotted frame does not hide
    // a near-white pixel.
    if (made && NearWhite(*made))
        lines << QCoreApplication::translate("Probe", "near white: stays opaque");
}

void PiecePoint(const ProbeSource& w, const Panel* panel, QPoint p, Color c, QStringList& lines)
{
    // The mask gives the word "transparent" or "opaque" for both panels, also when the image is
    // the one probed.
    const std::optional<Color> mask = PixelAt(*w.PicScaleMask, p);
    const bool image = panel == w.PicScaleImage;
    lines << ColourLine(panel->Name(), c, mask);
    lines << (image ? QCoreApplication::translate("Probe", "the marked piece's cut-out image")
                    : QCoreApplication::translate("Probe", "the marked piece's mask"));
    const SelectionState& s = w.State();
    // A piece that is only marked has a place in the picture too, so Lifted is not required as it
    // is in InFloatingPiece. Pixel 2, 5 of a piece at 10, 20 reads x 12, y 25.
    if (s.Marked != 0 || s.Lifted != 0)
        lines << QCoreApplication::translate("Probe", "at Picture1  x %1, y %2")
                     .arg(int(s.X1) + p.x())
                     .arg(int(s.Y1) + p.y());
}

void ViewPoint(const ProbeSource& w, QPoint p, Color c, QStringList& lines)
{
    lines << ColourLine(QStringLiteral("Picture2"), c, std::nullopt);
    const SelectionState& s = w.State();
    // Tested before the selection: a picture set on Picture2 is described as the whole picture
    // even while a piece is marked.
    if (!w.Picture2->Picture().IsEmpty()) {
        lines << QCoreApplication::translate("Probe", "the view: the whole picture");
    } else if (s.Marked != 0 || s.Lifted != 0) {
        const std::optional<Color> mask = PixelAt(*w.PicScaleMask, p);
        const std::optional<Color> image = PixelAt(*w.PicScaleImage, p);
        lines << QCoreApplication::translate("Probe", "the view: the marked piece over the view's background");
        // Beside the piece neither panel has a pixel, and the arithmetic is left out.
        if (mask && image)
            Arithmetic({QCoreApplication::translate("Probe", "background"), w.Picture2->BackColor()},
                       {QStringLiteral("PicScaleMask"), *mask}, {QStringLiteral("PicScaleImage"), *image}, lines);
    } else {
        lines << QCoreApplication::translate("Probe", "the view: empty");
    }
}

} // namespace

QString ProbeText(const ProbeSource& w, const Panel* panel, QPoint p)
{
    QStringList lines;
    if (!panel)
        return QCoreApplication::translate("Probe", "Move the mouse over a panel.");
    lines << QStringLiteral("%1  x %2, y %3").arg(PanelCaption(w, panel)).arg(p.x()).arg(p.y());
    const std::optional<Color> own = PixelAt(*panel, p);
    // The branches below dereference own, so a point outside the panel has to end here.
    if (!own) {
        lines << QCoreApplication::translate("Probe", "outside the panel");
        return lines.join(QLatin1Char('\n'));
    }
    if (panel == w.Picture1 || panel == w.Picture1Copy || panel == w.PicImage || panel == w.PicMask ||
        panel == w.PicDatei || panel == w.PicDummy)
        PicturePoint(w, panel, p, lines);
    else if (panel == w.PicScaleImage || panel == w.PicScaleMask)
        PiecePoint(w, panel, p, *own, lines);
    else if (panel == w.Picture2)
        ViewPoint(w, p, *own, lines);
    else if (panel == w.PicIcon)
        lines << ColourLine(QStringLiteral("Thumbnail"), own, std::nullopt)
              << QCoreApplication::translate("Probe", "the working picture scaled to fit 32 × 32");
    else
        lines << ColourLine(panel->Name(), own, std::nullopt);
    return lines.join(QLatin1Char('\n'));
}

QString CountsLine(const ModBitmap::KeyCounts& counts)
{
    // Without pixels the share is 0.0 instead of a division by zero; 4812 of 12935 pixels give
    // 37.2.
    const double percent = counts.pixels > 0 ? 100.0 * double(counts.key) / double(counts.pixels) : 0.0;
    return QStringLiteral("%1 (%2 %) · %3")
        .arg(Plural(counts.key, QT_TRANSLATE_NOOP("Probe", "transparent pixel"),
                    QT_TRANSLATE_NOOP("Probe", "transparent pixels")))
        .arg(QString::number(percent, 'f', 1)
                 .replace(QLatin1Char('.'), QCoreApplication::translate("Probe", ".", "the decimal point")))
        .arg(Plural(counts.nearKey, QT_TRANSLATE_NOOP("Probe", "near-white pixel stays opaque"),
                    QT_TRANSLATE_NOOP("Probe", "near-white pixels stay opaque")));
}
