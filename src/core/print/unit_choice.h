#pragma once
// The unit a one-school print prints (the screens dmprdax, dmprdaxzp, dmprdafzp): looked up in
// the register by its whole code and, when there, recorded as the unit under work.
#include <string_view>

#include "core/model/edition.h"
#include "core/model/installation.h"

namespace velm::print {

enum class PrintUnit {
  School,       // school edition: xxdm1 (xxdm, chkxxdm, delxxdm) and flag1.xxdm
  Institution,  // training, school base: xxdmzp1 (xxdm, chkxxdm, delxxdm), flagzp1.xxdm,
                // xxflagzp2.xxdm
  County,       // training, county base: xxdmzp1 (distcode, chkdist, deldist) and xxflagzp1's unit
};

// False, recording nothing, when the register lacks the code (or no code is given).
bool recordPrintUnit(const model::Installation& inst, PrintUnit unit, std::string_view code);

}  // namespace velm::print
