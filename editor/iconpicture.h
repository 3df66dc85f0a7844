// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#pragma once
#include <QImage>

// The program's icon at SIZE x SIZE pixels: a sprite, its mask and the two
// overlapping on white. Small sizes keep hard pixel edges; from 48 up the
// shapes are smoothed and the dotted frame grows with the picture. Needs
// no display, so the installed icons are drawn by the same code at build
// time.
QImage DrawIconPicture(int size);
