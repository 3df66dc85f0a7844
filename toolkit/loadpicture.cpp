#include "toolkit/loadpicture.h"

namespace tk {

PictureLoadError::PictureLoadError(Reason reason, QString path, QString detail)
    : ToolkitError(detail.toStdString()), reason_(reason), path_(std::move(path)), message_(std::move(detail))
{
}

StdPicture LoadPicture(const QString& path)
{
    throw PictureLoadError(PictureLoadError::Reason::Unreadable, path, QStringLiteral("not yet"));
}

} // namespace tk
