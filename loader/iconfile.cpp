// SPDX-License-Identifier: MIT
#include "loader/iconfile.h"

#include "loader/internal/icondecoder.h"
#include "loader/internal/refusal.h"
#include "loader/internal/sourcefile.h"

#include <new>

#include <QCoreApplication>

namespace tk {

// Decodes every image of an icon file, in the order IconPlaces gives, each with its mask and
// whether it is stored as PNG. It is all or nothing: one entry that is refused ends the whole
// read, and refusals and lack of memory reach the caller as PictureLoadError.
std::vector<IconEntry> ReadIconEntries(const QString& path)
{
    using namespace load;
    try {
        SourceFile source(path);
        QIODevice& dev = source.Device();
        const std::vector<IconPlace> places = IconPlaces(dev);
        if (places.empty())
            Refuse(PictureLoadError::Reason::NotAPicture,
                   QCoreApplication::translate("Loader", "the file is no icon"));
        std::vector<IconEntry> entries;
        for (const IconPlace& place : places) {
            IconPixels pixels = DecodeIconEntry(dev, place);
            entries.push_back({std::move(pixels.image), std::move(pixels.andMask), place.png});
        }
        // Comes after the last read, so it covers the decoding of all entries.
        source.RefuseIfChanged();
        return entries;
    } catch (const Refusal& r) {
        // The path is added here, next to the refusal's own reason and detail.
        throw PictureLoadError(r.reason, path, r.detail);
    } catch (const std::bad_alloc&) {
        throw PictureLoadError(PictureLoadError::Reason::OutOfMemory, path,
                               QCoreApplication::translate("Loader", "there is not enough memory to open it"));
    }
}

} // namespace tk
