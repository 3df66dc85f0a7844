// SPDX-License-Identifier: MIT
#include "editor/recovery/recoveryformat.h"

#include "toolkit/limits.h"
#include "toolkit/tilecopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace tk;

namespace {

// Turns a RecoveryCopy into a single file and back. The file holds the magic, a JSON header with
// its length and CRC, then for each panel its sides, back value and two optional pictures cut into
// tiles, and last an end mark and a CRC. WriteRecoveryFile sends the bytes through Out into a
// .part file, syncs it and renames it over the previous copy. ReadRecoveryFile checks the end
// first, then In and Reader walk the body in the order it was written, while ReadRecoveryInfo
// stops after the header. Writer and reader must therefore change together.
constexpr std::array<char, 8> kMagic{'V', 'L', 'M', 'B', 'R', 'C', 'V', '1'};
constexpr std::uint32_t kEndMark = 0x21444E45; // "END!"
// Bounds the header's JSON at 1 MiB, and with it what ReadRecoveryInfo loads.
constexpr std::uint32_t kMaxMeta = 1 << 20;

// These numbers stand in the file, so a kind must keep its value. kSolid is followed by one word,
// kSame by a picture and a tile number, kData by a length and the compressed pixels.
enum TileKind : std::uint8_t { kSolid = 0, kSame = 1, kData = 2 };

// CRC-32 (the polynomial of zlib and PNG), a table a byte.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n)
{
    // Built on first use; the language makes sure this happens once even when threads arrive
    // together.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const unsigned char*>(data);
    // Inverting on the way in and out lets calls be chained: start with 0, pass each result to the
    // next call, and the sum is that of one call over all the bytes. Out depends on this.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The selection fields in a fixed order.
constexpr std::array<std::int16_t SelectionState::*, 19> kFields{
    &SelectionState::Tool,       &SelectionState::Lifted,    &SelectionState::Marked,
    &SelectionState::Dragging,   &SelectionState::DownX,     &SelectionState::DownY,
    &SelectionState::MouseX,     &SelectionState::MouseY,    &SelectionState::SelW,
    &SelectionState::SelH,       &SelectionState::X1,        &SelectionState::Y1,
    &SelectionState::X2,         &SelectionState::Y2,        &SelectionState::GrabLeft,
    &SelectionState::GrabTop,    &SelectionState::GrabRight, &SelectionState::GrabBottom,
    &SelectionState::FrameShown,
};

// The key rule by name, so that a file says what it holds; a copy written
// before copies kept the rule has none, and holds a picture keyed by the
// default rule.
constexpr std::array<std::pair<ModBitmap::Reach, const char*>, 2> kReaches{{
    {ModBitmap::Reach::Everywhere, "everywhere"},
    {ModBitmap::Reach::FromBorder, "border"},
}};
constexpr std::array<std::pair<ModBitmap::Edges, const char*>, 3> kEdges{{
    {ModBitmap::Edges::Keep, "keep"},
    {ModBitmap::Edges::ToKey, "key"},
    {ModBitmap::Edges::Soft, "soft"},
}};

// A value outside the table gives an empty string, which ValueOf matches to nothing when the copy
// is read.
template <typename Enum, std::size_t N>
QString NameOf(const std::array<std::pair<Enum, const char*>, N>& names, Enum v)
{
    for (const auto& [value, name] : names)
        if (value == v)
            return QLatin1String(name);
    return QString();
}

template <typename Enum, std::size_t N>
std::optional<Enum> ValueOf(const std::array<std::pair<Enum, const char*>, N>& names, const QString& s)
{
    for (const auto& [value, name] : names)
        if (s == QLatin1String(name))
            return value;
    return std::nullopt;
}

QJsonObject RuleObject(const ModBitmap::KeyRule& rule)
{
    const Color k = rule.key & 0xFFFFFFu;
    // The outer two of the three bytes trade places, since the text has the key's lowest byte
    // first: key 0x0080FF is written as #ff8000.
    const std::uint32_t rgb = (k & 0xFFu) << 16 | (k & 0xFF00u) | (k >> 16);
    QJsonObject o;
    o[QStringLiteral("colour")] = QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
    o[QStringLiteral("tolerance")] = rule.tolerance;
    o[QStringLiteral("reach")] = NameOf(kReaches, rule.reach);
    o[QStringLiteral("edges")] = NameOf(kEdges, rule.edges);
    o[QStringLiteral("edgeDistance")] = rule.edgeDistance;
    return o;
}

std::optional<int> ByteValue(const QJsonObject& o, const QString& name)
{
    // The default of -1 also comes back for a missing entry, another type or a fraction, so the
    // range check refuses them all.
    const int v = o.value(name).toInt(-1);
    return v >= 0 && v <= 255 ? std::optional<int>(v) : std::nullopt;
}

// False when `v` is there but no rule of ours.
bool ParseRule(const QJsonValue& v, ModBitmap::KeyRule& rule)
{
    // Only a missing entry means the default rule; one that is there but no object, null included,
    // is refused.
    if (v.isUndefined()) {
        rule = ModBitmap::KeyRule();
        return true;
    }
    if (!v.isObject())
        return false;
    const QJsonObject o = v.toObject();
    const QString colour = o.value(QStringLiteral("colour")).toString();
    bool ok = false;
    const std::uint32_t rgb = colour.mid(1).toUInt(&ok, 16);
    const std::optional<int> tolerance = ByteValue(o, QStringLiteral("tolerance"));
    const std::optional<int> distance = ByteValue(o, QStringLiteral("edgeDistance"));
    const auto reach = ValueOf(kReaches, o.value(QStringLiteral("reach")).toString());
    const auto edges = ValueOf(kEdges, o.value(QStringLiteral("edges")).toString());
    // Everything is judged before `rule` is touched, so a refused entry leaves it as it was.
    if (colour.size() != 7 || !colour.startsWith(QLatin1Char('#')) || !ok || !tolerance || !distance || !reach ||
        !edges)
        return false;
    // Undoes the swap of RuleObject: #ff8000 gives key 0x0080FF again.
    rule.key = Color((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
    rule.tolerance = *tolerance;
    rule.edgeDistance = *distance;
    rule.reach = *reach;
    rule.edges = *edges;
    return true;
}

QByteArray MetaOf(const RecoveryCopy& copy)
{
    QJsonObject o;
    o[QStringLiteral("source")] = copy.info.sourcePath;
    o[QStringLiteral("title")] = copy.info.title;
    // Read back through a double, which is exact for whole numbers up to 2^53, far more than a
    // time in milliseconds needs.
    o[QStringLiteral("changed")] = copy.info.changed.toMSecsSinceEpoch();
    o[QStringLiteral("pid")] = copy.info.pid;
    // ParseHeader refuses a copy whose count differs from the one its caller expects.
    o[QStringLiteral("panels")] = int(copy.state.panels.size());
    QJsonArray sel;
    // The values carry no names, only their place in kFields. Reordering that table would give old
    // copies the wrong meaning, and changing its length makes ParseHeader refuse them.
    for (auto f : kFields)
        sel.append(int(copy.state.selection.*f));
    o[QStringLiteral("selection")] = sel;
    o[QStringLiteral("pointer")] = int(copy.state.pointer);
    o[QStringLiteral("key")] = RuleObject(copy.state.key);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Buffered writes to a descriptor, with the running checksum.
class Out {
public:
    explicit Out(int fd) : fd_(fd) { buf_.reserve(kChunk); }
    void Bytes(const void* data, std::size_t n)
    {
        // Summed as the bytes are handed in, so the checksum does not depend on when the buffer is
        // written out.
        crc_ = Crc32(crc_, data, n);
        const auto* p = static_cast<const char*>(data);
        // Waiting bytes go out first to keep the order. With 1,000,000 waiting, 100,000 more would
        // pass the 1,048,576 of kChunk, so the buffer is written and the new bytes start it
        // afresh; a block of kChunk or more skips the buffer.
        if (buf_.size() + n > kChunk)
            Flush();
        if (n >= kChunk) {
            Write(p, n);
            return;
        }
        buf_.insert(buf_.end(), p, p + n);
    }
    void U8(std::uint8_t v) { Bytes(&v, 1); }
    void U32(std::uint32_t v)
    {
        // Lowest byte first on any machine, as In::U32 expects: kEndMark goes out as 45 4E 44 21.
        const std::array<unsigned char, 4> b{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                             std::uint8_t(v >> 24)};
        Bytes(b.data(), 4);
    }
    std::uint32_t Crc() const { return crc_; }
    // Has to be called after the last bytes, as no destructor writes what is still waiting. It
    // also reports errors from earlier writes, because error_ stays set.
    bool Flush()
    {
        if (!buf_.empty())
            Write(buf_.data(), buf_.size());
        buf_.clear();
        return error_ == 0;
    }
    int Error() const { return error_; }

private:
    static constexpr std::size_t kChunk = std::size_t(1) << 20;
    void Write(const char* p, std::size_t n)
    {
        // A short write goes on with the rest. After the first error nothing more is written, so
        // callers of Bytes need not check each call.
        while (n > 0 && error_ == 0) {
            const ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // A write that takes nothing yet reports no error would repeat forever, so it
                // counts as a full disk.
                error_ = w < 0 ? errno : ENOSPC;
                return;
            }
            p += w;
            n -= std::size_t(w);
        }
    }
    int fd_;
    std::vector<char> buf_;
    std::uint32_t crc_ = 0;
    int error_ = 0;
};

// Where a tile was first written: the picture's number in the file, and
// the tile's.
struct Written {
    std::uint32_t picture;
    std::uint32_t tile;
};

// Thrown when the write is to stop.
struct Stopped {};

void WritePicture(Out& out, const StdPicture& p, std::uint32_t& pictures,
                  std::unordered_map<std::uint64_t, Written>& written, const std::atomic<bool>* stop)
{
    out.U8(p.IsEmpty() ? 0 : 1);
    if (p.IsEmpty())
        return;
    // Empty pictures get no number, just as Reader keeps no builder for them. The numbers here and
    // the indexes there must stay in step.
    const std::uint32_t number = pictures++;
    const int n = TileCount(p);
    out.U32(std::uint32_t(p.Width()));
    out.U32(std::uint32_t(p.Height()));
    out.U32(std::uint32_t(n));
    QByteArray packed;
    for (int i = 0; i < n; ++i) {
        // Asked before each tile, so a stop takes effect within a picture. Relaxed order is enough
        // because only the flag itself is read.
        if (stop && stop->load(std::memory_order_relaxed))
            throw Stopped{};
        const TileView t = ViewTile(p, i);
        if (t.solid) {
            out.U8(kSolid);
            out.U32(t.word);
            continue;
        }
        // Tiles with equal serials are taken to hold equal pixels. If the serial was first met at
        // tile 3 of picture 0, nine bytes are written here: the kind, 0 and 3.
        if (const auto it = written.find(t.serial); it != written.end()) {
            out.U8(kSame);
            out.U32(it->second.picture);
            out.U32(it->second.tile);
            continue;
        }
        // Noted for tiles still to come, in this picture or a later one. References thus point
        // backwards only, and the reader can resolve them in one pass.
        written.emplace(t.serial, Written{number, std::uint32_t(i)});
        const int w = t.rect.width();
        const int h = t.rect.height();
        // Rows are packed without gaps, whatever their spacing in the picture: a tile 64 wide and
        // 10 high takes 2560 bytes. The reader demands exactly this size.
        packed.resize(qsizetype(w) * h * 4);
        for (int y = 0; y < h; ++y)
            std::memcpy(packed.data() + qsizetype(y) * w * 4, t.Row(y), std::size_t(w) * 4);
        // Level 1 favours speed over size. qCompress puts the unpacked length in four bytes ahead
        // of the data, which qUncompress needs.
        const QByteArray z = qCompress(packed, 1);
        out.U8(kData);
        out.U32(std::uint32_t(z.size()));
        out.Bytes(z.constData(), std::size_t(z.size()));
    }
}

void WriteBody(Out& out, const RecoveryCopy& copy, const std::atomic<bool>* stop)
{
    const QByteArray meta = MetaOf(copy);
    out.Bytes(kMagic.data(), kMagic.size());
    out.U32(std::uint32_t(meta.size()));
    out.Bytes(meta.constData(), std::size_t(meta.size()));
    // A checksum of its own lets ReadRecoveryInfo verify the header without reading the pictures.
    out.U32(Crc32(0, meta.constData(), std::size_t(meta.size())));
    // Both live across all panels, so a tile may be shared between panels as well as within one
    // picture.
    std::uint32_t pictures = 0;
    std::unordered_map<std::uint64_t, Written> written;
    for (const PanelState& panel : copy.state.panels) {
        out.U32(std::uint32_t(panel.width));
        out.U32(std::uint32_t(panel.height));
        out.U32(panel.back);
        WritePicture(out, panel.picture, pictures, written, stop);
        WritePicture(out, panel.image, pictures, written, stop);
    }
    out.U32(kEndMark);
    // Crc() is taken before U32 adds its own bytes: the sum covers the end mark but not itself.
    out.U32(out.Crc());
}

QString SystemWhy(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool SyncFolder(const QString& folder)
{
    // A rename changes the folder, which syncing the file itself does not cover.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Bounds-checked reading of a mapped file.
class In {
public:
    // Borrows the bytes, so they must outlive this object and the pointers Take returns.
    In(const uchar* p, qint64 n) : p_(p), end_(p + n) {}
    bool Ok() const { return ok_; }
    qint64 Left() const { return end_ - p_; }
    std::uint8_t U8()
    {
        const uchar* b = Take(1);
        return b ? b[0] : 0;
    }
    std::uint32_t U32()
    {
        const uchar* b = Take(4);
        return b ? std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                       std::uint32_t(b[3]) << 24
                 : 0;
    }
    const uchar* Take(qint64 n)
    {
        // One failure lasts: later reads give 0 or null, so a caller may read several values and
        // ask Ok() once. Comparing with what is left, before the pointer moves, keeps a huge
        // length from running past the end.
        if (!ok_ || n < 0 || Left() < n) {
            ok_ = false;
            return nullptr;
        }
        const uchar* b = p_;
        p_ += n;
        return b;
    }

private:
    const uchar* p_;
    const uchar* end_;
    bool ok_ = true;
};

RecoveryRead Refused(const QString& why, RecoveryFault fault)
{
    RecoveryRead r;
    r.why = why;
    r.fault = fault;
    return r;
}

QString Damaged()
{
    return QCoreApplication::translate(
        "Recovery", "the recovery file is damaged or was not written by this version of Velumbra");
}

// The header: magic, metadata and its checksum. Fills `info` and the
// selection fields; false when the header is not one of ours.
bool ParseHeader(In& in, std::size_t panels, RecoveryCopy& copy)
{
    const uchar* magic = in.Take(qint64(kMagic.size()));
    if (!magic || std::memcmp(magic, kMagic.data(), kMagic.size()) != 0)
        return false;
    const std::uint32_t n = in.U32();
    // The length is judged before it is used to take the JSON.
    if (!in.Ok() || n > kMaxMeta)
        return false;
    const uchar* meta = in.Take(n);
    const std::uint32_t crc = in.U32();
    if (!in.Ok() || Crc32(0, meta, n) != crc)
        return false;
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(meta), qsizetype(n)), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("panels")).toInt(-1) != int(panels))
        return false;
    const QJsonArray sel = o.value(QStringLiteral("selection")).toArray();
    if (sel.size() != qsizetype(kFields.size()))
        return false;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        // The default lies outside 16 bits, so a missing or non-numeric entry fails the same range
        // check as a number too large.
        const int v = sel.at(qsizetype(i)).toInt(1 << 20);
        if (v < -32768 || v > 32767)
            return false;
        copy.state.selection.*kFields[i] = std::int16_t(v);
    }
    const int pointer = o.value(QStringLiteral("pointer")).toInt(-1);
    // Only listed values reach the cast, and the -1 for a missing entry is not among them. A new
    // pointer shape that can be saved has to be added here.
    if (pointer != 0 && pointer != 1 && pointer != 2 && pointer != 5 && pointer != 99)
        return false;
    copy.state.pointer = static_cast<MousePointer>(pointer);
    if (!ParseRule(o.value(QStringLiteral("key")), copy.state.key))
        return false;
    // These four do not decide whether the copy is accepted: a missing text comes out empty, a
    // missing number as 0.
    copy.info.sourcePath = o.value(QStringLiteral("source")).toString();
    copy.info.title = o.value(QStringLiteral("title")).toString();
    copy.info.changed = QDateTime::fromMSecsSinceEpoch(qint64(o.value(QStringLiteral("changed")).toDouble()));
    copy.info.pid = qint64(o.value(QStringLiteral("pid")).toDouble());
    return true;
}

bool SideFits(std::uint32_t v)
{
    return v <= std::uint32_t(kMaxSide);
}

// One picture of the body, built; `builders` holds the pictures read
// before, which later tiles may share.
struct Reader {
    In& in;
    std::vector<PictureBuilder>& builders;
    // Still None after a failed read means that the file is damaged.
    RecoveryFault fault = RecoveryFault::None;

    bool Tile(PictureBuilder& b, int i, QByteArray& unpacked)
    {
        const QRect r = b.TileRect(i);
        switch (in.U8()) {
        case kSolid: {
            const std::uint32_t word = in.U32();
            return in.Ok() && Built(b.Solid(i, word));
        }
        case kSame: {
            const std::uint32_t picture = in.U32();
            const std::uint32_t tile = in.U32();
            if (!in.Ok())
                return false;
            // The picture being built is not yet in `builders`, so its number equals the size.
            // With two finished pictures, 0 and 1 name those, 2 names this one and 3 is refused.
            const PictureBuilder* from = picture < builders.size()    ? &builders[picture]
                                         : picture == builders.size() ? &b
                                                                      : nullptr;
            // Within its own picture a tile may point only to earlier ones, tile 5 to 0 through 4,
            // since later ones are not built yet. Both tiles must have the same size.
            if (!from || tile >= std::uint32_t(from->TileCount()) || (from == &b && tile >= std::uint32_t(i)) ||
                from->TileRect(int(tile)).size() != r.size())
                return false;
            return Built(b.Same(i, *from, int(tile)));
        }
        case kData: {
            const std::uint32_t n = in.U32();
            const uchar* z = in.Take(n);
            // Fewer than four bytes cannot hold the length that qUncompress reads first.
            if (!z || n < 4)
                return false;
            unpacked = qUncompress(z, qsizetype(n));
            // Failed unpacking gives an empty array and is caught here too. Pixels is handed a
            // bare pointer, so the size has to be right before the call.
            if (unpacked.size() != qsizetype(r.width()) * r.height() * 4)
                return false;
            return Built(b.Pixels(i, reinterpret_cast<const std::uint32_t*>(unpacked.constData()),
                                  std::ptrdiff_t(r.width()) * 4));
        }
        default: return false;
        }
    }

    bool Built(bool ok)
    {
        if (!ok)
            fault = RecoveryFault::Memory;
        return ok;
    }

    // False when the file is damaged or memory ran out (`fault`).
    bool Picture(StdPicture& out)
    {
        const std::uint8_t present = in.U8();
        if (!in.Ok() || present > 1)
            return false;
        // An empty picture is valid and leaves `out` untouched.
        if (present == 0)
            return true;
        const std::uint32_t w = in.U32();
        const std::uint32_t h = in.U32();
        const std::uint32_t n = in.U32();
        if (!in.Ok() || w == 0 || h == 0 || !SideFits(w) || !SideFits(h))
            return false;
        PictureBuilder b(int(w), int(h), 0);
        if (b.IsNull())
            return Built(false);
        // The count follows from the sides, so a file cut into tiles differently is refused before
        // any tile is read.
        if (n != std::uint32_t(b.TileCount()))
            return false;
        QByteArray unpacked;
        for (int i = 0; i < b.TileCount(); ++i)
            if (!Tile(b, i, unpacked))
                return false;
        out = b.Picture();
        // Kept for kSame tiles of later pictures. Growing the vector may move the builders, so
        // pointers into it must not outlive a Tile call.
        builders.push_back(std::move(b));
        return true;
    }
};

} // namespace

QString WriteRecoveryFile(const RecoveryCopy& copy, const QString& path, const std::atomic<bool>* stop)
{
    const QString temp = path + QStringLiteral(".part");
    const QByteArray tempName = QFile::encodeName(temp);
    // The unfinished file has its own name, and `path` keeps the previous copy until the rename.
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return SystemWhy(errno);
    int error = 0;
    try {
        Out out(fd);
        WriteBody(out, copy, stop);
        if (!out.Flush())
            error = out.Error();
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    } catch (const Stopped&) {
        // A stopped write takes the same way out as a failed one: the .part file is removed and
        // the caller gets a text that is not empty.
        error = ECANCELED;
    }
    // Synced before the rename; otherwise a power cut could leave the final name on a file whose
    // contents had not reached the disk.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // Closed in any case, but its error counts only when there was none before.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(tempName.constData());
        return SystemWhy(error);
    }
    // The new copy is already in place, so a failure here does not make the write fail.
    SyncFolder(QFileInfo(path).absolutePath());
    return QString();
}

