#include "editor/windowstate.h"

std::vector<std::size_t> WindowState::ShareEqualTiles(const WindowState& newer, tk::TileSharing& sharing)
{
    std::vector<std::size_t> different(panels.size(), 0);
    for (std::size_t p = 0; p < panels.size() && p < newer.panels.size(); ++p) {
        PanelState& mine = panels[p];
        const PanelState& theirs = newer.panels[p];
        if (mine.width != theirs.width || mine.height != theirs.height || mine.back != theirs.back)
            different[p] = 1;
        mine.picture = sharing.Share(mine.picture, theirs.picture, different[p]);
        mine.image = sharing.Share(mine.image, theirs.image, different[p]);
    }
    // One buffer may sit in several panels (the view shows Picture1's
    // picture); where one panel gave it up, all must, or a panel the newer
    // state holds at another size would keep it.
    for (PanelState& mine : panels) {
        mine.picture = sharing.Follow(mine.picture);
        mine.image = sharing.Follow(mine.image);
    }
    return different;
}

tk::TileSet WindowState::Tiles() const
{
    tk::TileSet set;
    for (const PanelState& p : panels) {
        set.Add(p.picture);
        set.Add(p.image);
    }
    return set;
}

std::uint64_t WindowState::BytesBeyond(const tk::TileSet& elsewhere) const
{
    tk::TileSet counted;
    std::uint64_t bytes = 0;
    for (const PanelState& p : panels)
        bytes += elsewhere.BytesBeyond(p.picture, counted) + elsewhere.BytesBeyond(p.image, counted);
    return bytes;
}
