// What the tests share: files read and written whole, scratch folders, PCX files built byte by
// byte (pcx_writer.h, as artgen builds its pictures), and for the picture and palette tests a
// scratch folder per test with children for the exit paths and for a module state as at program
// start.
#pragma once

#include "headless.h"
#include "machine.h"
#include "pc.h"
#include "pcx_writer.h"
#include "vga.h"
#include "vga256.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using pc::BYTE;
using Bytes = std::vector<BYTE>;
namespace pcx = pcx_writer;

inline Bytes read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The lines of a text, without their ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A new empty folder of its own under the system's temporary folder; the caller removes it
// with std::filesystem::remove_all.
inline std::filesystem::path scratch_folder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::filesystem::filesystem_error("mkdtemp", pattern, std::error_code());
    return pattern;
}

// The names of what a folder holds.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A whole picture of one colour, eight runs of 40 a row, and its palette block.
inline Bytes flat_picture(BYTE colour, const Bytes& rgb, BYTE marker = 12) {
    Bytes rows;
    for (int r = 0; r < 200 * 8; ++r)
        rows.insert(rows.end(), {0xC0 | 40, colour});
    return pcx::header(319, 199, 320) + rows + pcx::palette_block(rgb, marker);
}

inline Bytes six_bit(const Bytes& rgb) {
    Bytes out(rgb);
    for (BYTE& b : out)
        b >>= 2;
    return out;
}

// 768 intensities that differ from register to register.
inline Bytes palette_with_seed(int seed) {
    Bytes rgb(768);
    for (int i = 0; i < 768; ++i)
        rgb[i] = static_cast<BYTE>(i * 7 + seed * 31 + (i / 3) * seed);
    return rgb;
}

inline Bytes master_palette() {
    Bytes rgb;
    for (int i = 0; i < 256; ++i)
        rgb.insert(rgb.end(), {R_[i], G_[i], B_[i]});
    return rgb;
}

inline void set_master_palette(const Bytes& rgb) {
    for (int i = 0; i < 256; ++i)
        R_[i] = rgb[3 * i], G_[i] = rgb[3 * i + 1], B_[i] = rgb[3 * i + 2];
}

inline Bytes dac() {
    return Bytes(pc::dac_registers(), pc::dac_registers() + 768);
}

// Each test in a scratch directory of its own name under the working directory; a child
// started afresh for a death test comes back to the same one.
class InScratchDir : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home_ = std::filesystem::current_path();
        dir_ = home_ / "scratch" / (std::string(info->test_suite_name()) + "_" + info->name());
        // Emptied rather than replaced: the parent of a death test stays inside it.
        std::filesystem::create_directories(dir_);
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove_all(entry);
        std::filesystem::current_path(dir_);
        displays::headless::reset();
        setvmode(0x13);
    }
    void TearDown() override {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }
    BYTE* screen = pc::segment_base(pc::video_segment);

    // The module's state is zero only at program start, so the scenario runs in a child that
    // starts the test binary afresh.
    static void in_fresh_program(const std::function<void()>& scenario) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                scenario();
                std::fflush(stdout);
                std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    // An exit path: status 255, standard output exactly as given, the screen mode at exit, and
    // standard error holding the given text.
    static void expect_exit_255(const std::function<void()>& call, const std::string& out, int mode,
                                const std::string& err = "") {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::remove("stdout.txt");
        EXPECT_EXIT(
            {
                alarm(10); // a call that blocks fails instead of hanging the test
                if (!std::freopen("stdout.txt", "w", stdout))
                    std::_Exit(1);
                std::atexit([] { std::fprintf(stderr, "[mode %d]", pc::video_mode()); });
                call();
            },
            ::testing::ExitedWithCode(255),
            ::testing::AllOf(::testing::HasSubstr(err),
                             ::testing::HasSubstr("[mode " + std::to_string(mode) + "]")));
        Bytes text = read_file("stdout.txt");
        EXPECT_EQ(std::string(text.begin(), text.end()), out);
    }

  private:
    std::filesystem::path home_, dir_;
};
