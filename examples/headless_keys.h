// The examples' keyboard where there is none. Built for the headless display
// (EXAMPLE_HEADLESS), an example writes the screen as NAME.png at each key wait, then presses
// Enter a second later; in a window the user presses the keys.
#pragma once

#ifdef EXAMPLE_HEADLESS
#include <taviro/headless.h>
#include <taviro/screen_png.h>

#include <cstdio>
#include <string>

inline void press_keys_for(const char* name) {
    displays::headless::on_key_wait([name] {
        std::string png = std::string(name) + ".png", error;
        if (!displays::write_screen_png(png, &error))
            std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        std::printf("%s: waiting for a key at frame %lld, the screen in %s\n", name,
                    static_cast<long long>(displays::headless::frame_number()), png.c_str());
        return displays::headless::KeyPress{70, {13}};
    });
}
#else
inline void press_keys_for(const char*) {}
#endif
