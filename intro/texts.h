// What the intro writes on its pages of text: each line as hanxy takes it (position, gradient,
// the text in Johab), and the key wait each page is shown at.
#pragma once

#include "johab.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace taviro {

// A text stored in Johab, converted while compiling: han<u8"한글">.
template <std::size_t N> struct Hangul {
    std::array<char, N> bytes;
    consteval Hangul(const char8_t (&utf8)[N]) : bytes(johab::text(utf8)) {}
};
template <Hangul T> constexpr const char* han = T.bytes.data();

struct TextLine {
    std::int16_t x, y, gradient;
    const char* text;
};

// Over the credits' own picture, the first line in the gold gradient; lines 9 and 10 are the
// contact line and the user ID with its suffix.
constexpr TextLine credits_text[] = {
    {0, 0, 1, han<u8"이상이!">},       {0, 16, 0, han<u8"타비로">},
    {0, 31, 0, han<u8"데모애용!!!">},  {0, 46, 0, han<u8"음악,맾출력">},
    {0, 61, 0, han<u8",프로그램밍">},  {0, 76, 0, han<u8"등...자신!!">},
    {0, 91, 0, han<u8"있으신분들은">}, {0, 106, 0, han<u8"주져하지말고">},
    {0, 121, 0, "ON SORINET"},         {0, 136, 0, han<u8"TAVFAN에게">},
    {0, 151, 0, han<u8"매일을!!!!!!">}};

// The story, a page over each scene.
constexpr TextLine scene1_text[] = {{20, 0, 0, han<u8"2018년.....  ">},
                                    {20, 16, 0, han<u8"평화롭기만 하던 지구는 전쟁이라는">},
                                    {20, 32, 0, han<u8"엄청난 먹구름에 둘러 쌓이게 되었다.">},
                                    {20, 48, 0, han<u8"지구연방국인 맥페이드 웰의 주컴퓨터">},
                                    {20, 64, 0, han<u8"GERAR의 반란을 발단으로 시작된 ">},
                                    {20, 80, 0, han<u8"이 전쟁은 인간과 전자두뇌와의 ">},
                                    {20, 96, 0, han<u8"싸움이었다.">}};
constexpr TextLine scene2_text[] = {{20, 16, 0, han<u8"GERAR은 엄청나게 빠른 속도로">},
                                    {20, 32, 0, han<u8"지구를 정령해 갔고">},
                                    {20, 48, 0, han<u8"약한 지구인들은 전쟁을">},
                                    {20, 64, 0, han<u8"경험해 본지 오래 돼었으므로">},
                                    {20, 80, 0, han<u8"속수 무책으로 당할뿐이었다.">}};
constexpr TextLine scene3_text[] = {{20, 16, 0, han<u8"그러는 도중">},
                                    {20, 32, 0, han<u8"지구인에게 한가지 희망이 생겼다.">},
                                    {20, 48, 0, han<u8"그것은 바로 사이킼 파워!! ">},
                                    {20, 64, 0, han<u8"초능력이었다.">}};
constexpr TextLine scene4_text[] = {{20, 16, 0, han<u8"초능력자들을 주동으로">},
                                    {20, 32, 0, han<u8"지구인들은 남지구인 페이어 필에">},
                                    {20, 48, 0, han<u8"기지를 건설하고 타비로란 군대를">},
                                    {20, 64, 0, han<u8"조성하기까지에 이르렀는데......">}};

// The pages in the order the intro's code writes them out (main's credits, then dhan1 to
// dhan4), each with the key wait it is shown at, counted from 1.
struct TextPage {
    int wait;
    std::span<const TextLine> lines;
};
constexpr TextPage text_pages[] = {
    {11, credits_text}, {3, scene1_text}, {5, scene2_text}, {7, scene3_text}, {9, scene4_text}};

} // namespace taviro
