// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/Resubmissions.h"

#include <algorithm>

#include "edi/QsoTable.h"
#include "util/Ascii.h"

namespace torvix {
namespace {

// A two-digit year of a QSO line, as the logs of this century and the last write it.
int FullYear(int yy) {
    // The pivot is 70: 69 gives 2069 and 70 gives 1970. With yy from 0 to 99 the result always has
    // four digits, which MomentText relies on.
    return yy < 70 ? 2000 + yy : 1900 + yy;
}

// True for an empty text as well, so QsoMoment tests the lengths before it asks.
bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), IsDigit);
}

// Neither checks its characters nor guards against overflow: callers pass at most four characters
// that AllDigits has accepted.
int Number(std::string_view digits) {
    int n = 0;
    for (const char c : digits) {
        n = n * 10 + (c - '0');
    }
    return n;
}

// Cuts the twelve digits by position: 202405041830 gives "dernier QSO le 04/05/2024 à 18:30 UTC".
std::string MomentText(std::int64_t moment) {
    if (moment < 0) {
        return "aucun QSO daté";
    }
    const std::string digits = std::to_string(moment);
    return "dernier QSO le " + digits.substr(6, 2) + "/" + digits.substr(4, 2) + "/" +
           digits.substr(0, 4) + " à " + digits.substr(8, 2) + ":" + digits.substr(10, 2) + " UTC";
}

// Whether a is a later submission than b: its latest QSO, then more QSO lines, then the larger
// content byte for byte.
bool Later(const Submission& a, const Submission& b) {
    if (a.latest != b.latest) {
        return a.latest > b.latest;
    }
    if (a.qsoLines != b.qsoLines) {
        return a.qsoLines > b.qsoLines;
    }
    return a.bytes > b.bytes;
}

// Tests the criteria in the same order as Later, so the reason given is the one that decided.
// ChooseSubmission calls it only for logs whose bytes differ.
std::string ReplacedReason(const Submission& older, const Submission& kept) {
    if (older.latest != kept.latest) {
        return "envoi remplacé par un envoi plus récent (" + MomentText(older.latest) +
               ", contre " + MomentText(kept.latest) + " dans le journal gardé)";
    }
    if (older.qsoLines != kept.qsoLines) {
        return "envoi remplacé : même dernier QSO, mais moins de lignes de QSO (" +
               std::to_string(older.qsoLines) + " contre " + std::to_string(kept.qsoLines) +
               " dans le journal gardé)";
    }
    return "envoi remplacé : même dernier QSO et autant de lignes de QSO que le journal gardé, "
           "départagés par leur contenu";
}

} // namespace

std::int64_t QsoMoment(std::string_view line) {
    const std::string_view date = TrimBlanks(QsoField(line, 1));
    const std::string_view time = TrimBlanks(QsoField(line, 2));
    if (date.size() != 6 || time.size() != 4 || !AllDigits(date) || !AllDigits(time)) {
        return -1;
    }
    // Date 240504 and time 1830 give (2024 * 10000 + 504) * 10000 + 1830 = 202405041830. The cast
    // comes first because the result does not fit in 32 bits.
    return (static_cast<std::int64_t>(FullYear(Number(date.substr(0, 2)))) * 10000 +
            Number(date.substr(2))) *
               10000 +
           Number(time);
}

QsoMoments ReadQsoMoments(const LogLayout& layout) {
    QsoMoments out;
    for (const QsoLineSpan& span : layout.qsos) {
        const std::int64_t moment = QsoMoment(layout.QsoText(span));
        if (moment >= 0) {
            out.latest = std::max(out.latest, moment);
            // The -1 start loses every std::max but would win every std::min, so the first dated
            // line has to set earliest outright.
            out.earliest = out.earliest < 0 ? moment : std::min(out.earliest, moment);
        }
    }
    return out;
}

// Needs at least one submission, since sent[0] is read as the first candidate.
SubmissionChoice ChooseSubmission(std::span<const Submission> sent) {
    SubmissionChoice choice;
    for (std::size_t i = 1; i < sent.size(); ++i) {
        const Submission& best = sent[choice.kept];
        // When neither log is later than the other, their moments, line counts and bytes are all
        // equal, and the smaller path wins.
        if (Later(sent[i], best) || (!Later(best, sent[i]) && sent[i].path < best.path)) {
            choice.kept = i;
        }
    }
    const Submission& kept = sent[choice.kept];
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (i == choice.kept) {
            continue;
        }
        const bool same = sent[i].bytes == kept.bytes;
        choice.leftOut.push_back(
            LeftOutSubmission{i, same,
                              same ? std::string("même contenu que le journal gardé")
                                   : ReplacedReason(sent[i], kept)});
    }
    return choice;
}

} // namespace torvix
