// The Shift-JIS facts the logic reads texts by, as the PC-98 has them
// (machine/pc98/sjis.h, machine/pc98/sjis_case.h): which bytes start a
// two-byte character, and the letter case that never folds its second byte.
#pragma once

#include "machine/pc98/sjis.h"
#include "machine/pc98/sjis_case.h"

namespace tov {

using machine::is_sjis_lead;
using machine::sjis_same_ignoring_case;

}  // namespace tov
