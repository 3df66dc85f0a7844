// SPDX-License-Identifier: MIT
#include "editor/file/picturefile.h"

#include "editor/file/exportprogress.h"
#include "editor/file/filehost.h"
#include "editor/file/openprogress.h"
#include "editor/history/undoredo.h"
#include "editor/mask/keyedpanels.h"
#include "editor/mask/keysettings.h"
#include "editor/mask/softexport.h"
#include "editor/panels/panelset.h"
#include "editor/selection/gestures.h"
#include "editor/selection/selection.h"
#include "editor/selection/selectionhost.h"
#include "editor/selection/transparentdraw.h"
#include "loader/loadpicture.h"
#include "loader/pictureahead.h"
#include "maskbuild/keycounts.h"
#include "maskbuild/keyrule.h"
#include "maskbuild/maskrows.h"
#include "maskbuild/modbitmap.h"
#include "toolkit/filename.h"
#include "toolkit/gdi.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"
#include "toolkit/savepicture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <new>

using namespace tk;

namespace {

// title and filter hold source strings that QT_TRANSLATE_NOOP only marks; SaveResult looks up the
// translation each time it sets up the dialog. suffix becomes part of a file name and is used as
// it stands.
struct Labels {
    const char* title;  // to be translated
    const char* suffix; // added to the picture's name in the proposal
    const char* filter; // to be translated
};

Labels LabelsFor(ResultKind kind)
{
    switch (kind) {
    case ResultKind::Picture:
        return {QT_TRANSLATE_NOOP("PictureFile", " - Save As"), "",
                QT_TRANSLATE_NOOP("PictureFile",
                                  "Pictures|*.png;*.bmp;*.ppm;*.tif;*.tiff;*.webp|All Files (*.*)|*.*")};
    case ResultKind::Transparent:
        return {QT_TRANSLATE_NOOP("PictureFile", " - Export"), "-transparent",
                QT_TRANSLATE_NOOP("PictureFile", "PNG Pictures|*.png|All Files (*.*)|*.*")};
    case ResultKind::Mask:
        return {QT_TRANSLATE_NOOP("PictureFile", " - Export"), "-mask",
                QT_TRANSLATE_NOOP("PictureFile", "Masks|*.png;*.pbm;*.xbm;*.bmp|All Files (*.*)|*.*")};
    case ResultKind::CutOut:
        return {QT_TRANSLATE_NOOP("PictureFile", " - Export"), "-cutout",
                QT_TRANSLATE_NOOP("PictureFile",
                                  "Pictures|*.png;*.bmp;*.ppm;*.tif;*.tiff;*.webp|All Files (*.*)|*.*")};
    }
    // Reached only by a value that is none of the enumerators. The switch has no default label, so
    // a compiler that checks enum switches can still report a newly added kind that lacks a case.
    return {QT_TRANSLATE_NOOP("PictureFile", " - Save As"), "",
            QT_TRANSLATE_NOOP("PictureFile", "All Files (*.*)|*.*")};
}

} // namespace

// A file picked from the recent list and one dropped on the window both come in through
// OpenAsking, so both ask about unsaved changes first. The callbacks capture this, so the object
// must stay at its address and outlive whatever can still call them. The caption holds no changed
// flag of its own; it asks undo_ through its callback.
PictureFile::PictureFile(QWidget& window, const PanelSet& panels, Selection& selection, Gestures& gestures,
                         UndoRedo& undo, FileHost& host, KeySettings& keys)
    : window_(window), p_(panels), sel_(selection), gestures_(gestures), undo_(undo), host_(host), keys_(keys),
      caption_(window, [this] { return undo_.IsChanged(); }), recent_([this](const QString& p) { OpenAsking(p); }),
      drop_(new FileDrop(window, [this](const QString& p) { OpenAsking(p); }))
{
    CD1 = CommonDialog(&window);
}

// Defined here rather than in the header, because unique_ptr needs the complete KeyCounts to
// delete it and the header only declares that type.
PictureFile::~PictureFile() = default;

