#include "datadir.h"

#include "layout.h"

#include <cstdio>
#include <system_error>

namespace taviro {
namespace {

namespace fs = std::filesystem;

const char* missing_file(const fs::path& dir) {
    std::error_code error;
    for (const char* name : data_files)
        if (!fs::is_regular_file(dir / name, error))
            return name;
    return nullptr;
}

bool holds_data(const fs::path& dir) {
    return !missing_file(dir);
}

} // namespace

fs::path data_dir(const char* chosen) {
    if (chosen)
        return chosen;
    if (holds_data("."))
        return ".";
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        for (const char* beside : {"data", "../share/taviro"}) {
            fs::path dir = (exe.parent_path() / beside).lexically_normal();
            if (holds_data(dir))
                return dir;
        }
    return ".";
}

bool enter_data_dir(const fs::path& dir, const char* program) {
    std::error_code error;
    fs::path absolute = fs::absolute(dir, error);
    fs::current_path(dir, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot use the data folder %s: %s\n", program, absolute.c_str(),
                     error.message().c_str());
        return false;
    }
    if (const char* name = missing_file("."))
        std::fprintf(stderr,
                     "%s: %s is missing from the data folder %s (another one: --data DIR)\n",
                     program, name, absolute.lexically_normal().c_str());
    return true;
}

} // namespace taviro
