#include "settings.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace taviro {
namespace {

namespace fs = std::filesystem;

// The known folder, or the current one when Windows does not say.
fs::path known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    fs::path folder = ".";
    if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK)
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

} // namespace

const char settings_place[] = "%APPDATA%\\TAVIRO\\taviro.conf";

fs::path settings_path() {
    return known_folder(FOLDERID_RoamingAppData) / "TAVIRO" / "taviro.conf";
}

fs::path default_screenshots() {
    return known_folder(FOLDERID_Pictures) / "TAVIRO";
}

} // namespace taviro