void PictureFile::OpenPicture()
{
    // Asked first, so that Cancel leaves even a held gesture as it was.
    if (!MayDiscardPicture())
        return;
    // The open repaints p_.Picture1: a rubber band drawn before it would be
    // inverted back in by the gesture's next move.
    gestures_.EndHeldGesture();
    // Makes a cancelled dialog arrive as DialogCancelled, which is caught below and ends the open
    // with the picture untouched.
    CD1.CancelError = true;
    // The dialog's title and filter read the same in every language.
    CD1.DialogTitle = QStringLiteral("Velumbra") + QStringLiteral(" - Open");
    // CD1 is a member and is used again for each open, so the name chosen last time is cleared
    // first.
    CD1.FileName = QString();
    CD1.InitDir = recent_.StartFolder(picturePath_);
    CD1.Filter = QStringLiteral("Icon Files (*.*)|*.*");
    CD1.FilterIndex = 1;
    CD1.Flags = CommonDialog::cdlOFNFileMustExist | CommonDialog::cdlOFNHideReadOnly;
    try {
        CD1.ShowOpen();
    } catch (const DialogCancelled&) {
        return;
    }
    LoadAndShow(CD1.FileName, CD1.FileTitle());
}

// Asks nothing and ends no gesture: a caller that may replace a changed picture must call
// MayDiscardPicture first, as OpenAsking does. The path is made absolute because it is kept as
// picturePath_ and must still name the same file if the working directory changes.
void PictureFile::OpenFile(const QString& path)
{
    const QFileInfo info(path);
    LoadAndShow(info.absoluteFilePath(), DisplayFileName(info.fileName()));
}

// Runs the same steps as any other open; only the source of the rows differs.
// ExcludeUserInputEvents leaves clicks and keys in the queue while the wait repaints, so they
// cannot start a second open inside this one.
void PictureFile::OpenAhead(PictureAhead& ahead)
{
    const QFileInfo info(ahead.Path());
    LoadAndShow(info.absoluteFilePath(), DisplayFileName(info.fileName()),
                [&](const PictureSizeObserver& onSize, const PictureRowObserver& onRow) {
                    // The window repaints while it waits.
                    return ahead.Take(onSize, onRow,
                                      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
                });
}

void PictureFile::OpenAsking(const QString& path)
{
    if (!MayDiscardPicture())
        return;
    // After the question, so that answering Cancel leaves the gesture held, and before the load,
    // which repaints the panel the gesture draws on.
    gestures_.EndHeldGesture();
    OpenFile(path);
}

void PictureFile::LoadAndShow(const QString& path, const QString& title)
{
    LoadAndShow(path, title, [&](const PictureSizeObserver& onSize, const PictureRowObserver& onRow) {
        return LoadPicture(path, onSize, onRow);
    });
}

// Works in two halves. Inside the try the rows stream through maskRows and the progress, and a
// cancel or an error puts AutoRedraw back and returns with the path, caption, history and recent
// list untouched. Only after the try are those members changed, so a step that can fail in the
// ordinary way belongs before that point.
void PictureFile::LoadAndShow(const QString& path, const QString& title, const Loading& load)
{
    // Let the repaint of whatever the dialog covered run first.
    QCoreApplication::processEvents();

    OpenProgress progress(&window_, path);
    // The mask is made from the rows as they are decoded; the panels change
    // only once the whole picture is read.
    ModBitmap::MaskRows maskRows(keys_.Rule().key, *p_.PicMask, *p_.PicDummy);
    const PictureRowObserver showProgress = progress.Rows();
    // Remembered for the three catch blocks below; after a successful open AutoRedraw stays on.
    const bool keptBefore = p_.PicDatei->AutoRedraw();
    p_.PicDatei->SetAutoRedraw(true);
    try {
        const StdPicture picture = load([&](int w, int h) { maskRows.Sides(w, h); },
                                        [&](int y, const std::uint32_t* row, int w) {
                                            // The mask takes the row before the progress sees it,
                                            // since showProgress may throw OpenCancelled. That
                                            // exception passes out through the loader to the catch
                                            // below, and the half-made maskRows is then simply
                                            // dropped.
                                            maskRows.Row(y, row, w);
                                            showProgress(y, row, w);
                                        });
        // Read and not End: the progress window goes, but the pointer stays busy while the panels
        // are made. The error paths call End instead, because a message box follows them.
        progress.Read();
        p_.PicDatei->SetPicture(picture);
    } catch (const OpenCancelled&) {
        p_.PicDatei->SetAutoRedraw(keptBefore); // as it was: the user took the open back
        return;
    } catch (const PictureLoadError& e) {
        p_.PicDatei->SetAutoRedraw(keptBefore); // the panel keeps the picture it had
        progress.End();
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"), e.message());
        return;
    } catch (const ToolkitError& e) {
        p_.PicDatei->SetAutoRedraw(keptBefore);
        progress.End();
        // Unlike PictureLoadError, this error is shown by its what() text alone, so the sentence
        // with the file name is built around it here.
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"),
               QCoreApplication::translate("PictureFile", "Cannot open \u201C%1\u201D: %2.")
                   .arg(QFileInfo(path).fileName(), QString::fromStdString(e.what())));
        return;
    }
    // Set before ShowKeyed, whose message about short memory names the picture through
    // PictureName(). Likewise rekeying_ and live_ are reset first: ShowKeyed hands live_ on while
    // rekeying_ is set, and those rasters belong to the picture being replaced.
    picturePath_ = path;
    rekeying_ = false;
    live_ = KeyedBuffers();
    ShowKeyed(&maskRows, Carry::Piece);
    // The history starts only once the panels and any carried piece are in place, and MarkSaved
    // then makes this state the unchanged one.
    undo_.StartHistory();
    undo_.MarkSaved();
    caption_.SetName(title);
    recent_.Add(path);
    host_.PictureShown(title);
}

