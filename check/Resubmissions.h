// SPDX-License-Identifier: GPL-3.0-or-later
// Several logs of one call, band and date (a station's resubmissions, or one log sent twice):
// which one is kept, and why each other one is left out. A contest's reading and the statistics'
// station totals both choose by this rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/LogLayout.h"

namespace torvix {

// The first and the latest QSO of a log as its lines write them, YYYYMMDDHHMM; -1 when no line
// has a date and a time written as digits.
struct QsoMoments {
    std::int64_t earliest = -1;
    std::int64_t latest = -1;
};

QsoMoments ReadQsoMoments(const LogLayout& layout);

// The moment of one QSO line as YYYYMMDDHHMM, or -1 when its date or time is not written as
// digits.
std::int64_t QsoMoment(std::string_view line);

// What the choice reads of one log.
struct Submission {
    std::string_view path;  // the last tie-break, between logs of the same bytes
    std::string_view bytes; // the log's content
    std::size_t qsoLines = 0;
    std::int64_t latest = -1; // QsoMoments::latest
};

struct LeftOutSubmission {
    std::size_t index = 0;    // in the submissions given
    bool sameContent = false; // the kept log's very bytes
    std::string reason;       // French
};

struct SubmissionChoice {
    std::size_t kept = 0;                   // in the submissions given
    std::vector<LeftOutSubmission> leftOut; // the others, in the order given
};

// The format has no creation date in its header, so the latest submission is the one whose latest
// QSO is later; then the one with more QSO lines; then the larger content byte for byte; then the
// first path. The choice never depends on the files' times nor on the order they are given in.
SubmissionChoice ChooseSubmission(std::span<const Submission> sent);

} // namespace torvix
