// SPDX-License-Identifier: MIT
#pragma once
// The view of one copy, put together once for the files made of it on
// threads of their own: the first to ask puts it together, the others
// share it, and it goes once every one of them is done with it, so that a
// copy keeps no opaque image of its own unless a client asks for one.

#include "toolkit/picture.h"

#include <QImage>

#include <mutex>

class SharedView {
public:
    explicit SharedView(tk::StdPicture view) : view_(std::move(view)) {}

    // One more file will be made of the view.
    void Join();
    // The view as one image, waiting while another puts it together; null
    // when memory runs short (the next to ask tries again).
    QImage Take();
    // One file is made (or given up): the last lets the image go.
    void Done();

private:
    const tk::StdPicture view_;
    std::mutex m_;
    int users_ = 0; // under m_
    QImage image_;  // under m_
};