RecoveryRead ReadRecoveryInfo(const QString& path, std::size_t panels)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Refused(f.errorString(), RecoveryFault::Unreadable);
    // The largest header possible: 8 + 4 + 1,048,576 + 4 bytes. A smaller file gives fewer, and In
    // keeps to what was read. Damage beyond the header goes unnoticed here.
    const QByteArray head = f.read(qint64(kMagic.size()) + 4 + kMaxMeta + 4);
    In in(reinterpret_cast<const uchar*>(head.constData()), head.size());
    RecoveryCopy copy;
    if (!ParseHeader(in, panels, copy))
        return Refused(Damaged(), RecoveryFault::Damaged);
    RecoveryRead r;
    r.copy = std::move(copy);
    return r;
}

RecoveryRead ReadRecoveryFile(const QString& path, std::size_t panels)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Refused(f.errorString(), RecoveryFault::Unreadable);
    const qint64 size = f.size();
    // The end mark and the checksum alone take 8 bytes.
    if (size < 8)
        return Refused(Damaged(), RecoveryFault::Damaged);
    const uchar* data = f.map(0, size);
    if (!data)
        return Refused(f.errorString(), RecoveryFault::Unreadable);
    // In a file of 1000 bytes the mark is at 992 and the checksum at 996, covering the first 996
    // bytes. Checking it first finds a cut or altered file before any picture is built.
    In tail(data + size - 8, 8);
    const std::uint32_t end = tail.U32();
    const std::uint32_t crc = tail.U32();
    if (end != kEndMark || Crc32(0, data, std::size_t(size - 4)) != crc)
        return Refused(Damaged(), RecoveryFault::Damaged);
    In in(data, size - 8);
    RecoveryCopy copy;
    if (!ParseHeader(in, panels, copy))
        return Refused(Damaged(), RecoveryFault::Damaged);
    std::vector<PictureBuilder> builders;
    Reader reader{in, builders};
    copy.state.panels.resize(panels);
    bool whole = true;
    try {
        for (PanelState& panel : copy.state.panels) {
            panel.width = int(in.U32());
            panel.height = int(in.U32());
            panel.back = in.U32();
            // Stored sides above 2^31 - 1 turn negative in the int and fail here. The checks run
            // left to right, so the pictures are read only after the sides have passed.
            whole = in.Ok() && panel.width >= 0 && panel.height >= 0 && panel.width <= kMaxSide &&
                    panel.height <= kMaxSide && reader.Picture(panel.picture) && reader.Picture(panel.image);
            if (!whole)
                break;
        }
    } catch (const std::bad_alloc&) {
        reader.fault = RecoveryFault::Memory;
    }
    // Asked before `whole`, which may be false for lack of memory as well; a good copy would then
    // be reported as damaged.
    if (reader.fault == RecoveryFault::Memory)
        return Refused(QCoreApplication::translate("Recovery", "there is not enough memory for the picture"),
                       RecoveryFault::Memory);
    // Bytes left over mean that the body does not match its header, even though the checksum is
    // right.
    if (!whole || !in.Ok() || in.Left() != 0)
        return Refused(Damaged(), RecoveryFault::Damaged);
    RecoveryRead r;
    r.copy = std::move(copy);
    return r;
}