// Serves two callers. LoadAndShow passes the rows gathered while reading and lets a piece be
// carried over; Rekey passes null, so the mask is made from PicDatei again, and carries nothing
// because it has already had the selection dropped. The panels are drawn between BeginDraw and
// EndDraw, so an early return added in between would leave the host's drawing open.
bool PictureFile::ShowKeyed(ModBitmap::MaskRows* rows, Carry carry)
{
    host_.BeginDraw();
    p_.Picture1->SetWidth(p_.PicDatei->Width());
    p_.Picture1->SetHeight(p_.PicDatei->Height());
    p_.Picture1Copy->SetWidth(p_.PicDatei->Width());
    p_.Picture1Copy->SetHeight(p_.PicDatei->Height());
    p_.PicDummy->SetAutoRedraw(true);
    const ModBitmap::KeyRule rule = keys_.Rule();
    const bool keyed = MakeKeyedPanels(p_, rule, rows, rekeying_ ? &live_ : nullptr);
    // The counts are of the picture as read, by the key colour alone: a
    // re-key that keeps the colour (the tolerance slider) keeps them.
    if (rows || !counts_ || countedKey_ != rule.key) {
        // Example: moving the tolerance while the key stays white keeps the counts, while changing
        // the key from white to black counts again. A new picture comes with rows and is therefore
        // counted even under the same key.
        counts_ = std::make_unique<ModBitmap::KeyCounts>(rows ? rows->CountKeyPixels(*p_.PicDatei, rule.key)
                                                              : ModBitmap::CountKeyPixels(*p_.PicDatei, rule.key));
        countedKey_ = rule.key;
    }
    p_.PicMask->Refresh();
    p_.PicImage->Refresh();

    // Start the composite from white: the resize kept the previous picture,
    // which would show through the new picture's transparent pixels.
    p_.Picture1Copy->SetBackColor(kWhite);
    DrawTransparent(p_.Picture1Copy, 0, 0, p_.Picture1Copy->ScaleWidth(), p_.Picture1Copy->ScaleHeight(),
                    p_.PicMask, p_.PicImage);
    // The composite is built in Picture1Copy and copied over in one step, so Picture1 does not
    // show the white ground or a half-drawn picture in between.
    BitBlt(p_.Picture1->hDC(), 0, 0, p_.Picture1->ScaleWidth(), p_.Picture1->ScaleHeight(), p_.Picture1Copy->hDC(),
           0, 0, SRCCOPY);

    // The test of carry comes first, so that CarryIntoNewPicture, which acts on the selection, is
    // not called at all for a re-key.
    const bool carried = carry == Carry::Piece && sel_.CarryIntoNewPicture();

    host_.PicUpdate(kShowPicture);
    host_.PaintIcon();

    // The drop removes the frame by drawing it once more; put it back so
    // that this second drawing does not leave one behind.
    if (carried)
        sel_.InvertFrame();

    host_.EndDraw();
    p_.PicDummy->Cls();
    p_.PicDummy->SetAutoRedraw(false);
    // Told only after EndDraw and the clearing of PicDummy, so the panels are complete while the
    // box is open. They are usable in this case too, made with the key colour alone.
    if (!keyed)
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"),
               QCoreApplication::translate(
                   "PictureFile",
                   "There is not enough memory to read \u201C%1\u201D with this key rule (%2); it is read "
                   "with the key colour alone.")
                   .arg(PictureName(), ModBitmap::StatusText(rule)));
    return keyed;
}

