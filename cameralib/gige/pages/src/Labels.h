#pragma once

// The texts of the "Control & Snapshot" page in its two languages (UTF-8).

#include <vector>

namespace yrgige::pages {

struct LabelPair {
    int id;
    const char* english;
    const char* chinese;
};

const std::vector<LabelPair>& controlPageLabels();

}  // namespace yrgige::pages
