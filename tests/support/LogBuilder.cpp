// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/LogBuilder.h"

namespace torvix::testing {

// Assembles a log's text from parts kept apart until Text() is called. Header and QSO lines go to
// separate lists, so they may be added in any mix; LineEnd's place among the calls matters, since
// each line stores the end in force when it is added.
std::string Qso::Text() const {
    std::string line;
    for (const std::string* field :
         {&date, &time, &call, &mode, &sentRst, &sentSerial, &receivedRst, &receivedSerial,
          &exchange, &locator, &points, &newExchange, &newLocator, &newCountry}) {
        // Fourteen fields each take a semicolon, the fifteenth none: the defaults give
        // "260606;1200;F1ABC;1;59;001;59;001;;;100;;N;N;".
        line.append(*field).push_back(';');
    }
    return line.append(duplicate).append(tail);
}

LogBuilder& LogBuilder::LineEnd(std::string_view end) {
    end_ = end;
    // Once a line or count has been given, the identifier line keeps its earlier end.
    if (header_.empty() && !countSet_ && qsos_.empty()) {
        firstEnd_ = end;
    }
    return *this;
}

LogBuilder& LogBuilder::WithoutIdentifier() {
    identifier_ = false;
    return *this;
}

LogBuilder& LogBuilder::Key(std::string_view key, std::string_view value) {
    return HeaderLine(std::string(key).append("=").append(value));
}

LogBuilder& LogBuilder::HeaderLine(std::string_view line) {
    header_.push_back({std::string(line), end_});
    return *this;
}

LogBuilder& LogBuilder::Count(std::string_view text) {
    // A flag of its own, so that Count("") writes "[QSORecords;]" instead of the number of lines.
    countSet_ = true;
    count_ = text;
    countEnd_ = end_;
    return *this;
}

// The type is qualified because this method's name hides it inside the class.
LogBuilder& LogBuilder::Qso(const testing::Qso& qso) {
    return QsoLine(qso.Text());
}

LogBuilder& LogBuilder::QsoLine(std::string_view line) {
    qsos_.push_back({std::string(line), end_});
    return *this;
}

std::string LogBuilder::Text() const {
    std::string log;
    if (identifier_) {
        log.append("[REG1TEST;1]").append(firstEnd_);
    }
    for (const Line& line : header_) {
        log.append(line.text).append(line.end);
    }
    log.append("[QSORecords;")
        .append(countSet_ ? count_ : std::to_string(qsos_.size()))
        .append("]")
        .append(countSet_       ? countEnd_
                : qsos_.empty() ? end_
                                : qsos_.front().end);
    for (const Line& line : qsos_) {
        log.append(line.text).append(line.end);
    }
    return log;
}

} // namespace torvix::testing
