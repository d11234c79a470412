// The program's arguments in UTF-8, whatever form the system hands them to main in: Windows
// gives a narrow argv in its ANSI code page, where Hangul is lost.
#pragma once

#include <string>
#include <vector>

namespace taviro {

// The system's part: each argument as UTF-8 text, argv[0] first.
std::vector<std::string> utf8_arguments(int argc, char** argv);

class Arguments {
  public:
    Arguments(int argc, char** argv) : text_(utf8_arguments(argc, argv)) {
        for (const std::string& argument : text_)
            pointers_.push_back(argument.c_str());
        pointers_.push_back(nullptr);
    }
    int count() const { return static_cast<int>(text_.size()); }
    // As argv: count() strings, then nullptr.
    const char* const* values() const { return pointers_.data(); }

  private:
    std::vector<std::string> text_;
    std::vector<const char*> pointers_;
};

} // namespace taviro
