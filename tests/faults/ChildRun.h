// SPDX-License-Identifier: GPL-3.0-or-later
// Runs loads in a forked child under a time limit, so a load that blocks (on a pipe, a device)
// fails its test instead of hanging the run, and a child can drop root for permission cases.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "load/LoadLog.h"

namespace torvix::testing {

struct ChildOutcome {
    bool finished = false;           // the child ran to its end within the limit
    std::string failure;             // why not, when it did not
    std::vector<LoadResult> results; // what its loads returned
};

// Forks; the child runs `loads` and sends their results back through a pipe. A child still
// running after `limit` is killed.
ChildOutcome RunInChild(const std::function<std::vector<LoadResult>()>& loads,
                        std::chrono::seconds limit);

} // namespace torvix::testing
