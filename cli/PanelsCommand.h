// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats without a subcommand: the window's three panels of each log and the check of its
// claimed score.
#pragma once

#include "cli/Command.h"

namespace torvix {

class PanelsCommand final : public Command {
public:
    const CommandInfo& Info() const override;
    std::optional<std::string> TakeOptions(const ParsedOptions& options) override;
    int Run(const CommonRequest& request, OutputBuffer& out) override;

private:
    bool json_ = false;
};

} // namespace torvix
