// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats from-adif: an EDI log of one band written from ADIF logs (.adi).
#pragma once

#include <optional>
#include <string>

#include "adif/EdiFromAdif.h"
#include "cli/Command.h"

namespace torvix {

class AdifToEdiCommand final : public Command {
public:
    const CommandInfo& Info() const override;
    std::optional<std::string> TakeOptions(const ParsedOptions& options) override;
    int Run(const CommonRequest& request, OutputBuffer& out) override;

private:
    EdiFromAdifSettings settings_;
    std::string output_;
    std::string ctyPath_, masterScpPath_;
};

} // namespace torvix
