// SPDX-License-Identifier: MIT
#include "loader/pictureahead.h"

#include "loader/internal/refusal.h"
#include "loader/internal/sourcefile.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace tk {

PictureAhead::PictureAhead(QString path) : path_(std::move(path))
{
    try {
        reader_ = std::thread([this] { Read(); });
    } catch (const std::system_error&) {
        const std::lock_guard<std::mutex> lock(m_);
        done_ = true;
        refused_ = true; // Take reads it
    }
}

bool PictureAhead::ReadsBeforeApplication(const QString& path)
{
    // Opened as the loader opens it: a pipe or a device is not waited on.
    try {
        load::SourceFile file(path);
        return file.Device().read(8) == QByteArray("\x89PNG\r\n\x1A\n", 8);
    } catch (const load::Refusal&) {
        return false; // the reading says why, once the application can
    }
}

PictureAhead::~PictureAhead()
{
    if (reader_.joinable())
        reader_.join();
}

void PictureAhead::Read()
{
    StdPicture picture;
    bool refused = false;
    try {
        picture = LoadPicture(path_);
    } catch (...) {
        // Whatever the reason, Take reads the file again and says it then.
        refused = true;
    }
    const std::lock_guard<std::mutex> lock(m_);
    picture_ = std::move(picture);
    refused_ = refused;
    done_ = true;
    read_.notify_one();
}

StdPicture PictureAhead::Take(const PictureSizeObserver& onSize, const PictureRowObserver& onRow,
                              const std::function<void()>& whileWaiting)
{
    {
        std::unique_lock<std::mutex> lock(m_);
        while (!read_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; })) {
            lock.unlock();
            if (whileWaiting)
                whileWaiting();
            lock.lock();
        }
    }
    if (reader_.joinable())
        reader_.join();
    if (refused_)
        return LoadPicture(path_, onSize, onRow);
    StdPicture picture = std::move(picture_);
    picture_ = StdPicture();
    const QImage& image = picture.image();
    if (onSize)
        onSize(image.width(), image.height());
    if (onRow)
        for (int y = 0; y < image.height(); ++y)
            onRow(y, reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), image.width());
    return picture;
}

} // namespace tk
