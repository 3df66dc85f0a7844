// SPDX-License-Identifier: MIT
#pragma once
#include <QIcon>

// The window's 32 x 32 icon, drawn in code: a sprite, its mask and the two
// overlapping on white.
QIcon VelumbraIcon();
