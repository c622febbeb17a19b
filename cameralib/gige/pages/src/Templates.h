#pragma once

// The two page layouts: every control with its id, kind, text and rectangle in dialog
// units (a quarter of the font's average character width across, an eighth of its
// height down).

#include <vector>

namespace yrgige::pages {

enum class ControlKind { Label, Group, Edit, Push, DefaultPush, Check, Radio, List, Slider, UpDown };

enum ControlFlag : unsigned {
    kHidden = 1,
    kDisabled = 2,
    kDigitsOnly = 4,  // an edit that takes digits only
};

struct ControlTemplate {
    int id;  // -1 for a label that nothing addresses
    ControlKind kind;
    const char* text;  // UTF-8
    int x, y, width, height;
    unsigned flags = 0;
};

struct DialogTemplate {
    const char* caption;
    int width, height;
    std::vector<ControlTemplate> controls;
};

const DialogTemplate& controlSnapshotTemplate();
const DialogTemplate& readWriteTemplate();

}  // namespace yrgige::pages
