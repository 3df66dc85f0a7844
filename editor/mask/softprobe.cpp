// SPDX-License-Identifier: MIT
#include "editor/mask/softprobe.h"

#include "editor/panels/panelset.h"
#include "maskbuild/classify.h"
#include "maskbuild/softedge.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include <QCoreApplication>

using namespace ModBitmap;

// Puts into words what an export makes of the soft pixel under the pointer, or returns an empty
// string. Cheap tests on rule, panel and position come first; the classes of the whole picture are
// then made or reused, and only the one pixel is un-mixed.
QString SoftProbe::Lines(const PanelSet& w, const KeyRule& rule, const tk::Panel* panel, QPoint p)
{
    const KeyRule r = rule.Held();
    if (r.edges != Edges::Soft || r.edgeDistance <= r.tolerance)
        return QString();
    if (panel != w.Picture1 && panel != w.Picture1Copy && panel != w.PicImage && panel != w.PicMask &&
        panel != w.PicDatei && panel != w.PicDummy)
        return QString();
    const tk::StdPicture picture = w.PicDatei->Picture();
    if (picture.IsEmpty() || p.x() < 0 || p.y() < 0 || p.x() >= picture.Width() || p.y() >= picture.Height())
        return QString();
    if (picture.Handle() != picture_ || r != rule_ || classes_.IsNull()) {
        // Cleared before classifying, so that a failed run is not taken for a finished one and the
        // next call tries again.
        picture_ = 0;
        if (!Classify(picture, r, classes_))
            return QString();
        picture_ = picture.Handle();
        rule_ = r;
    }
    if (classes_.At(p.x(), p.y()) != PixelClass::Soft)
        return QString();
    const QImage& pixels = picture.image();
    const Unmixed u = UnmixFromKey(tk::FromStored(pixels.pixel(p)), r.key);
    return QCoreApplication::translate("SoftProbe", "soft edge: alpha %1 and %2 in an export")
        .arg(u.alpha)
        .arg(KeyName(u.color));
}
