#include "translation.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <filesystem>

namespace taviro {

void start_translation() {
#if TAVIRO_TRANSLATIONS
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path bin = fs::read_symlink("/proc/self/exe", error).parent_path();
    fs::path catalogues = bin / "locale";
    if (!fs::is_directory(catalogues, error))
        catalogues = (bin / "../share/locale").lexically_normal();
    bindtextdomain("taviro", catalogues.c_str());
    textdomain("taviro");
#endif
}

std::string formatted(const char* format, ...) {
    std::va_list values;
    va_start(values, format);
    std::va_list again;
    va_copy(again, values);
    int size = std::vsnprintf(nullptr, 0, format, values);
    va_end(values);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

} // namespace taviro
