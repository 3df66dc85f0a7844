// SPDX-License-Identifier: MIT
#include "editor/iconexport/iconexport.h"

#include "editor/file/exportprogress.h"
#include "editor/file/saveexport.h"
#include "editor/iconexport/iconsizesdialog.h"
#include "maskbuild/iconimages.h"
#include "toolkit/msgbox.h"
#include "toolkit/saveicon.h"
#include "toolkit/savepicture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <cstdint>
#include <new>

using namespace tk;

namespace {

// The bar's steps over the reductions, which are most of the work.
constexpr int kProgressSteps = 1000;

// The icon of `from` made and written to `path`, on any thread: `told`
// hears how far the reductions are and may stop the work (PngStopped).
void MakeAndWrite(const DroppedSources& from, const ModBitmap::KeyRule& rule, const std::vector<int>& sides,
                  const QString& path, const PngProgress& told)
{
    const auto goOn = [&told](int done, int total) {
        if (told(done, total) == PngGoOn::Stop)
            throw PngStopped{};
    };
    std::vector<IconRasters> entries;
    {
        const DroppedRasters dropped = AsDropped(from);
        goOn(0, 0);
        entries = ModBitmap::MakeIconRasters(
            dropped.image, dropped.mask, rule, sides, [&](std::int64_t done, std::int64_t total) {
                goOn(int(kProgressSteps * done / std::max<std::int64_t>(total, 1)), kProgressSteps);
            });
    }
    goOn(0, 0);
    SaveIcon(entries, path);
}

} // namespace

IconExport::IconExport(QWidget& window, const PanelSet& panels, const SelectionState& selection,
                       std::function<QString()> picturePath)
    : window_(window), panels_(panels), selection_(selection), picturePath_(std::move(picturePath)),
      sides_(std::begin(ModBitmap::kIconSides), std::end(ModBitmap::kIconSides)), dialog_(&window)
{
}

void IconExport::AddTo(QMenu* exportMenu)
{
    if (!exportMenu)
        return;
    QAction* a = exportMenu->addAction(QCoreApplication::translate("IconExport", "Als &Symbol (ICO)\u2026"));
    a->setObjectName(QStringLiteral("mnuExportIcon"));
    QObject::connect(a, &QAction::triggered, a, [this] { Export(); });
}

bool IconExport::Export()
{
    const std::optional<std::vector<int>> sides = IconSizesDialog::Ask(&window_, sides_);
    if (!sides || sides->empty())
        return false;
    sides_ = *sides;

    const QString opened = picturePath_();
    const QFileInfo picture(
        opened.isEmpty() ? QDir::home().filePath(QCoreApplication::translate("IconExport", "Untitled")) : opened);
    dialog_.CancelError = true;
    dialog_.DialogTitle = QStringLiteral("Velumbra - Export");
    dialog_.FileName = picture.absoluteDir().filePath(picture.completeBaseName() + QStringLiteral(".ico"));
    dialog_.Filter = QCoreApplication::translate("IconExport", "Icons|*.ico|All Files (*.*)|*.*");
    dialog_.FilterIndex = 1;
    dialog_.Flags = CommonDialog::cdlOFNHideReadOnly;
    try {
        dialog_.ShowSave();
    } catch (const DialogCancelled&) {
        return false;
    }
    QString path = dialog_.FileName;
    if (QFileInfo(path).suffix().toLower() != QLatin1String("ico"))
        path += QStringLiteral(".ico");
    const QFileInfo target(path);
    if (target.exists()) {
        const QString question =
            QCoreApplication::translate("IconExport", "\u201C%1\u201D already exists. Replace it?")
                .arg(QDir::toNativeSeparators(target.absoluteFilePath()));
        if (AskBox(&window_, QStringLiteral("Velumbra"), question, MsgButtons::YesNo) != MsgAnswer::Yes)
            return false;
    }
    return Write(path, *sides);
}

bool IconExport::Write(const QString& path, const std::vector<int>& sides)
{
    try {
        // Only the panels' pictures are taken here; the reductions, the
        // keying, the encode and the write run on a thread of their own,
        // under the progress. Nothing the work reads belongs to the window.
        const DroppedSources from = TakeDropped(panels_, selection_);
        const ModBitmap::KeyRule rule = rule_;
        ExportProgress progress(&window_, path);
        try {
            progress.Run([&](const PngProgress& told) { MakeAndWrite(from, rule, sides, path, told); });
        } catch (...) {
            // The window closed meanwhile, and this part may be gone with it.
            if (progress.WindowClosed())
                return false;
            throw;
        }
        if (progress.WindowClosed())
            return false;
        return true;
    } catch (const PngStopped&) {
        return false; // the user's own choice: nothing written, nothing to say
    } catch (const PictureSaveError& e) {
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"), e.message());
    } catch (const std::bad_alloc&) {
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"),
               QCoreApplication::translate("IconExport",
                                           "Cannot save \u201C%1\u201D: there is not enough memory for the icon.")
                   .arg(QDir::toNativeSeparators(path)));
    }
    return false;
}
