// The user's own directories as the XDG base directory rules name them: the
// home directory, the data home (where the Trash lives) and the state home
// (where the journal lives), the user's id, and the making of a private
// directory with its missing parents.
#pragma once

#include <cstdint>
#include <string>

namespace tov::machine {

// $HOME when it is an absolute path; "" otherwise.
std::string home_directory();

// $XDG_DATA_HOME when it is an absolute path (a relative one is ignored, as
// the rules say), else ~/.local/share; "" without a home.
std::string data_home();

// $XDG_STATE_HOME when it is an absolute path, else ~/.local/state; "" without
// a home.
std::string state_home();

// The user id this process acts as: the owner of the files it makes, and
// the user whose Trash and temporary files are its own.
uint32_t user_id();

// Makes the directory host_path and each missing parent with mode 0700 (as
// the rules want for directories made in the user's name); existing ones
// are left as they are. 0 when host_path is a directory at the end, -1 with
// errno set otherwise. Kinds "stat", "mkdir".
int make_private_directories(const std::string& host_path);

}  // namespace tov::machine
