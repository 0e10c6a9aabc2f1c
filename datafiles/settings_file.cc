// Reading and writing the settings file "TOV_CNF.dat".
#include "datafiles/settings_file.h"

namespace tov {

void load_settings(const char*) {}
void save_settings(const char*) {}

}  // namespace tov
