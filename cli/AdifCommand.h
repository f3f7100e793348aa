// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats adif: EDI logs written as ADIF 3.1 (.adi), for the station's logbook.
#pragma once

#include <optional>
#include <string>

#include "cli/Command.h"

namespace torvix {

class AdifCommand final : public Command {
public:
    const CommandInfo& Info() const override;
    std::optional<std::string> TakeOptions(const ParsedOptions& options) override;
    int Run(const CommonRequest& request, OutputBuffer& out) override;

private:
    std::string output_; // -o: a file, or with --split a folder; empty: standard output
    bool split_ = false;
    std::size_t maxFiles_ = 100'000; // --max-logs
};

} // namespace torvix
