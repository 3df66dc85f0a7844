// SPDX-License-Identifier: MIT
#pragma once
// "Velumbra - Symbol": which sides an exported icon holds, one check box a
// side.

#include <functional>
#include <optional>
#include <vector>

class QWidget;

class IconSizesDialog {
public:
    // Answers Ask in place of the dialog (for tests): the sides chosen, or
    // nullopt for Cancel, given those shown checked.
    using Responder = std::function<std::optional<std::vector<int>>(const std::vector<int>& checked)>;
    static void SetResponder(Responder r);

    // Shows the dialog modally with `checked` ticked; the sides ticked, in
    // ascending order, on OK (which needs at least one), nullopt on Cancel.
    static std::optional<std::vector<int>> Ask(QWidget* parent, const std::vector<int>& checked);
};