// Example of a slider drag: Live with 5 opens an undo step and redraws, Live with 9 redraws within
// the same step, and Done with 9 finds the rule already in force, skips the redraw and only closes
// the step. A Done whose rule equals the one in force, with no Live before it, leaves no undo step
// at all.
void PictureFile::Rekey(const ModBitmap::KeyRule& rule, RekeyPhase phase)
{
    // Also true after TakeRecovered, which clears the counts: the rule is stored and the panels
    // stay as they are.
    if (!HasOpened()) {
        keys_.SetRule(rule);
        return;
    }
    if (rule.Held() != keys_.Rule()) {
        if (!rekeying_) {
            // The picture is read anew: a piece is laid down and ends its
            // own step, and the new reading is a step of its own.
            gestures_.EndHeldGesture();
            if (sel_.State().Marked != 0 || sel_.State().Lifted != 0)
                host_.PicUpdate(kDropSelection);
            // An undo step that is still open must be closed before BeginChange, or the re-key
            // would become part of it. BeginChange in turn comes before SetRule and ShowKeyed, so
            // that the step starts from the old rule and the old panels.
            undo_.SettleHistory();
            if (undo_.Open())
                undo_.CloseChange();
            undo_.BeginChange(PieceOrigin::Cut);
            rekeying_ = true;
        }
        keys_.SetRule(rule);
        ShowKeyed(nullptr, Carry::Nothing);
    }
    if (phase == RekeyPhase::Done && rekeying_) {
        rekeying_ = false;
        // The buffers serve one drag only. Replacing them with empty ones lets go of their memory
        // and keeps the next drag from starting on these rasters.
        live_ = KeyedBuffers();
        undo_.CloseChange();
    }
}

