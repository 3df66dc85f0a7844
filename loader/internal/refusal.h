// SPDX-License-Identifier: MIT
#pragma once
// How the loader's private parts say no: a reason and a phrase. The public
// entry adds the file's name and raises PictureLoadError.

#include "loader/internal/private.h"

#include "loader/loadpicture.h"

#include <QString>

namespace tk::load {

struct Refusal {
    PictureLoadError::Reason reason;
    QString detail;
};

[[noreturn]] inline void Refuse(PictureLoadError::Reason reason, QString detail)
{
    throw Refusal{reason, std::move(detail)};
}

} // namespace tk::load
