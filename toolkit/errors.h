// SPDX-License-Identifier: MIT
#pragma once
#include <stdexcept>
#include <string>

namespace tk {

// Raised by the toolkit when a panel refuses a request (a size it cannot
// hold, for example). Callers that must survive it catch it.
class ToolkitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tk
