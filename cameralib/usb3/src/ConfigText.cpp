/*
 * Translates between the text value of a driver's configuration entry and its index in the "sel:"
 * list that comes with it. The request is read from the driver, its list is parsed afresh for each
 * lookup, and a selection is written back in the same request. Results other than 1 pass up
 * unchanged, so callers see driver and lookup failures through one return value.
 */
#include "ConfigText.h"

#include <algorithm>
#include <cstring>

#include "DebugLog.h"

namespace vantri {

namespace {

constexpr size_t kWindow = 255;
constexpr const char* kMarker = "sel:";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string textOf(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

template <size_t N>
void setText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

// For "sel: Low | High ;x" the result is "Low" and "High". Empty pieces take no index, so in
// "sel:A||B" B has index 1.
std::vector<std::string> configChoices(const HalixConfigText& request)
{
    const std::string window = textOf(request.choices, std::min(sizeof request.choices, kWindow));
    std::vector<std::string> choices;
    const size_t marker = window.find(kMarker);
    if (marker == std::string::npos)
        return choices;
    std::string piece;
    // Leading blanks are already dropped while a piece grows, so this mainly cuts trailing ones.
    auto finishPiece = [&] {
        const size_t first = piece.find_first_not_of(" \t");
        if (first != std::string::npos) {
            const size_t last = piece.find_last_not_of(" \t");
            choices.push_back(piece.substr(first, last - first + 1));
        }
        piece.clear();
    };
    for (size_t i = marker + std::strlen(kMarker); i < window.size() && choices.size() < kMaximumChoices; ++i) {
        const char c = window[i];
        if (c == ';')
            break;
        if (c == '|')
            finishPiece();
        else if (!(piece.empty() && isBlank(c)))
            piece += c;
    }
    // The last piece has no '|' behind it and is added here. When the limit ended the loop, piece
    // is already empty.
    if (choices.size() < kMaximumChoices)
        finishPiece();
    return choices;
}

int SdkGetConfigSel(const HalixConfigText& request, int* index)
{
    const std::vector<std::string> choices = configChoices(request);
    if (choices.empty())
        return -1;
    const std::string value = textOf(request.value, sizeof request.value);
    // The match is exact and the value is not trimmed. With duplicate choices the first index is
    // given, and *index stays unset on failure.
    const auto found = std::find(choices.begin(), choices.end(), value);
    if (found == choices.end()) {
        TQ_LOG(kLogApi, kLogError, "SdkGetConfigSel failed, Config name:%s, value:%s\r\n",
               textOf(request.name, sizeof request.name).c_str(), value.c_str());
        return 0;
    }
    *index = static_cast<int>(found - choices.begin());
    return 1;
}

int SdkSetConfigSel(HalixConfigText& request, int index)
{
    // Must come before the cast to size_t below, which would turn a negative index into a huge
    // one.
    if (index < 0)
        return -4;
    const std::vector<std::string> choices = configChoices(request);
    if (choices.empty())
        return -1;
    if (static_cast<size_t>(index) >= choices.size())
        return -5;
    setText(request.value, choices[static_cast<size_t>(index)]);
    return 1;
}

int getConfigText(TqcamDevice* device, const char* name, HalixConfigText& request)
{
    // Clears what an earlier use left in the request, so the driver sees just the name.
    std::memset(&request, 0, sizeof request);
    setText(request.name, name);
    return device->ops->getParam(device, tqcam::kConfigText, &request, nullptr);
}

int SetConfigTextSel(TqcamDevice* device, const char* name, int index)
{
    HalixConfigText request;
    int result = getConfigText(device, name, request);
    if (result != 1)
        return result;
    result = SdkSetConfigSel(request, index);
    if (result != 1)
        return result;
    // Sends back the request the driver filled, with only its value replaced.
    return device->ops->setParam(device, tqcam::kConfigText, &request, nullptr);
}

int currentConfigIndex(TqcamDevice* device, const char* name, int* index)
{
    HalixConfigText request;
    const int result = getConfigText(device, name, request);
    return result == 1 ? SdkGetConfigSel(request, index) : result;
}

}  // namespace vantri
