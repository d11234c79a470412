#include "translation.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <filesystem>

#if TAVIRO_TRANSLATIONS
#include <langinfo.h>

#include <string>
#endif

namespace taviro {

void start_translation() {
#if TAVIRO_TRANSLATIONS
    std::setlocale(LC_MESSAGES, "");
    // The messages, the C library's among them, in the terminal's character set, while the rest
    // stays in the C locale: in a UTF-8 locale Xlib would type the window's WM_NAME by that
    // character set, which a program reading it in the C locale (xdotool) cannot convert.
    if (std::setlocale(LC_CTYPE, "")) {
        std::string charset = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, "C");
        for (const char* domain : {"taviro", "libc"})
            bind_textdomain_codeset(domain, charset.c_str());
    }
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
