// A client of the library without Qt: it includes the public header, links the library and
// calls the three show functions; and the library's export table as a loader sees it.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <platform/Log.h>
#include <yrgige/YRGigE_WP.h>

namespace {

TEST(Client, ShowFunctionsWithoutAQApplicationAnswerAnErrorAndTheProcessLives)
{
    std::mutex mutex;
    std::vector<std::string> lines;
    // The sink holds references to the two locals above, so the previous sink has to be back
    // before they go out of scope. That is why the three calls are checked with EXPECT: an ASSERT
    // that failed there would return with this sink still installed.
    const platform::LogSink previous = platform::setLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    EXPECT_EQ(YR_ShowControlPage(0), YR_ERR_FAILED);
    EXPECT_EQ(YR_ShowSnapshotPage(0), YR_ERR_FAILED);
    EXPECT_EQ(YR_ShowRWPage(0), YR_ERR_FAILED);
    platform::setLogSink(previous);
    // One line for each refused call; a call that logged nothing or twice would change the count.
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines)
        EXPECT_NE(line.find("need a QApplication"), std::string::npos) << line;
}

// The 97 functions of the library's interface.
const char* const kExports[] = {
    "YR_EnumerateDevice", "YR_OpenDevice", "YR_GetCameraType", "YR_DevCapInit", "YR_DevCapRelease",
    "YR_CloseDevice", "YR_SetPacketSize", "YR_SetCallBack", "YR_StartCapture", "YR_StopCapture",
    "YR_SuspendCapture", "YR_GetFrameBuffer", "YR_GetRawData", "YR_GetRGBData", "YR_GetFrameRate",
    "YR_GetTestInfo", "YR_GetTriggerCount", "YR_GetResolution", "YR_SetResolution", "YR_SetROI", "YR_GetROI",
    "YR_GetMaxResolution", "YR_SetResolutionMode", "YR_GetParamInfo", "YR_GetImageChannel", "YR_SetImageMirror",
    "YR_GetImageMirror", "YR_SetImageColorStat", "YR_GetImageColorStat", "YR_SetImageGammaStat",
    "YR_GetImageGammaStat", "YR_SetBrightnessFactor", "YR_GetBrightnessFactor", "YR_SetContrastFactor",
    "YR_GetContrastFactor", "YR_SetImageDataType", "YR_AKeyWhiteBalance", "YR_SnapSWTrigger", "YR_SetSnapIOMode",
    "YR_GetSnapIOMode", "YR_SetGPIOMode", "YR_SetGPIOValue", "YR_GetMaxFrameRate", "YR_SetGrrMode_ExpFlash",
    "YR_GetUserDefNum", "YR_SetUserDefNum", "YR_GetFatorySeriesNum", "YR_SaveImg", "YR_GetErrorString",
    "YR_GetBlackLevelInfo", "YR_SetBlackLevelInfo", "YR_SetBlackLevelEnable", "YR_GetBlackLevelEnable",
    "YR_SetBlackLevelAuto", "YR_GetBlackLevelAuto", "YR_SetBlackLevelRange", "YR_GetBlackLevelRange",
    "YR_SetBlackLevelValue", "YR_GetBlackLevelValue", "YR_GetGainInfo", "YR_SetGainInfo", "YR_SetGainEnable",
    "YR_GetGainEnable", "YR_SetGainAuto", "YR_GetGainAuto", "YR_SetGainRange", "YR_GetGainRange",
    "YR_SetGainValue", "YR_GetGainValue", "YR_GetExposureInfo", "YR_SetExposureInfo", "YR_SetExposureEnable",
    "YR_GetExposureEnable", "YR_SetExposureAuto", "YR_GetExposureAuto", "YR_SetExposureRange",
    "YR_GetExposureRange", "YR_SetExposureValue", "YR_GetExposureValue", "YR_GetSnapInfo", "YR_SetSnapInfo",
    "YR_SetSnapDebounceTime", "YR_GetSnapDebounceTime", "YR_SetSnapExpTime", "YR_GetSnapExpTime",
    "YR_GetSnapExpTimeRange", "YR_GetTrigFreqRange", "YR_GetTrigImgCountRange", "YR_SetPreviewSnapMode",
    "YR_GetPreviewSnapMode", "YR_SetSnapTrigFreqImgCount", "YR_GetSnapTrigFreqImgCount", "YR_SaveParaToIniFile",
    "YR_IniCamFromIniFile", "YR_ShowControlPage", "YR_ShowRWPage", "YR_ShowSnapshotPage",
};

// The functions the library's dynamic symbol table defines, with their symbol types.
std::set<std::string> exportedFunctions(std::set<std::string>& types)
{
    // --defined-only leaves out the symbols the library merely imports. The single quotes keep a
    // path with spaces in one piece for the shell, and pclose runs on every way out once the pipe
    // is open.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("nm -D --defined-only '" YRGIGE_LIBRARY_PATH "'", "r"), pclose);
    std::set<std::string> names;
    // The empty set then fails the comparison in the caller, so a pipe that did not open cannot
    // pass for a good library.
    if (!pipe)
        return names;
    std::string text;
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        text.append(buffer, read);
    std::istringstream lines(text);
    std::string address, type, name;
    // A defined symbol prints as three words, for example "0000000000012340 T YR_OpenDevice". An
    // undefined one has no address and would shift the words of all lines after it.
    while (lines >> address >> type >> name)
        if (name.compare(0, 3, "YR_") == 0) {
            names.insert(name);
            // Types are gathered for the YR_ names alone; other symbols the library exports do not
            // count here.
            types.insert(type);
        }
    return names;
}

TEST(Exports, TheLibraryExportsAllNinetySevenFunctions)
{
    ASSERT_EQ(std::size(kExports), 97u);
    std::set<std::string> types;
    const std::set<std::string> exported = exportedFunctions(types);
    // Compared as whole sets, so a missing function fails as well as a YR_ name that the list
    // lacks.
    EXPECT_EQ(exported, std::set<std::string>(std::begin(kExports), std::end(kExports)));
    // nm prints T for a global symbol in the code section. A weak function (W) or a data symbol
    // (D) among the names would add a second type and fail.
    EXPECT_EQ(types, std::set<std::string>{"T"});
}

}  // namespace
