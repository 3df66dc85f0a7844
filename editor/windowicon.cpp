// SPDX-License-Identifier: MIT
#include "editor/windowicon.h"

#include "editor/iconpicture.h"

#include <QPixmap>

// Wraps the drawn picture in a QPixmap, which needs a QGuiApplication.
QIcon VelumbraIcon()
{
    return QIcon(QPixmap::fromImage(DrawIconPicture(32)));
}
