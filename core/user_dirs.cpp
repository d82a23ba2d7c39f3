/*
 * Builds the per-user data and state folder paths, ending in the program's folder name, from an
 * XDG variable or else HOME. Either one gives an empty path when neither is absolute.
 * OrTemporaryFolder turns such an empty path into the same folder name under the temporary
 * directory.
 */
#include "core/user_dirs.hpp"

#include <cstdlib>
#include <system_error>

namespace qivra {
namespace {

constexpr char kFolderName[] = "Qivra28";

std::filesystem::path Folder(const char* xdgVariable, const char* underHome) {
    // An unset, empty or relative value falls through to HOME.
    if (const char* xdg = std::getenv(xdgVariable); xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / kFolderName;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / underHome / kFolderName;
    return {};
}

}  // namespace

std::filesystem::path UserDataFolder() { return Folder("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path UserStateFolder() { return Folder("XDG_STATE_HOME", ".local/state"); }

std::filesystem::path OrTemporaryFolder(std::filesystem::path folder) {
    if (!folder.empty()) return folder;
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    // /tmp is used when the temporary directory cannot be found.
    return (error ? std::filesystem::path("/tmp") : temp) / kFolderName;
}

}  // namespace qivra
