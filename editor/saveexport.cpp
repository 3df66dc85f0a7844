// SPDX-License-Identifier: MIT
// "Speichern unter…", "Exportieren", "Beenden", and asking before a
// changed picture is set aside.
#include "editor/saveexport.h"

#include "editor/form1.h"
#include "toolkit/keyalpha.h"
#include "toolkit/msgbox.h"
#include "toolkit/savepicture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

using namespace tk;

namespace {

// Turns the window's picture, mask and floating piece into one of four results and writes it to a
// file the user picks. AsDropped flattens the window into two new rasters, ResultImage derives the
// wanted result from them, and FormatFor picks the writer by the file's extension. SaveAs and the
// export actions share SaveResult, but only SaveAs marks the picture as saved. MayDiscardPicture
// relies on SaveAs too, so a cancelled or failed save comes back to its caller as false.
constexpr std::uint32_t kStoredWhite = 0xFFFFFFFFu;
// Also ORed into computed pixels to set their top byte: XORing two opaque pixels gives FF ^ FF =
// 00 there.
constexpr std::uint32_t kStoredBlack = 0xFF000000u;

struct Format {
    const char* extension;
    const char* writer;
};

// PNG first: it is what a name without a known extension gets.
constexpr Format kPictureFormats[] = {{"png", "png"},  {"bmp", "bmp"},   {"ppm", "ppm"},
                                      {"tif", "tiff"}, {"tiff", "tiff"}, {"webp", "webp"}};
constexpr Format kTransparentFormats[] = {{"png", "png"}};
constexpr Format kMaskFormats[] = {{"png", "png"}, {"pbm", "pbm"}, {"xbm", "xbm"}, {"bmp", "bmp"}};

// The comparison is case-sensitive and the tables are in lower case, so `suffix` must be too. Null
// means that the table has no such extension.
template <std::size_t N>
const char* Find(const Format (&formats)[N], const QString& suffix)
{
    for (const Format& f : formats)
        if (suffix == QLatin1String(f.extension))
            return f.writer;
    return nullptr;
}

// Copies the overlap of `from` into `to` at the same place.
void CopyOverlap(QImage& to, const QImage& fromIn)
{
    // The row copy counts four bytes a pixel, so the source is brought to RGB32 first; `to` must
    // already have that format.
    const QImage from = fromIn.convertToFormat(QImage::Format_RGB32);
    // Nothing is scaled: with `to` 100 wide and `from` 80, columns 80 to 99 keep what `to` was
    // filled with.
    const int w = std::min(to.width(), from.width());
    const int h = std::min(to.height(), from.height());
    for (int y = 0; y < h; ++y)
        std::memcpy(to.scanLine(y), from.constScanLine(y), std::size_t(w) * 4);
}

struct Labels {
    const char* title;
    const char* suffix; // added to the picture's name in the proposal
    const char* filter;
};

Labels LabelsFor(ResultKind kind)
{
    switch (kind) {
    case ResultKind::Picture:
        return {" - Save As", "", "Pictures|*.png;*.bmp;*.ppm;*.tif;*.tiff;*.webp|All Files (*.*)|*.*"};
    case ResultKind::Transparent: return {" - Export", "-transparent", "PNG Pictures|*.png|All Files (*.*)|*.*"};
    case ResultKind::Mask: return {" - Export", "-mask", "Masks|*.png;*.pbm;*.xbm;*.bmp|All Files (*.*)|*.*"};
    case ResultKind::CutOut:
        return {" - Export", "-cutout", "Pictures|*.png;*.bmp;*.ppm;*.tif;*.tiff;*.webp|All Files (*.*)|*.*"};
    }
    return {" - Save As", "", "All Files (*.*)|*.*"};
}

} // namespace

