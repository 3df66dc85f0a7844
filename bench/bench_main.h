#pragma once
#include <functional>

namespace bench {

// Runs before the application object goes, after the last benchmark: for
// widgets a benchmark keeps between runs.
void AtTeardown(std::function<void()> f);

} // namespace bench
