// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide data areas that every load of the window reuses.
#pragma once

#include "load/LoadLog.h"

namespace torvix {

// The header summary, the QSO table and the locator list: one of each for the whole program,
// from its first use to the program's exit.
ProgramData& UnitZeroData();

} // namespace torvix
