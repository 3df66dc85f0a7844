// SPDX-License-Identifier: MIT
#include "editor/history/windowstate.h"

std::vector<std::size_t> WindowState::ShareEqualTiles(const WindowState& other, tk::TileSharing& sharing,
                                                      tk::TileCompare how)
{
    std::vector<std::size_t> different(panels.size(), 0);
    for (std::size_t p = 0; p < panels.size() && p < other.panels.size(); ++p) {
        PanelState& mine = panels[p];
        const PanelState& theirs = other.panels[p];
        if (mine.width != theirs.width || mine.height != theirs.height || mine.back != theirs.back)
            different[p] = 1;
        // Picture1 shows what it keeps: its background and its image are
        // one list of tiles in both states, told once.
        const bool twins = tk::SameTiles(mine.picture, mine.image) && tk::SameTiles(theirs.picture, theirs.image);
        const std::size_t was = different[p];
        mine.picture = sharing.Share(mine.picture, theirs.picture, different[p], how);
        if (twins) {
            different[p] += different[p] - was;
            if (!tk::SameTiles(mine.picture, mine.image))
                mine.image = tk::TilesOnly(mine.picture);
            continue;
        }
        mine.image = sharing.Share(mine.image, theirs.image, different[p], how);
    }
    // One buffer may sit in several panels (the view shows Picture1's
    // picture); where one panel gave it up, all must, or a panel the other
    // state holds at another size would keep it.
    for (PanelState& mine : panels) {
        mine.picture = sharing.Follow(mine.picture);
        mine.image = sharing.Follow(mine.image);
    }
    return different;
}

bool WindowState::SamePanel(std::size_t p, const WindowState& other, tk::TileSharing& sharing) const
{
    if (p >= panels.size() || p >= other.panels.size())
        return p >= panels.size() && p >= other.panels.size();
    const PanelState& mine = panels[p];
    const PanelState& theirs = other.panels[p];
    return mine.width == theirs.width && mine.height == theirs.height && mine.back == theirs.back &&
           sharing.SamePixels(mine.picture, theirs.picture) && sharing.SamePixels(mine.image, theirs.image);
}

std::vector<tk::StdPicture> WindowState::Pictures() const
{
    std::vector<tk::StdPicture> out;
    for (const PanelState& p : panels) {
        out.push_back(p.picture);
        out.push_back(p.image);
    }
    return out;
}

std::uint64_t WindowState::BytesBeyond(const WindowState& other) const
{
    return tk::BytesBeyond(Pictures(), other.Pictures());
}
