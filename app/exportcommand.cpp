// SPDX-License-Identifier: MIT
#include "app/exportcommand.h"

#include "app/streamedexport.h"
#include "loader/loadpicture.h"
#include "maskbuild/exportimages.h"
#include "maskbuild/iconimages.h"
#include "maskbuild/keyedrasters.h"
#include "toolkit/filename.h"
#include "toolkit/saveicon.h"
#include "toolkit/savepicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Carries out an export request: RunExport settles which outputs clash, then a few threads take
// the pictures one by one from a shared counter and pass each to ExportOne. That function keys and
// encodes while decoding where the rule allows it, and otherwise loads the whole picture, keys it
// under the shared mutex and saves it. Load, save and memory errors come back as an Outcome with
// its line of text. A second mutex guards the outcomes, which are printed in the order of the
// request, not in the order they finish.
const char* SuffixOf(ExportTarget t)
{
    switch (t) {
    case ExportTarget::Transparent: return "-transparent.png";
    case ExportTarget::Mask: return "-mask.png";
    case ExportTarget::CutOut: return "-cutout.png";
    case ExportTarget::Icon: return ".ico";
    }
    return ".png";
}

ModBitmap::ExportKind KindOf(ExportTarget t)
{
    switch (t) {
    case ExportTarget::Mask: return ModBitmap::ExportKind::Mask;
    case ExportTarget::CutOut: return ModBitmap::ExportKind::CutOut;
    // Icon ends up here as well, but ExportOne tests for it before it asks for a kind.
    default: return ModBitmap::ExportKind::Transparent;
    }
}

// `written` also picks the stream: a success line goes to the output stream, a failure line to the
// error stream.
struct Outcome {
    bool written = false;
    QString line;
};

// For messages only; files are opened and saved under the undecorated name.
QString Shown(const QString& path)
{
    return tk::DisplayFileName(QDir::toNativeSeparators(path));
}

// Soft and enclosed pixels are mentioned only when there are some, and soft ones only for the
// transparent PNG.
QString Counts(const tk::StdPicture& picture, const ModBitmap::ClassCounts& c, const ExportRequest& r)
{
    QString s = QCoreApplication::translate("ExportCommand", "%1 x %2 pixels, %3 transparent, %4 kept")
                    .arg(picture.Width())
                    .arg(picture.Height())
                    .arg(c.key)
                    .arg(c.Kept());
    if (c.soft > 0 && r.target == ExportTarget::Transparent)
        s += QCoreApplication::translate("ExportCommand", ", %1 soft").arg(c.soft);
    if (c.enclosedKey > 0)
        s += QCoreApplication::translate("ExportCommand", ", %1 enclosed key kept").arg(c.enclosedKey);
    return s;
}

QString SidesText(const std::vector<int>& sides)
{
    QStringList parts;
    for (int s : sides)
        parts << QString::number(s);
    return parts.join(QStringLiteral(","));
}

// The keying spreads over the toolkit's threads itself: one picture keys at
// a time, while others are read and written.
std::mutex keying;

Outcome ExportOne(const ExportRequest& r, const QString& input)
{
    const QString output = ExportOutputFor(r, input);
    try {
        const QFileInfo in(input), out(output);
        // Canonical paths see through links and "..", but are empty for a missing file, hence both
        // exists() tests. The case arises easily: "a.ico" exported as an icon beside itself gives
        // "a.ico" again.
        if (out.exists() && in.exists() && out.canonicalFilePath() == in.canonicalFilePath())
            return {false, QCoreApplication::translate(
                               "ExportCommand",
                               "Cannot export \u201C%1\u201D: the output would replace the picture itself.")
                               .arg(Shown(input))};
        tk::StdPicture picture;
        if (r.target != ExportTarget::Icon && KeyedRowByRow(KindOf(r.target), r.rule)) {
            // Keyed and encoded while the picture decodes: the same file.
            StreamedExport e = ExportRowByRow(input, r.rule, KindOf(r.target));
            // No bytes means that this way produced no file. The picture it returns is then used
            // below, and is loaded anew if it is empty.
            if (!e.png.isEmpty()) {
                tk::SaveFileBytes(e.png, output);
                return {true, QStringLiteral("%1 -> %2: %3")
                                  .arg(Shown(input), Shown(output), Counts(e.picture, e.counts, r))};
            }
            picture = std::move(e.picture);
        }
        if (r.target == ExportTarget::Icon && IconRowByRow(r.rule)) {
            // Each side reduced as far as the rows go while the picture decodes.
            StreamedIcon icon = IconRowByRow(input, r.rule, r.sides);
            if (!icon.entries.empty()) {
                tk::SaveIcon(icon.entries, output);
                return {true, QStringLiteral("%1 -> %2: %3; %4")
                                  .arg(Shown(input), Shown(output), SidesText(r.sides),
                                       Counts(icon.picture, icon.counts, r))};
            }
            picture = std::move(icon.picture);
        }
        if (picture.IsEmpty())
            picture = tk::LoadPicture(input);
        QString counts;
        if (r.target == ExportTarget::Icon) {
            std::vector<tk::IconRasters> entries;
            {
                // Held for the keying and reducing, but released before the save, so another
                // picture can be keyed while this one is written.
                const std::lock_guard<std::mutex> lock(keying);
                const ModBitmap::KeyedRasters keyed = ModBitmap::MakeKeyedRasters(picture, r.rule);
                // Reported through the handler below as too little memory.
                if (keyed.IsNull())
                    throw std::bad_alloc();
                entries = ModBitmap::MakeIconRasters(keyed.image, keyed.mask, r.rule, r.sides);
                counts = Counts(picture, keyed.counts, r);
            }
            tk::SaveIcon(entries, output);
            counts = SidesText(r.sides) + QStringLiteral("; ") + counts;
        } else {
            ModBitmap::Exported e;
            {
                const std::lock_guard<std::mutex> lock(keying);
                e = ModBitmap::ExportImage(picture, r.rule, KindOf(r.target));
            }
            counts = Counts(picture, e.counts, r);
            tk::SavePicture(e.image, output, "png");
        }
        return {true, QStringLiteral("%1 -> %2: %3").arg(Shown(input), Shown(output), counts)};
    } catch (const tk::PictureLoadError& e) {
        return {false, e.message()};
    } catch (const tk::PictureSaveError& e) {
        return {false, e.message()};
    } catch (const std::bad_alloc&) {
        return {false,
                QCoreApplication::translate(
                    "ExportCommand", "Cannot export \u201C%1\u201D: there is not enough memory for the picture.")
                    .arg(Shown(input))};
    }
}

} // namespace

