// SPDX-License-Identifier: MIT
#include "editor/form1.h"
#include "support/images.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

// Constructs the main window without showing it and checks its title and Picture1's initial width.
TEST(Smoke, WindowStartsWithItsCaption)
{
    Form1 w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velumbra"));
    EXPECT_EQ(w.Picture1->Width(), 171);
}
