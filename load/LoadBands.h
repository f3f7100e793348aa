// SPDX-License-Identifier: GPL-3.0-or-later
// One load of several logs of one station's contest, a log per band: each is loaded as a load of
// its file alone would, and the whole is taken only when the logs belong together.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "load/LoadLog.h"

namespace torvix {

struct BandsLoadResult {
    // The text of the box that refuses the logs (UTF-8), naming each with its call, date and
    // band: they are not of one call and one contest date, two are of one band, or one could not
    // be loaded. `data` is then left as it was.
    std::optional<std::string> refusal;
    // The first log's panels, as a load of its file alone shows them.
    LoadResult first;
};

// Loads the logs at `paths` (two or more) with their check and statistics (the options' checkLog
// and mapPage are taken as set). When they are the bands of one station's contest, `data`
// becomes the last log's load with ProgramData::bands holding every one in the order given.
BandsLoadResult LoadBands(ProgramData& data, const std::vector<std::string>& paths,
                          const LoadOptions& options = {});

} // namespace torvix