QString ExportOutputFor(const ExportRequest& request, const QString& input)
{
    // An explicit output ignores the input's name, so it suits one picture only; ExportCommand
    // sees to that.
    if (!request.output.isEmpty())
        return tk::FileNameFromNative(request.output);
    const QFileInfo in(input);
    // Only the last suffix is dropped: "a.b.png" gives "a.b-mask.png".
    const QString name = in.completeBaseName() + QString::fromLatin1(SuffixOf(request.target));
    if (!request.outputDir.isEmpty())
        return QDir(tk::FileNameFromNative(request.outputDir)).filePath(name);
    // A bare name stays bare: "a.png" gives "a-transparent.png", not "./...".
    return input.contains(QLatin1Char('/')) ? in.dir().filePath(name) : name;
}

int RunExport(const ExportRequest& request, std::FILE* out, std::FILE* err)
{
    const std::size_t n = std::size_t(request.files.size());
    std::vector<Outcome> outcomes(n);
    std::vector<char> done(n, 0);
    // Guards outcomes, done, printed, anyFailed and the writing to both streams while the workers
    // run.
    std::mutex printing;
    std::size_t printed = 0;
    std::atomic<std::size_t> next{0};
    bool anyFailed = false;
    // Two pictures of one name in different folders would write one output
    // folder's file twice: the second is refused rather than replace the first.
    std::vector<QString> clashes(n);
    {
        std::map<QString, std::size_t> firstOf;
        for (std::size_t i = 0; i < n; ++i) {
            const QString input = tk::FileNameFromNative(request.files[qsizetype(i)]);
            const QString output = QFileInfo(ExportOutputFor(request, input)).absoluteFilePath();
            // Decided before any thread starts, so the earlier picture in the request wins, not
            // the faster one. With an output folder, "p/a.png" and "q/a.png" clash; so do "a.png"
            // and "a.bmp" side by side.
            const auto [it, fresh] = firstOf.emplace(QDir::cleanPath(output), i);
            if (!fresh)
                clashes[i] =
                    QCoreApplication::translate(
                        "ExportCommand",
                        "Cannot export \u201C%1\u201D: its output \u201C%2\u201D is that of \u201C%3\u201D.")
                        .arg(Shown(input), Shown(ExportOutputFor(request, input)),
                             Shown(tk::FileNameFromNative(request.files[qsizetype(it->second)])));
        }
    }
    const auto work = [&] {
        // The atomic increment hands each index to one worker only.
        for (std::size_t i = next++; i < n; i = next++) {
            Outcome o = clashes[i].isEmpty()
                            ? ExportOne(request, tk::FileNameFromNative(request.files[qsizetype(i)]))
                            : Outcome{false, clashes[i]};
            const std::lock_guard<std::mutex> lock(printing);
            outcomes[i] = std::move(o);
            done[i] = 1;
            // Prints as far as the finished pictures reach without a gap. If the second finishes
            // first, nothing appears; once the first is done, both lines follow.
            for (; printed < n && done[printed]; ++printed) {
                const Outcome& p = outcomes[printed];
                anyFailed |= !p.written;
                std::fprintf(p.written ? out : err, "%s%s\n",
                             p.written ? "" : "velumbra: ", p.line.toLocal8Bit().constData());
                std::fflush(p.written ? out : err);
            }
        }
    };
    // A few pictures at once: each needs several times its size in memory
    // while it is keyed and encoded.
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
    {
        std::vector<std::jthread> threads;
        // Counts from 1 because the calling thread works too; a single picture starts no thread.
        for (std::size_t t = 1; t < std::min(workers, n); ++t)
            threads.emplace_back(work);
        work();
    }
    // The jthreads have joined at the end of the block above, so this read needs no lock.
    return anyFailed ? 1 : 0;
}