// Works on rasters of its own, so the window's pictures and the floating piece stay as they are.
// Throws std::bad_alloc when a raster cannot be made; SaveResult catches it.
DroppedRasters AsDropped(const Form1& w)
{
    const int width = w.Picture1->ScaleWidth();
    const int height = w.Picture1->ScaleHeight();
    DroppedRasters r{QImage(width, height, QImage::Format_RGB32), QImage(width, height, QImage::Format_RGB32)};
    // QImage reports a failed allocation as a null image instead of throwing, and drawing into one
    // would have no rows to write to.
    if (r.image.isNull() || r.mask.isNull())
        throw std::bad_alloc();
    // Black image under white mask is the empty state: it comes out white in the composite, so
    // places the sources don't reach look like blank paper.
    r.image.fill(QColor(Qt::black));
    r.mask.fill(QColor(Qt::white));
    CopyOverlap(r.image, w.PicImage->Image().image());
    CopyOverlap(r.mask, w.PicMask->Image().image());

    const SelectionState& s = w.State();
    if (s.Marked == 0 && s.Lifted == 0)
        return r;
    // The stamp of a drop, pixel for pixel: the image ANDed with the piece's
    // mask and XORed with its image, the mask ANDed with the piece's mask.
    const QImage pieceImage = w.PicScaleImage->Image().image();
    const QImage pieceMask = w.PicScaleMask->Image().image();
    // The smaller of the two sizes, so that one index stays within both the piece's image and its
    // mask.
    const QRect piece(s.X1, s.Y1, std::min(pieceImage.width(), pieceMask.width()),
                      std::min(pieceImage.height(), pieceMask.height()));
    // The piece may hang over the edge. At X1 = -5 and 20 wide, it covers x = 0 to 14 here, and px
    // runs from 5 to 19. If it lies wholly outside, the rectangle is empty and the loop doesn't
    // run.
    const QRect inside = piece & QRect(0, 0, width, height);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        auto* img = reinterpret_cast<std::uint32_t*>(r.image.scanLine(y));
        auto* msk = reinterpret_cast<std::uint32_t*>(r.mask.scanLine(y));
        // Rows are read as 32-bit words, so both piece pictures must hold four bytes a pixel.
        const auto* pi = reinterpret_cast<const std::uint32_t*>(pieceImage.constScanLine(y - piece.y()));
        const auto* pm = reinterpret_cast<const std::uint32_t*>(pieceMask.constScanLine(y - piece.y()));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int px = x - piece.x();
            // Where the piece's mask is black, its pixel replaces the one below: FF102030 &
            // FF000000 = FF000000, ^ FFAABBCC = 00AABBCC, and the OR makes it FFAABBCC. Where the
            // mask is white and the piece black, FF102030 comes back unchanged.
            img[x] = ((img[x] & pm[px]) ^ pi[px]) | kStoredBlack;
            // Black in either mask stays black, so the piece's shape is added to the picture's.
            // ANDing two opaque pixels keeps the top byte at FF, so no OR is needed.
            msk[x] = msk[x] & pm[px];
        }
    }
    return r;
}

// Transparent calls back into the Picture case for its colours and then takes its alpha from the
// mask; CutOut hands out the image raster as it is, black background included.
QImage ResultImage(const DroppedRasters& r, ResultKind kind)
{
    switch (kind) {
    case ResultKind::Picture: {
        // The composite on white: white ANDed with the mask, XORed with the
        // image.
        QImage out(r.image.size(), QImage::Format_RGB32);
        if (out.isNull())
            throw std::bad_alloc();
        const int w = out.width();
        for (int y = 0; y < out.height(); ++y) {
            const auto* img = reinterpret_cast<const std::uint32_t*>(r.image.constScanLine(y));
            const auto* msk = reinterpret_cast<const std::uint32_t*>(r.mask.constScanLine(y));
            auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
            // Mask black, image FF336699: FF000000 ^ FF336699 = 00336699, made opaque as FF336699.
            // Mask white, image black: the result is white.
            for (int x = 0; x < w; ++x)
                o[x] = ((kStoredWhite & msk[x]) ^ img[x]) | kStoredBlack;
        }
        return out;
    }
    case ResultKind::Transparent: return WithMaskAsAlpha(ResultImage(r, ResultKind::Picture), r.mask);
    case ResultKind::Mask: return MonoMask(r.mask);
    case ResultKind::CutOut: return r.image;
    }
    return {};
}

// Only the part after the last dot counts, in either case: "a.b.PNG" is looked up as "png". Null
// tells WithKnownExtension to add an extension.
const char* FormatFor(const QString& path, ResultKind kind)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    switch (kind) {
    case ResultKind::Picture:
    case ResultKind::CutOut: return Find(kPictureFormats, suffix);
    case ResultKind::Transparent: return Find(kTransparentFormats, suffix);
    case ResultKind::Mask: return Find(kMaskFormats, suffix);
    }
    return nullptr;
}

// Every table holds "png", so the returned path has a writer for each kind. The old ending is
// kept: "cat.jpg" becomes "cat.jpg.png", and so does "cat.bmp" become "cat.bmp.png" for
// Transparent.
QString WithKnownExtension(const QString& path, ResultKind kind)
{
    return FormatFor(path, kind) ? path : path + QStringLiteral(".png");
}

