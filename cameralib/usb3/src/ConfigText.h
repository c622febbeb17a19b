#pragma once

// Configuration texts of new-model drivers (code 0x100): a "sel:" list of choices and the
// current one, and the choice lookups the library makes in them.

#include <string>
#include <vector>

#include <vantri/TqcamDriver.h>

namespace vantri {

// At most this many choices are taken from a list.
inline constexpr size_t kMaximumChoices = 32;

// The choices of a request's list: behind "sel:", separated by '|', ended by ';' or the end
// of the first 255 characters; blanks and tabs around a choice are not part of it and empty
// pieces give no choice.
std::vector<std::string> configChoices(const HalixConfigText& request);
// The index of the choice equal to the request's value: 1 with the index, -1 without
// choices, 0 (logged) when none equals it.
int SdkGetConfigSel(const HalixConfigText& request, int* index);
// Copies choice `index` into the request's value: 1, -4 below 0, -1 without choices, -5
// beyond the last.
int SdkSetConfigSel(HalixConfigText& request, int index);
// Reads the configuration text of `name` into a fresh request: GetParam's result.
int getConfigText(TqcamDevice* device, const char* name, HalixConfigText& request);
// Reads the text, selects choice `index` and sends it: the first result other than 1, or
// SetParam's.
int SetConfigTextSel(TqcamDevice* device, const char* name, int index);
// The index of the current choice of `name`: GetParam's result when it fails, else
// SdkGetConfigSel's.
int currentConfigIndex(TqcamDevice* device, const char* name, int* index);

}  // namespace vantri
