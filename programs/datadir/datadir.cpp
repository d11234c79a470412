/*
 * Chooses the folder the data files are read from and makes it the process's current one. data_dir
 * only picks a path and changes nothing; enter_data_dir moves there, then looks again for missing
 * files, which it reports without failing. Both rely on missing_files, so a file counts as present
 * by one rule.
 */
#include "datadir.h"

#include "executable.h"
#include "layout.h"
#include "translation.h"
#include "utf8_path.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace taviro {
namespace {

namespace fs = std::filesystem;

std::vector<const char*> missing_files(const fs::path& dir) {
    std::vector<const char*> missing;
    // Taken so that a path that cannot be examined counts as missing instead of throwing.
    std::error_code error;
    for (const char* name : data_files)
        if (!fs::is_regular_file(dir / name, error))
            missing.push_back(name);
    return missing;
}

bool holds_all(const fs::path& dir) {
    return missing_files(dir).empty();
}

bool holds_any(const fs::path& dir) {
    return missing_files(dir).size() < std::size(data_files);
}

} // namespace

fs::path data_dir(const char* chosen) {
    if (chosen)
        return pc::path_of(chosen);
    if (holds_any("."))
        return ".";
    fs::path exe = pc::executable_path();
    if (!exe.empty())
        for (const char* beside : {"data", "../share/taviro"}) {
            // For an executable in /usr/bin the second candidate becomes /usr/share/taviro.
            fs::path dir = (exe.parent_path() / beside).lexically_normal();
            if (holds_all(dir))
                return dir;
        }
    return ".";
}

bool enter_data_dir(const fs::path& dir, const char* program) {
    std::error_code error;
    // Resolved before the move: afterwards a relative dir would be taken from the new folder, and
    // the messages would name a wrong path.
    fs::path absolute = fs::absolute(dir, error);
    fs::current_path(dir, error);
    if (error) {
        std::fprintf(stderr, _("%s: cannot use the data folder %s: %s\n"), program,
                     pc::utf8_of(absolute).c_str(), error.message().c_str());
        return false;
    }
    if (std::vector<const char*> missing = missing_files("."); !missing.empty()) {
        std::string names;
        for (const char* name : missing)
            names += std::string(names.empty() ? "" : ", ") + name;
        std::fprintf(stderr,
                     _("%s: missing from the data folder %s: %s (another one: --data DIR)\n"),
                     program, pc::utf8_of(absolute.lexically_normal()).c_str(), names.c_str());
    }
    return true;
}

} // namespace taviro
