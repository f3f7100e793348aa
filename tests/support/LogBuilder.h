// SPDX-License-Identifier: GPL-3.0-or-later
// The text of an EDI log for a test, built line by line: the header's keys, the QSO count line,
// the QSO lines by their fields, and the line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvix::testing {

// The fifteen fields of a QSO line, by name, with the values most tests take; `tail` follows the
// fifteenth field as is (";" for a line with a sixteenth, empty one).
struct Qso {
    std::string date = "260606";
    std::string time = "1200";
    std::string call = "F1ABC";
    std::string mode = "1";
    std::string sentRst = "59";
    std::string sentSerial = "001";
    std::string receivedRst = "59";
    std::string receivedSerial = "001";
    std::string exchange{};
    std::string locator{};
    std::string points = "100";
    std::string newExchange{};
    std::string newLocator = "N";
    std::string newCountry = "N";
    std::string duplicate{};
    std::string tail{};

    // The line without its end.
    std::string Text() const;
};

// "[REG1TEST;1]", the header's lines, "[QSORecords;N]" with N the number of QSO lines unless
// Count says otherwise, then the QSO lines; every line ends with CR LF unless LineEnd says
// otherwise (the count line with the end of Count's time, or else of the first QSO line).
// Example:
//   LogBuilder().Key("PCall", "F6ABC").Qso({.locator = "JN18DQ"}).Text()
class LogBuilder {
public:
    // The end of the lines added from here on (the first line's too, when given first).
    LogBuilder& LineEnd(std::string_view end);
    // Leaves out the "[REG1TEST;1]" line.
    LogBuilder& WithoutIdentifier();
    // A header line "key=value".
    LogBuilder& Key(std::string_view key, std::string_view value);
    // A header line as given.
    LogBuilder& HeaderLine(std::string_view line);
    // The text between "[QSORecords;" and "]" instead of the number of QSO lines.
    LogBuilder& Count(std::string_view text);
    // A QSO line from its fields, or as given.
    LogBuilder& Qso(const testing::Qso& qso);
    LogBuilder& QsoLine(std::string_view line);

    int QsoCount() const { return static_cast<int>(qsos_.size()); }
    std::string Text() const;

private:
    struct Line {
        std::string text;
        std::string end;
    };
    std::string firstEnd_ = "\r\n";
    bool identifier_ = true;
    std::string end_ = "\r\n";
    std::vector<Line> header_;
    bool countSet_ = false;
    std::string count_;
    std::string countEnd_;
    std::vector<Line> qsos_;
};

} // namespace torvix::testing
