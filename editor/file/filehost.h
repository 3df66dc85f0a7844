// SPDX-License-Identifier: MIT
#pragma once
// What the picture's file asks of the window it opens pictures in.

#include <cstdint>

class QString;

class FileHost {
public:
    virtual void PicUpdate(std::int16_t mode) = 0;
    virtual void PaintIcon() = 0;
    virtual void BeginDraw() = 0;
    virtual void EndDraw() = 0;
    // A picture was opened and its mask built; `title` names it.
    virtual void PictureShown(const QString& title) = 0;

protected:
    ~FileHost() = default;
};
