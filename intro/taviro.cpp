// TAVIRO: the intro. An opening banner cut from a picture, the story in four scenes, the title
// picture and the credits, each page waiting for a key.

#include "taviro.h"

#include "layout.h"
#include "pc.h"
#include "texts.h"
#include "vga256.h"

#include <span>

namespace taviro {
namespace {

void clear() {
    fill_box(0, 0, 319, 199, 0);
}

void cut(const Cut& c, const BYTE* picture) {
    virtualscreen2(c.x1, c.y1, c.x2, c.y2, c.screen_x, c.screen_y, 1, picture);
}

void write_text(std::span<const TextLine> lines) {
    inithan(fnt_hangul, fnt_ascii);
    for (const TextLine& l : lines)
        hanxy(l.x, l.y, l.gradient, l.text);
    hanend();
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
    write_text(credits_text);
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
    write_text(scene1_text);
}

void dhan2() {
    write_text(scene2_text);
}

void dhan3() {
    write_text(scene3_text);
}

void dhan4() {
    write_text(scene4_text);
}

// A fixed pause on the display's clock rather than a counted loop, so that each animation
// frame is seen on any processor: 7 frames, about 0.1 s.
void timestop() {
    pc::delay_frames(7);
}

} // namespace taviro
