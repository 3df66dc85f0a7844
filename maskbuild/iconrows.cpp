// SPDX-License-Identifier: MIT
#include "maskbuild/iconrows.h"

#include "maskbuild/iconimages.h"
#include "maskbuild/picturememory.h"

#include <new>
#include <utility>

namespace ModBitmap {

namespace {

// The reducers are told of new rows this often: the largest side needs a
// new output row every sixteen rows of a 4096-row picture.
constexpr int kTellEvery = 16;

// Raised in a reducer that the stream stopped.
struct Stopped {};

} // namespace

IconRows::IconRows(const KeyRule& rule, std::vector<int> sides)
    : rule_(rule.Held()), sides_(std::move(sides)), reduced_(sides_.size()), failed_(sides_.size()),
      started_(sides_.size(), 0)
{
}

IconRows::~IconRows()
{
    Stop();
}

void IconRows::Sides(int w, int h)
{
    picture_ = WritableImage(QImage(), w, h, QImage::Format_RGB32);
    if (picture_.isNull())
        throw std::bad_alloc();
    // Taken once, before the reducers read the picture: written through
    // these, it is never detached.
    bits_ = reinterpret_cast<std::uint32_t*>(picture_.bits());
    stride_ = std::size_t(picture_.bytesPerLine()) / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < sides_.size(); ++i) {
        try {
            threads_.emplace_back([this, i] { Reduce(i); });
            started_[i] = 1;
        } catch (const std::exception&) {
            break; // the rest are reduced by Finish, once every row is there
        }
    }
}

void IconRows::Row(int y, const std::uint32_t* row, int w)
{
    // Rows the sides did not announce: the whole-picture icon instead.
    if (!bits_ || astray_ || w != picture_.width() || y != rowsSeen_) {
        astray_ = true;
        return;
    }
    KeyFilledRow(row, bits_ + std::size_t(y) * stride_, w, rule_, tally_);
    ++rowsSeen_;
    if (rowsSeen_ % kTellEvery == 0 || rowsSeen_ == picture_.height())
        Tell(rowsSeen_);
}

bool IconRows::Whole() const
{
    return bits_ && !astray_ && rowsSeen_ == picture_.height();
}

std::vector<tk::IconRasters> IconRows::Finish()
{
    Tell(picture_.height());
    for (std::size_t i = 0; i < sides_.size(); ++i)
        if (!started_[i])
            Reduce(i);
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    for (const std::exception_ptr& e : failed_)
        if (e)
            std::rethrow_exception(e);
    return MakeIconEntries(reduced_, rule_);
}

ClassCounts IconRows::Counts() const
{
    return TallyCounts(rule_, tally_, std::int64_t(picture_.width()) * picture_.height());
}

void IconRows::Reduce(std::size_t i)
{
    try {
        reduced_[i] = ReducedToSquare(picture_, sides_[i], rule_.key, [this](int rows) { WaitForRows(rows); });
    } catch (const Stopped&) {
    } catch (...) {
        failed_[i] = std::current_exception();
    }
}

void IconRows::WaitForRows(int rows)
{
    std::unique_lock lock(m_);
    more_.wait(lock, [&] { return stop_ || rowsDone_ >= rows; });
    if (stop_)
        throw Stopped{};
}

void IconRows::Tell(int rows)
{
    {
        const std::lock_guard lock(m_);
        rowsDone_ = rows;
    }
    more_.notify_all();
}

void IconRows::Stop()
{
    {
        const std::lock_guard lock(m_);
        stop_ = true;
    }
    more_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
}

} // namespace ModBitmap
