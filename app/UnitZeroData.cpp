#include "app/UnitZeroData.h"

namespace torvix {

ProgramData& UnitZeroData() {
    static ProgramData data;
    return data;
}

} // namespace torvix
