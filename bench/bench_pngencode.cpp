// SPDX-License-Identifier: MIT
// The PNG encoder on a transparent export of 16 and 64 MP (the scene
// picture, its white discs as alpha 0, plain and with a photograph's grain,
// which compresses far less): ours on the toolkit's threads and in
// one band (one thread), beside Qt's writer, the encoder it replaced, on the
// same pixels. scripts/bench.sh times Pillow and ImageMagick's `convert` on
// the same pixels, when they are installed, and hands their figures in
// through the file VELUMBRA_BENCH_EXTERNAL names: lines "TOOL PICTURE/WxH
// SECONDS BYTES".

#include "bench_main.h"
#include "pictures.h"
#include "toolkit/internal/parallel.h"
#include "toolkit/keyalpha.h"
#include "toolkit/pngencoder.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Targets takes the second entry as its 64 MP size (8192 x 8192 = 67,108,864 pixels), so a size
// put in front of it would shift the target. The entries must also outlive start-up, since the
// registered benchmarks keep references to them.
constexpr bench::Size kEncodeSizes[] = {{4096, 4096}, {8192, 8192}};
constexpr const char* kPictures[] = {"scene", "grainy"};

enum class Encoder { Ours, OursOneBand, Qt };
// `name` becomes the middle part of the benchmark name, `encoder` picks the branch in Encode.
struct Way {
    const char* name;
    Encoder encoder;
};
// The order is fixed: Summary, Targets and RatioToConvert pick entries by index, 0 for ours, 1 for
// one band and 2 for Qt. A way added at the end would be run, but gets no column until Summary
// prints one.
constexpr Way kWays[] = {{"ours", Encoder::Ours}, {"ours-one-band", Encoder::OursOneBand}, {"qt", Encoder::Qt}};

// "scene/4096x4096": the picture and its size, as the script names them.
std::string Case(const std::string& picture, const bench::Size& s)
{
    return picture + "/" + s.Name();
}

// Both the registration and the lookups in the results build names here, as in
// "PngEncode/ours/scene/4096x4096", so the two cannot drift apart.
std::string Name(const Way& way, const std::string& picture, const bench::Size& s)
{
    return std::string("PngEncode/") + way.name + "/" + Case(picture, s);
}

// One picture at a time: the 64 MP one alone is 256 MiB.
const QImage& Transparent(const std::string& picture, const bench::Size& s)
{
    static std::unique_ptr<QImage> kept;
    static std::string keptName;
    // The reference handed out holds only until a call for another picture or size. The first call
    // always builds, as a case name contains at least the slash and so differs from the empty
    // `keptName`.
    if (keptName != Case(picture, s)) {
        // The old picture goes before the new one is made, so that the two are never in memory
        // together.
        kept.reset();
        const QImage opaque = picture == "grainy" ? bench::GrainyPicture(s.w, s.h) : bench::ScenePicture(s.w, s.h);
        kept = std::make_unique<QImage>(tk::WithWhiteAsAlpha(opaque));
        keptName = Case(picture, s);
    }
    return *kept;
}

// Gives an empty array when the writer fails, which Encode takes as the sign of failure.
QByteArray QtEncoded(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? bytes : QByteArray();
}

// The threads the toolkit's pool spreads a whole picture over.
int PoolThreads()
{
    return tk::BatchThreads();
}

