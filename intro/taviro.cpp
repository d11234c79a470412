// TAVIRO: the intro. An opening banner cut from a picture, the story in four scenes, the title
// picture and the credits, each page waiting for a key.

#include "taviro.h"

#include "johab.h"
#include "layout.h"
#include "pc.h"
#include "vga256.h"

#include <array>
#include <cstddef>

namespace taviro {
namespace {

// A text stored in Johab, converted while compiling: han<u8"한글">.
template <std::size_t N> struct Hangul {
    std::array<char, N> bytes;
    consteval Hangul(const char8_t (&utf8)[N]) : bytes(johab::text(utf8)) {}
};
template <Hangul T> constexpr const char* han = T.bytes.data();

void clear() {
    fill_box(0, 0, 319, 199, 0);
}

void cut(const Cut& c, const BYTE* picture) {
    virtualscreen2(c.x1, c.y1, c.x2, c.y2, c.screen_x, c.screen_y, 1, picture);
}

void frame(const char* name) {
    displaypccfile(name, 1, scene_frame_origin.x, scene_frame_origin.y);
    timestop();
}

} // namespace

int main() {
    BYTE *s1, *a1, *d1;

    setvmode(0x13);

    readpcxfilebuf(exd0, &s1);
    cut(banner_strip, s1);
    brightCtrl(0, 256, R_, G_, B_, 0);
    Fade_In();
    pc::getch();
    Fade_Out();
    pc::farfree(s1);

    demo();

    readpcxfilebuf(title_picture, &a1);
    displaypcxbuf(a1, 1);
    Fade_In();
    pc::getch();
    Fade_Out();
    pc::farfree(a1);

    // The credits come up at once, in their own palette.
    readpcxfilebuf(exd3, &d1);
    displaypcxbuf(d1, 1);
    inithan(fnt_hangul, fnt_ascii);
    hanxy(0, 0, 1, han<u8"이상이!">);
    hanxy(0, 16, 0, han<u8"타비로">);
    hanxy(0, 31, 0, han<u8"데모애용!!!">);
    hanxy(0, 46, 0, han<u8"음악,맾출력">);
    hanxy(0, 61, 0, han<u8",프로그램밍">);
    hanxy(0, 76, 0, han<u8"등...자신!!">);
    hanxy(0, 91, 0, han<u8"있으신분들은">);
    hanxy(0, 106, 0, han<u8"주져하지말고">);
    hanxy(0, 121, 0, "ON SORINET");
    hanxy(0, 136, 0, han<u8"TAVFAN에게">);
    hanxy(0, 151, 0, han<u8"매일을!!!!!!">);
    hanend();
    pc::getch();
    Fade_Out();
    pc::farfree(d1);

    setvmode(3);
    return 0;
}

void demo() {
    BYTE* q2;

    Fade_In(); // the banner, still on screen, comes up once more

    clear();
    for (const char* name : scene1_frames)
        frame(name);
    pc::getch();
    dhan1();
    pc::getch();

    clear();
    for (const char* name : scene2_frames)
        frame(name);
    pc::getch();
    dhan2();
    pc::getch();

    // The three frames of this scene are cut from the banner's picture.
    clear();
    readpcxfilebuf(exd0, &q2);
    for (const Cut& c : psychic_frames) {
        cut(c, q2);
        timestop();
    }
    pc::getch();
    dhan3();
    pc::getch();
    pc::farfree(q2);

    clear();
    displaypccfile(world_map, 1, world_map_origin.x, world_map_origin.y);
    pc::getch();
    dhan4();
    pc::getch();

    Fade_Out();
}

void dhan1() {
    inithan(fnt_hangul, fnt_ascii);
    hanxy(20, 0, 0, han<u8"2018년.....  ">);
    hanxy(20, 16, 0, han<u8"평화롭기만 하던 지구는 전쟁이라는">);
    hanxy(20, 32, 0, han<u8"엄청난 먹구름에 둘러 쌓이게 되었다.">);
    hanxy(20, 48, 0, han<u8"지구연방국인 맥페이드 웰의 주컴퓨터">);
    hanxy(20, 64, 0, han<u8"GERAR의 반란을 발단으로 시작된 ">);
    hanxy(20, 80, 0, han<u8"이 전쟁은 인간과 전자두뇌와의 ">);
    hanxy(20, 96, 0, han<u8"싸움이었다.">);
    hanend();
}

void dhan2() {
    inithan(fnt_hangul, fnt_ascii);
    hanxy(20, 16, 0, han<u8"GERAR은 엄청나게 빠른 속도로">);
    hanxy(20, 32, 0, han<u8"지구를 정령해 갔고">);
    hanxy(20, 48, 0, han<u8"약한 지구인들은 전쟁을">);
    hanxy(20, 64, 0, han<u8"경험해 본지 오래 돼었으므로">);
    hanxy(20, 80, 0, han<u8"속수 무책으로 당할뿐이었다.">);
    hanend();
}

void dhan3() {
    inithan(fnt_hangul, fnt_ascii);
    hanxy(20, 16, 0, han<u8"그러는 도중">);
    hanxy(20, 32, 0, han<u8"지구인에게 한가지 희망이 생겼다.">);
    hanxy(20, 48, 0, han<u8"그것은 바로 사이킼 파워!! ">);
    hanxy(20, 64, 0, han<u8"초능력이었다.">);
    hanend();
}

void dhan4() {
    inithan(fnt_hangul, fnt_ascii);
    hanxy(20, 16, 0, han<u8"초능력자들을 주동으로">);
    hanxy(20, 32, 0, han<u8"지구인들은 남지구인 페이어 필에">);
    hanxy(20, 48, 0, han<u8"기지를 건설하고 타비로란 군대를">);
    hanxy(20, 64, 0, han<u8"조성하기까지에 이르렀는데......">);
    hanend();
}

// A fixed pause on the display's clock rather than a counted loop, so that each animation
// frame is seen on any processor: 7 frames, about 0.1 s.
void timestop() {
    pc::delay_frames(7);
}

} // namespace taviro
