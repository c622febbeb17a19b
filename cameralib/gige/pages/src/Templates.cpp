/*
 * Holds the layouts of the two pages as static tables, from which TemplateDialog makes one widget
 * per row. A row gives the id, kind, text, position and size in dialog units, and optional flags.
 * Page logic reaches a control only through its id, so an id changed here has to change in the
 * page's code too.
 */
#include "Templates.h"

namespace yrgige::pages {

namespace {

using K = ControlKind;

}  // namespace

// An id may appear only once per template, because TemplateDialog keeps the first widget
// registered under it; -1 may repeat, as it is not registered. Row order matters as well: widgets
// are created in this order, and Qt moves the focus with Tab in order of creation.
const DialogTemplate& controlSnapshotTemplate()
{
    // List heights count the opened list, so lists may overlap in the table: 1045 spans 222 to 252
    // and 1026 starts at 240. Only their closed height is used when they are placed. Edits without
    // kDigitsOnly, such as 1022, accept any text, which the page logic then has to check.
    static const DialogTemplate page = {
        "Control & Snapshot",
        204,
        288,
        {
            {1008, K::List, "", 13, 10, 60, 30},
            {1034, K::Check, "Color", 81, 10, 47, 11},
            {1009, K::List, "", 131, 10, 64, 30},
            {1045, K::List, "", 40, 222, 58, 30},
            {1013, K::Slider, "", 30, 52, 100, 15},
            {1002, K::Edit, "", 133, 51, 51, 12, kDigitsOnly},
            {1010, K::Radio, "Auto", 30, 65, 30, 10},
            {1011, K::Radio, "Manual", 71, 65, 40, 10},
            {1012, K::Radio, "Disable", 120, 65, 41, 10},
            {1016, K::Slider, "", 31, 85, 100, 15},
            {1033, K::Slider, "", 31, 98, 100, 15},
            {1044, K::Slider, "", 31, 111, 100, 15},
            {1048, K::Slider, "", 31, 125, 100, 15},
            {1014, K::Edit, "", 132, 83, 29, 12, kDigitsOnly},
            {1031, K::Edit, "", 132, 97, 29, 12, kDigitsOnly},
            {1042, K::Edit, "", 132, 111, 29, 12, kDigitsOnly},
            {1046, K::Edit, "", 132, 125, 29, 12, kDigitsOnly},
            {1017, K::Edit, "", 164, 124, 29, 12, kDigitsOnly},
            {1018, K::Slider, "", 39, 143, 100, 15},
            {1022, K::Edit, "", 139, 144, 45, 12},
            {1020, K::Edit, "", 89, 165, 80, 12, kDigitsOnly},
            {1024, K::Edit, "", 87, 186, 40, 12, kDigitsOnly},
            {1028, K::Edit, "", 87, 200, 40, 12, kDigitsOnly},
            {1072, K::Push, "Set", 150, 199, 44, 14},
            {1047, K::List, "", 135, 221, 58, 30},
            {1026, K::List, "", 71, 240, 48, 30},
            {1037, K::Push, "sw trigger", 143, 239, 47, 14},
            {1050, K::Check, "Gamma", 6, 256, 41, 10},
            {1021, K::Push, "Save Param", 7, 267, 50, 14},
            {1049, K::Push, "English/中文", 75, 267, 50, 14},
            {2, K::Push, "Exit", 146, 267, 50, 14},
            {1052, K::Group, "Image Control", 3, 1, 196, 40},
            {1051, K::Group, "Black Level Control", 3, 44, 196, 32},
            {1053, K::Group, "Gain Control", 2, 76, 197, 65},
            {-1, K::Label, "G", 15, 54, 8, 8},
            {-1, K::Label, "Global", 10, 87, 22, 8},
            {-1, K::Label, "G", 16, 100, 8, 8},
            {-1, K::Label, "R", 16, 114, 8, 8},
            {-1, K::Label, "B", 16, 129, 8, 8},
            {-1, K::Label, "us", 189, 145, 9, 8},
            {1055, K::Label, "Exposure", 8, 145, 32, 8},
            {1057, K::Group, "Snapshot Set", 2, 156, 198, 99},
            {-1, K::Label, "us", 177, 167, 9, 8},
            {1058, K::Label, "Debouncer Time (t1)", 10, 166, 66, 8},
            {1060, K::Group, "Trigger Control", 8, 177, 138, 37},
            {1066, K::Label, "Frame/Sec. ", 19, 189, 40, 8},
            {1065, K::Label, "Image Count(>=0)", 19, 202, 58, 8},
            {-1, K::Label, "fps", 131, 188, 11, 8},
            {1061, K::Group, "I/O Mode", 9, 214, 188, 23},
            {1062, K::Label, "Input", 18, 223, 17, 8},
            {1063, K::Label, "Output", 109, 223, 22, 8},
            {1064, K::Label, "Trigger Mode", 14, 241, 44, 8},
            {1000, K::Edit, "", 165, 107, 28, 12},
            {1112, K::Label, "Brightness", 8, 27, 37, 8},
            {1108, K::Edit, "", 46, 26, 25, 12, kDigitsOnly},
            {1109, K::UpDown, "", 70, 25, 10, 14},
            {1113, K::Label, "Contrast", 86, 27, 28, 8},
            {1110, K::Edit, "", 116, 26, 25, 12, kDigitsOnly},
            {1111, K::UpDown, "", 141, 25, 9, 14},
            {1114, K::Push, "WBL", 154, 25, 40, 14},
        },
    };
    // TemplateDialog keeps this reference for its whole life, so the table has to be static and
    // must not be returned as a copy.
    return page;
}

// The ids above 0, apart from 1106, are those of the Control enum in RegisterPage.cpp, and the two
// have to agree.
const DialogTemplate& readWriteTemplate()
{
    // Exit is the default button, so Enter in one of the edits presses it and hides the page. The
    // edits have no kDigitsOnly flag because they take hexadecimal text with letters and "0x",
    // which RegisterPage parses. The hidden Cancel is still created and connected, and a click on
    // it would be handled like Exit.
    static const DialogTemplate page = {
        "Read / Write",
        200,
        165,
        {
            {1, K::DefaultPush, "Exit", 76, 144, 50, 14},
            {2, K::Push, "Cancel", 134, 144, 50, 14, kHidden},
            {1001, K::Edit, "", 69, 62, 78, 14},
            {-1, K::Label, "Register", 31, 63, 32, 8},
            {1003, K::Edit, "", 69, 88, 78, 14},
            {-1, K::Label, "Value", 31, 91, 33, 8},
            {1005, K::Push, "Read", 32, 118, 50, 14},
            {1007, K::Push, "Write", 95, 118, 50, 14},
            {-1, K::Group, "Static", 23, 13, 150, 125},
            // The register dump: nothing enables it.
            {1106, K::Push, "Rd_All_Reg", 13, 144, 50, 14, kDisabled},
            {1115, K::Radio, "Sensor", 38, 31, 39, 10},
            {1116, K::Radio, "Camera", 95, 31, 41, 10},
        },
    };
    return page;
}

}  // namespace yrgige::pages
