// Showing a file by running the viewer program registered for it.
#pragma once

namespace tov {

// Runs D with O1 and O2 (when given) and the file name, and waits for it.
void run_viewer(const char* D, const char* O1, const char* O2, const char* name);

}  // namespace tov