void Form1::createResultActions(QMenu* datei)
{
    datei->addSeparator();
    QAction* saveAs = datei->addAction(QStringLiteral("Speichern unter\u2026"));
    saveAs->setObjectName(QStringLiteral("mnuSaveAs"));
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(saveAs, &QAction::triggered, this, [this] { SaveAs(); });

    QMenu* exportMenu = datei->addMenu(QStringLiteral("Exportieren"));
    exportMenu->setObjectName(QStringLiteral("mnuExport"));
    const struct {
        const char* caption;
        const char* name;
        ResultKind kind;
    } exports[] = {
        {"Mit Transparenz (PNG)\u2026", "mnuExportTransparent", ResultKind::Transparent},
        {"Maske\u2026", "mnuExportMask", ResultKind::Mask},
        {"Ausschnittbild\u2026", "mnuExportCutOut", ResultKind::CutOut},
    };
    for (const auto& e : exports) {
        QAction* a = exportMenu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromLatin1(e.name));
        // Copied out because the action fires long after `exports`, a local array, is gone; the
        // lambda must hold the value and not a reference to `e`.
        const ResultKind kind = e.kind;
        connect(a, &QAction::triggered, this, [this, kind] { SaveResult(kind); });
    }

    datei->addSeparator();
    QAction* quit = datei->addAction(QStringLiteral("Beenden"));
    quit->setObjectName(QStringLiteral("mnuQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Closing asks about a changed picture, as the window's close button does.
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

QString Form1::PictureName() const
{
    return picturePath_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(picturePath_).fileName();
}

// The picture is marked as saved only once the file is written. Exports call SaveResult directly,
// so after one the picture still counts as changed.
bool Form1::SaveAs()
{
    if (!SaveResult(ResultKind::Picture))
        return false;
    undo_.MarkSaved();
    return true;
}

bool Form1::SaveResult(ResultKind kind)
{
    const Labels labels = LabelsFor(kind);
    const QFileInfo picture(picturePath_.isEmpty() ? QDir::home().filePath(PictureName()) : picturePath_);
    saveDialog_.CancelError = true;
    saveDialog_.DialogTitle = QStringLiteral("Velumbra") + QString::fromLatin1(labels.title);
    // Only the last extension is dropped: "cat.v2.bmp" is proposed as "cat.v2-mask.png" for a
    // mask. A picture without a path is proposed as "Untitled.png" in the home folder.
    saveDialog_.FileName =
        picture.absoluteDir().filePath(picture.completeBaseName() + QString::fromLatin1(labels.suffix) + ".png");
    saveDialog_.Filter = QString::fromLatin1(labels.filter);
    saveDialog_.FilterIndex = 1;
    saveDialog_.Flags = CommonDialog::cdlOFNHideReadOnly;
    try {
        saveDialog_.ShowSave();
    } catch (const DialogCancelled&) {
        return false;
    }
    const QString path = WithKnownExtension(saveDialog_.FileName, kind);
    const QFileInfo target(path);
    // Asked about the final name, after any ".png" was added: typing "cat" may hit an existing
    // "cat.png".
    if (target.exists()) {
        const QString question = QStringLiteral("\u201C%1\u201D already exists. Replace it?")
                                     .arg(QDir::toNativeSeparators(target.absoluteFilePath()));
        if (AskBox(this, QStringLiteral("Velumbra"), question, MsgButtons::YesNo) != MsgAnswer::Yes)
            return false;
    }
    // The rasters are built only once the name is settled, and inside the try, so running out of
    // memory there ends in a message and not in an escaping exception.
    try {
        SavePicture(ResultImage(AsDropped(*this), kind), path, FormatFor(path, kind));
    } catch (const PictureSaveError& e) {
        MsgBox(this, MsgIcon::Warning, QStringLiteral("Velumbra"), e.message());
        return false;
    } catch (const std::bad_alloc&) {
        MsgBox(this, MsgIcon::Warning, QStringLiteral("Velumbra"),
               QStringLiteral("Cannot save \u201C%1\u201D: there is not enough memory for the picture.")
                   .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Only Save As moves the window on to the new file; an export leaves the name and the next
    // proposal alone.
    if (kind == ResultKind::Picture)
        picturePath_ = target.absoluteFilePath();
    return true;
}

bool Form1::MayDiscardPicture()
{
    if (!IsChanged())
        return true;
    switch (AskBox(this, QStringLiteral("Velumbra"), QStringLiteral("Save changes to %1?").arg(PictureName()),
                   MsgButtons::SaveDiscardCancel)) {
    // Choosing Save and then cancelling the dialog gives false, so the picture must not be
    // discarded.
    case MsgAnswer::Save: return SaveAs();
    case MsgAnswer::Discard: return true;
    default: return false;
    }
}
