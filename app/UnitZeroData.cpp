// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitZeroData.h"

namespace torvix {

ProgramData& UnitZeroData() {
    static ProgramData data;
    return data;
}

} // namespace torvix