// The items appear in the order of these calls, with the recent files menu between saving and
// exporting. Each save or export connection has its action as context, so it ends with the action;
// the lambdas capture this, which must live as long as the actions can be triggered.
void PictureFile::createResultActions(QMenu* datei)
{
    datei->addSeparator();
    QAction* save = datei->addAction(QCoreApplication::translate("PictureFile", "&Speichern"));
    save->setObjectName(QStringLiteral("mnuSave"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QObject::connect(save, &QAction::triggered, save, [this] { Save(); });
    QAction* saveAs = datei->addAction(QCoreApplication::translate("PictureFile", "Speichern &unter\u2026"));
    saveAs->setObjectName(QStringLiteral("mnuSaveAs"));
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QObject::connect(saveAs, &QAction::triggered, saveAs, [this] { SaveAs(); });
    recent_.createMenu(datei);

    QMenu* exportMenu = datei->addMenu(QCoreApplication::translate("PictureFile", "&Exportieren"));
    exportMenu->setObjectName(QStringLiteral("mnuExport"));
    const struct {
        const char* caption;
        const char* name;
        ResultKind kind;
    } exports[] = {
        {QT_TRANSLATE_NOOP("PictureFile", "Mit &Transparenz (PNG)\u2026"), "mnuExportTransparent",
         ResultKind::Transparent},
        {QT_TRANSLATE_NOOP("PictureFile", "&Maske\u2026"), "mnuExportMask", ResultKind::Mask},
        {QT_TRANSLATE_NOOP("PictureFile", "&Ausschnittbild\u2026"), "mnuExportCutOut", ResultKind::CutOut},
    };
    for (const auto& e : exports) {
        QAction* a = exportMenu->addAction(QCoreApplication::translate("PictureFile", e.caption));
        a->setObjectName(QString::fromLatin1(e.name));
        // Copied so that the lambda holds the value: exports is a local array and is gone by the
        // time the user picks an item.
        const ResultKind kind = e.kind;
        QObject::connect(a, &QAction::triggered, a, [this, kind] { SaveResult(kind); });
    }

    datei->addSeparator();
    QAction* quit = datei->addAction(QCoreApplication::translate("PictureFile", "&Beenden"));
    quit->setObjectName(QStringLiteral("mnuQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Closing asks about a changed picture, as the window's close button does.
    QObject::connect(quit, &QAction::triggered, &window_, &QWidget::close);
}

QString PictureFile::PictureName() const
{
    return picturePath_.isEmpty() ? QCoreApplication::translate("PictureFile", "Untitled")
                                  : QFileInfo(picturePath_).fileName();
}

// FormatFor gives null for a name whose format is not written for a picture. Such a picture goes
// to SaveAs, so the opened file is not overwritten with data of another format. The result is
// false as well when the user cancels there.
bool PictureFile::Save()
{
    if (!picturePath_.isEmpty() && FormatFor(picturePath_, ResultKind::Picture))
        return WritePicture(picturePath_);
    return SaveAs();
}

void PictureFile::TakeRecovered(const QString& path, const QString& title)
{
    picturePath_ = path;
    // Without counts HasOpened() is false until the next open. OpenedCounts() must not be called
    // in that time, since it dereferences this pointer.
    counts_.reset();
    caption_.SetName(title);
    host_.PictureShown(title);
}

bool PictureFile::SaveAs()
{
    return SaveResult(ResultKind::Picture);
}

// Runs the dialog, settles the final name, then splits: a Picture goes through WritePicture and
// the window takes on the new file, while an export only writes and leaves the known file and the
// saved mark alone.
bool PictureFile::SaveResult(ResultKind kind)
{
    const Labels labels = LabelsFor(kind);
    const QFileInfo picture(picturePath_.isEmpty() ? PictureName() : picturePath_);
    saveDialog_.CancelError = true;
    saveDialog_.DialogTitle =
        QStringLiteral("Velumbra") + QCoreApplication::translate("PictureFile", labels.title);
    // completeBaseName drops only the last extension: for a mask, "cat.v2.bmp" is proposed as
    // "cat.v2-mask.png". A picture without a file is proposed under its "Untitled" name.
    saveDialog_.FileName = QDir(recent_.StartFolder(picturePath_))
                               .filePath(picture.completeBaseName() + QString::fromLatin1(labels.suffix) + ".png");
    saveDialog_.Filter = QCoreApplication::translate("PictureFile", labels.filter);
    saveDialog_.FilterIndex = 1;
    // The dialog is not asked to confirm overwriting, because the name may still gain an
    // extension. ConfirmedName asks about the name that will really be written.
    saveDialog_.Flags = CommonDialog::cdlOFNHideReadOnly;
    saveDialog_.TypeLabel = QCoreApplication::translate("PictureFile", "Type (other names get .png):");
    try {
        saveDialog_.ShowSave();
    } catch (const DialogCancelled&) {
        return false;
    }
    const QString path = ConfirmedName(saveDialog_.FileName, kind);
    if (path.isEmpty())
        return false;
    if (kind == ResultKind::Picture)
        return WritePicture(path);
    return WriteResult(kind, path);
}

// The existence test uses the name after WithKnownExtension. If the user types "cat.xyz" and it
// becomes "cat.xyz.png", an existing "cat.xyz.png" is asked about, with wording that explains the
// added ending; path == chosen tells the two cases apart.
QString PictureFile::ConfirmedName(const QString& chosen, ResultKind kind)
{
    const QString path = WithKnownExtension(chosen, kind);
    const QFileInfo target(path);
    if (!target.exists())
        return path;
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    // The second wording passes both names in one arg call, which fills the places in a single
    // pass, so a "%2" inside the chosen file name is left as it is.
    const QString question =
        path == chosen
            ? QCoreApplication::translate("PictureFile", "\u201C%1\u201D already exists. Replace it?").arg(shown)
            : QCoreApplication::translate(
                  "PictureFile", "Velumbra does not write \u201C%1\u201D as it is named, so \u201C.png\u201D "
                                 "is added: \u201C%2\u201D already exists. Replace it?")
                  .arg(DisplayFileName(QFileInfo(chosen).fileName()), shown);
    if (AskBox(&window_, QStringLiteral("Velumbra"), question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return {};
    return path;
}

bool PictureFile::WriteResult(ResultKind kind, const QString& path)
{
    try {
        // Only the panels' pictures are taken here; the picture written is
        // made and encoded on a thread of its own, under the progress.
        const DroppedSources from = TakeDropped(p_, sel_.State());
        const StdPicture source = p_.PicDatei->Picture();
        const ModBitmap::KeyRule rule = keys_.Rule();
        const char* format = FormatFor(path, kind);
        ExportProgress progress(&window_, path);
        progress.Run([&](const PngProgress& bands) {
            // Asks the progress, with no rows done, whether the user has stopped. It is called
            // between the long steps, and PngStopped then leaves the whole job before SavePicture
            // has started.
            const auto goOn = [&bands] {
                if (bands(0, 0) == PngGoOn::Stop)
                    throw PngStopped{};
            };
            QImage result;
            {
                // The inner block ends the life of the dropped rasters before the encoding starts,
                // so they do not add to the memory SavePicture needs.
                const DroppedRasters dropped = AsDropped(from);
                goOn();
                result = ResultImage(dropped, kind);
                if (kind == ResultKind::Transparent) {
                    goOn();
                    result = WithSoftEdges(result, dropped.image, source, rule);
                }
            }
            goOn();
            SavePicture(result, path, format, bands);
        });
    } catch (const PngStopped&) {
        return false; // the user's own choice: nothing written, nothing to say
    } catch (const PictureSaveError& e) {
        // Leaving the try has already destroyed progress, so its window does not stand in front of
        // this message.
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"), e.message());
        return false;
    } catch (const std::bad_alloc&) {
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"),
               QCoreApplication::translate(
                   "PictureFile", "Cannot save \u201C%1\u201D: there is not enough memory for the picture.")
                   .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    recent_.UsedFolder(QFileInfo(path).absolutePath());
    return true;
}

// The members change only after the file is written, so a failed save keeps the old name and the
// picture still counts as changed. MarkSaved precedes SetName because the caption asks undo_
// whether the picture is changed.
bool PictureFile::WritePicture(const QString& path)
{
    if (!WriteResult(ResultKind::Picture, path))
        return false;
    picturePath_ = QFileInfo(path).absoluteFilePath();
    undo_.MarkSaved();
    caption_.SetName(DisplayFileName(QFileInfo(picturePath_).fileName()));
    recent_.Add(picturePath_);
    return true;
}

// An earlier yes counts only while the window is hidden. If the window is still on screen, or is
// shown again, the next close asks anew.
bool PictureFile::MayClose()
{
    // Qt asks a window that has closed to close once more as the program
    // ends; the user has answered already.
    if (closeAllowed_ && !window_.isVisible())
        return true;
    closeAllowed_ = MayDiscardPicture();
    return closeAllowed_;
}

bool PictureFile::MayDiscardPicture()
{
    if (!undo_.IsChanged())
        return true;
    // A second request while the question shows (a second close, the
    // session ending) waits for the answer to the first.
    if (asking_)
        return false;
    // The message box handles events while it is open, so another close request can enter this
    // function before the answer is there.
    asking_ = true;
    const MsgAnswer answer =
        AskBox(&window_, QStringLiteral("Velumbra"),
               QCoreApplication::translate("PictureFile", "Save changes to %1?").arg(PictureName()),
               MsgButtons::SaveDiscardCancel);
    asking_ = false;
    switch (answer) {
    // Choosing Save is not enough by itself: if the save dialog is cancelled or the write fails,
    // Save() gives false and the picture is kept.
    case MsgAnswer::Save: return Save();
    case MsgAnswer::Discard: return true;
    default: return false;
    }
}
