// SPDX-License-Identifier: MIT
#pragma once
// Test names are how ctest and the CI history know a case, and ctest's name
// for a case of a table carries the parameter as printed: a parameter with
// no printer of its own is printed as its bytes, padding and addresses
// included, and so is named differently in every build. Every test program
// checks its own cases with this.

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline testing::AssertionResult NoTestNameShowsParameterBytes()
{
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            const std::string shown =
                std::string(test.name()) + " " + (test.value_param() ? test.value_param() : "");
            if (shown.find("-byte object") != std::string::npos)
                return testing::AssertionFailure() << suite.name() << "." << shown;
        }
    }
    return testing::AssertionSuccess();
}

} // namespace testsupport
