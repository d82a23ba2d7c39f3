#pragma once
// Where the program keeps a user's files, by the XDG base-directory rule: the data folder
// (algorithm store when the program's own folder is not writable, cookies, archive) and the
// state folder (the log). Every file the program writes for a user goes through here.

#include <filesystem>

namespace qivra {

// $XDG_DATA_HOME/Qivra28, else $HOME/.local/share/Qivra28. Only absolute paths count (a
// relative XDG variable is to be ignored); empty when neither gives one.
std::filesystem::path UserDataFolder();
// $XDG_STATE_HOME/Qivra28, else $HOME/.local/state/Qivra28; empty likewise.
std::filesystem::path UserStateFolder();
// The folder, or the temporary directory's Qivra28 when the environment names no home.
std::filesystem::path OrTemporaryFolder(std::filesystem::path folder);

}  // namespace qivra
