// SPDX-License-Identifier: MIT
#include "editor/stepbystep/steppanels.h"

#include "editor/panels/panelset.h"
#include "toolkit/errors.h"
#include "toolkit/panel.h"
#include "toolkit/picturetiles.h"

#include <QCoreApplication>

#include <new>

using namespace tk;

namespace {

// Gives each panel a fixed index, and translates between index, widget and name. The same order
// runs through the names, the panel list and the shots, so all three must change together. Take
// copies the state of every panel out, and PutBack writes such a copy in again.
const char* const kNames[] = {"Picture1",      "Picture2",     "Picture1Copy", "PicImage", "PicMask",
                              "PicScaleImage", "PicScaleMask", "PicDatei",     "PicDummy", "PicIcon"};

} // namespace

StepPanels::StepPanels(const PanelSet& p)
    : panels_{p.Picture1,      p.Picture2,     p.Picture1Copy, p.PicImage, p.PicMask,
              p.PicScaleImage, p.PicScaleMask, p.PicDatei,     p.PicDummy, p.PicIcon}
{
}

int StepPanels::IndexOf(const QWidget* w) const
{
    if (!w)
        return -1;
    for (std::size_t i = 0; i < panels_.size(); ++i)
        if (panels_[i] && panels_[i]->Widget() == w)
            return int(i);
    return -1;
}

QString StepPanels::Name(int i)
{
    // Index -1, which rows use for a memory bitmap, ends here.
    if (i < 0 || i >= int(std::size(kNames)))
        return QCoreApplication::translate("StepByStep", "memory bitmap");
    return QString::fromLatin1(kNames[i]);
}

PanelShots StepPanels::Take() const
{
    PanelShots shots;
    shots.reserve(panels_.size());
    for (Panel* p : panels_)
        shots.push_back(PanelShot{p->Picture(), TilesOnly(p->Image()), p->Width(), p->Height()});
    return shots;
}

bool StepPanels::PutBack(const PanelShots& shots) const
{
    bool all = true;
    // Stops at the shorter list, so empty shots put nothing back and still return true.
    for (std::size_t i = 0; i < panels_.size() && i < shots.size(); ++i) {
        const PanelShot& s = shots[i];
        try {
            panels_[i]->PutBack(s.picture, s.image, s.w, s.h);
        } catch (const ToolkitError&) {
            all = false;
        } catch (const std::bad_alloc&) {
            all = false;
        }
        // Refreshed even after a failure, and the loop goes on, so one panel short of memory does
        // not keep the others from coming back.
        panels_[i]->Refresh();
    }
    return all;
}
