// The time now, as the journal and the Trash write it down: local time.
#pragma once

#include <string>

namespace tov::machine {

// The local time now as "YYYY-MM-DDThh:mm:ss", with its offset from UTC
// ("+09:00", "-05:00", "+00:00") when with_offset.
std::string local_time_text(bool with_offset);

}  // namespace tov::machine
