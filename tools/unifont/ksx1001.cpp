/*
 * Turns each two-byte EUC-KR code of the Hangul rows into a code point through iconv, in code
 * order.
 */
#include "ksx1001.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>

namespace unifont {

std::vector<char32_t> ksx1001_syllables() {
    iconv_t cd = iconv_open("UTF-32LE", "EUC-KR");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv EUC-KR");
        std::exit(1);
    }
    std::vector<char32_t> out;
    // 25 lead bytes by 94 trail bytes give 2,350 pairs.
    for (int lead = 0xB0; lead <= 0xC8; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            unsigned char u[4];
            char *ip = in, *op = reinterpret_cast<char*>(u);
            // iconv advances the pointers and lowers the counts, so each pair needs them fresh.
            std::size_t il = 2, ol = 4;
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && ol == 0)
                out.push_back(static_cast<char32_t>(u[0] | u[1] << 8 | u[2] << 16 | u[3] << 24));
        }
    iconv_close(cd);
    return out;
}

} // namespace unifont