void Encode(benchmark::State& state, const Way& way, const std::string& picture, const bench::Size& s)
{
    // Fetched ahead of the loop, so that drawing the picture and making its alpha stays out of the
    // timing.
    const QImage& image = Transparent(picture, s);
    qsizetype bytes = 0;
    for (auto _ : state) {
        QByteArray png;
        switch (way.encoder) {
        case Encoder::Ours: png = tk::EncodePng(image); break;
        case Encoder::OursOneBand: png = tk::EncodePng(image, tk::PngBands{1}); break;
        case Encoder::Qt: png = QtEncoded(image); break;
        }
        if (png.isEmpty())
            state.SkipWithError("the encoder failed");
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    // The size from the last iteration, as a plain number and not a rate; Summary reads it back
    // under this name for the size in each cell.
    state.counters["bytes"] = double(bytes);
    state.counters["threads"] = way.encoder == Encoder::Ours ? PoolThreads() : 1;
}

struct External {
    double seconds = 0;
    double bytes = 0;
};

// TOOL -> size -> figures, from the benchmark script.
std::map<std::string, std::map<std::string, External>> ExternalFigures()
{
    // With the variable unset or the file unreadable the map stays empty, and the callers fall
    // back on their texts for a tool that was not run.
    std::map<std::string, std::map<std::string, External>> out;
    const QByteArray path = qgetenv("VELUMBRA_BENCH_EXTERNAL");
    QFile f(QString::fromLocal8Bit(path));
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return out;
    std::istringstream lines(f.readAll().toStdString());
    std::string tool, size;
    External e;
    // Fields are split at white space, so "convert scene/4096x4096 1.5 9000000" is filed under
    // "convert", then "scene/4096x4096". Reading ends at the first entry that does not parse, and
    // a repeated case keeps its last figures.
    while (lines >> tool >> size >> e.seconds >> e.bytes)
        out[tool][size] = e;
    return out;
}

// Decimal megabytes, not MiB: 268,435,456 bytes come out as 268.4 MB.
std::string Megabytes(double bytes)
{
    return bench::Fixed(bytes / 1e6, 1) + " MB";
}

std::string Cell(const bench::Results& r, const std::string& name)
{
    const auto it = r.find(name);
    if (it == r.end())
        return "n/a";
    return bench::Duration(it->second.seconds) + " (" + Megabytes(it->second.Counter("bytes")) + ")";
}

// The key here is the bare case, "scene/4096x4096", without the "PngEncode/" and way that the
// results carry.
std::string Cell(const std::map<std::string, External>& tool, const std::string& c)
{
    const auto it = tool.find(c);
    return it == tool.end() ? std::string("not installed")
                            : bench::Duration(it->second.seconds) + " (" + Megabytes(it->second.bytes) + ")";
}

// Ours against convert's time for that case, or 0 where convert was not run.
double RatioToConvert(const bench::Results& r, std::map<std::string, std::map<std::string, External>>& external,
                      const std::string& picture, const bench::Size& s)
{
    const auto ours = r.find(Name(kWays[0], picture, s));
    // `external` is taken non-const because indexing adds an empty entry for a tool that has no
    // figures; the lookup then simply finds nothing.
    const auto convert = external["convert"].find(Case(picture, s));
    if (ours == r.end() || convert == external["convert"].end() || convert->second.seconds <= 0)
        return 0;
    // Below 1 means ours is faster: 1.2 s against 3.0 s gives 0.4.
    return ours->second.seconds / convert->second.seconds;
}

void Summary(const bench::Results& r, std::FILE* out)
{
    bool any = false;
    for (const char* picture : kPictures)
        for (const bench::Size& s : kEncodeSizes)
            any = any || r.count(Name(kWays[0], picture, s));
    // Prints nothing, not even the heading, when a filter left out all of our own runs.
    if (!any)
        return;
    auto external = ExternalFigures();
    std::fprintf(out,
                 "\n#### PNG encoding\n\nA transparent export (RGBA) encoded to PNG in memory, time and size, "
                 "of the scene picture and of the same with a photograph's grain: ours deflates bands of rows "
                 "on the toolkit's %d threads, and in one band on one thread; Qt's writer (libpng), Pillow "
                 "(`Image.save`, its default level 6) and ImageMagick's `convert` (the whole process, reading "
                 "raw RGBA and writing the file) each on one thread, on the same pixels.\n\n"
                 "| Picture | Ours | Ours, one band | Qt's writer | Pillow | `convert` | Ours \u00F7 `convert` |\n"
                 "|---|---:|---:|---:|---:|---:|---:|\n",
                 PoolThreads());
    for (const char* picture : kPictures)
        for (const bench::Size& s : kEncodeSizes) {
            // Our own run decides whether a row appears; the other columns can be missing and then
            // say so.
            if (!r.count(Name(kWays[0], picture, s)))
                continue;
            const double ratio = RatioToConvert(r, external, picture, s);
            // The strings behind these pointers are temporaries that live until the whole call
            // ends, so they must be made inside it.
            std::fprintf(out, "| %s %s | %s | %s | %s | %s | %s | %s |\n", picture, s.Label().c_str(),
                         Cell(r, Name(kWays[0], picture, s)).c_str(), Cell(r, Name(kWays[1], picture, s)).c_str(),
                         Cell(r, Name(kWays[2], picture, s)).c_str(),
                         Cell(external["pillow"], Case(picture, s)).c_str(),
                         Cell(external["convert"], Case(picture, s)).c_str(),
                         ratio > 0 ? bench::Fixed(ratio, 2).c_str() : "n/a");
        }
}

void Targets(const bench::Results& r, std::FILE* out)
{
    const bench::Size& big = kEncodeSizes[1];
    auto external = ExternalFigures();
    for (const char* picture : kPictures) {
        const auto ours = r.find(Name(kWays[0], picture, big));
        const auto qt = r.find(Name(kWays[2], picture, big));
        if (ours == r.end())
            continue;
        const std::string what = std::string("Transparent PNG of 64 MP (") + picture + ") encoded in";
        // A ratio of 0 means there is no figure for `convert`, and the row is then measured
        // against Qt's writer, if that ran. Exactly 0.5 still meets the target.
        if (const double ratio = RatioToConvert(r, external, picture, big); ratio > 0) {
            bench::TargetRow(out, what + " \u2264 0.5\u00D7 ImageMagick's `convert`",
                             bench::Fixed(ratio, 2) + "\u00D7", ratio <= 0.5);
        } else if (qt != r.end() && qt->second.seconds > 0) {
            // Without ImageMagick, Qt's writer, about as fast, stands in.
            const double ratio = ours->second.seconds / qt->second.seconds;
            bench::TargetRow(out, what + " \u2264 0.5\u00D7 `convert` (not installed: against Qt's writer)",
                             bench::Fixed(ratio, 2) + "\u00D7", ratio <= 0.5);
        }
    }
}

// Runs during static initialisation, before main. The ways are the innermost loop, so the three
// encoders of one picture and size follow each other and Transparent builds that picture once for
// them; with the ways outermost it would be rebuilt for each.
const bool registered = [] {
    for (const char* picture : kPictures)
        for (const bench::Size& s : kEncodeSizes)
            for (const Way& way : kWays)
                benchmark::RegisterBenchmark(
                    Name(way, picture, s).c_str(),
                    [&way, picture, &s](benchmark::State& st) { Encode(st, way, picture, s); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    bench::AtSummary(46, Summary);
    bench::AtTargets(46, Targets);
    return true;
}();

} // namespace
