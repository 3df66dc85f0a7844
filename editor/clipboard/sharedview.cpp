// SPDX-License-Identifier: MIT
#include "editor/clipboard/sharedview.h"

void SharedView::Join()
{
    std::lock_guard lock(m_);
    ++users_;
}

QImage SharedView::Take()
{
    std::lock_guard lock(m_);
    if (image_.isNull())
        image_ = view_.ImageUnkept();
    // The returned copy shares its pixels, so a caller's image outlives the reset that the last
    // Done makes.
    return image_;
}

void SharedView::Done()
{
    std::lock_guard lock(m_);
    if (--users_ <= 0)
        image_ = QImage();
}
