// The intro's facts for its build and scripts, as JSON, so that none of them reads its code:
// the data files, the picture cuts and every line of text with its page.
#pragma once

#include "layout.h"
#include "texts.h"

#include <ostream>
#include <string>
#include <vector>

namespace taviro {

struct Facts {
    struct NamedCut {
        std::string name;
        Cut cut;
    };
    struct PageLine {
        int page; // the key wait it is shown at
        TextLine line;
    };
    std::vector<std::string> data_files; // in the order the intro first reads them
    std::vector<NamedCut> cuts;
    std::vector<PageLine> texts;
};

// What the intro's tables hold.
Facts intro_facts();

// One record a line, so that a change to an entry shows in that entry's line alone.
void write_json(std::ostream& out, const Facts& facts);

} // namespace taviro
