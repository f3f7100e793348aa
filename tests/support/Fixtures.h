// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture logs of tests/data/.
#pragma once

#include <string>

namespace torvix::testing {

inline std::string FixturePath(const std::string& name) {
    return std::string(TORVIX_TEST_DATA) + "/" + name;
}

} // namespace torvix::testing
