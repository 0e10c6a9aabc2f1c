// The settings file "TOV_CNF.dat": the four mode flags, one digit each.
#pragma once

namespace tov {

// The settings file's name in base_dir, the longest of the data files' names.
inline constexpr char settings_file_name[] = "TOV_CNF.dat";

// Reads the four flags from base_dir + "TOV_CNF.dat"; all 0 on failure.
void load_settings(const char* base_dir);

// Writes the four flags; a failure is reported and the run goes on.
void save_settings(const char* base_dir);

}  // namespace tov
