// The parameter file of each camera: defaults without a file, writing and reading back,
// and a file written by hand normalised on its first use.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <platform/PrivateProfile.h>
#include <platform/StateRoot.h>

#include "GigeTestBench.h"

using namespace gigetest;
namespace fs = std::filesystem;

namespace {

// The tests share this folder on disk, and each deletes it before anything else: three of them use
// the same file name, KQ716DK0.ini, so values left by one could pass for the values another is
// checking.
fs::path parameterFolder()
{
    return fs::path(platform::stateRoot()) / "gige-parameters";
}

// Repeats the naming rule the library is expected to follow: KQ replaces the first two characters
// of the model, and the device index follows the rest, so JX716DK at index 0 gives KQ716DK0.ini.
std::string iniPath(const std::string& model, int index)
{
    return (parameterFolder() / ("KQ" + model.substr(2) + std::to_string(index) + ".ini")).string();
}

// Creating a folder that already exists does nothing, so a file placed there beforehand is kept
// and gets read. The path passed on belongs to a temporary and stays valid only until the call
// returns.
bool openWithFolder(int index = 0)
{
    fs::create_directories(parameterFolder());
    return openAndInitialise(index, parameterFolder().c_str());
}

// Reads the file itself rather than the library's state. The marker default makes an absent key
// visible in a failed comparison.
std::string value(const std::string& file, const char* section, const char* key)
{
    return platform::getPrivateProfileString(section, key, "(missing)", file);
}

}  // namespace

// Types 4, 5, 7 and 8 hold no gain range before the first file is read; their default gains
// still apply.
TEST(ParameterFile, WithoutAFileTheDefaultsApply)
{
    fs::remove_all(parameterFolder());
    Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{slowCamera("JX472DK")});
    ASSERT_TRUE(openWithFolder());
    // No getter's status is checked in this test, so each variable starts from a value other than
    // the expected one; a getter that wrote nothing would then fail.
    int on = -1;
    YR_GetImageMirror(&on, 0);
    EXPECT_EQ(on, 3);
    int x = -1, y = -1, width = 0, height = 0;
    YR_GetROI(&x, &y, &width, &height, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(width, 2592);
    EXPECT_EQ(height, 1944);
    YR_GetImageColorStat(&on, 0);
    EXPECT_EQ(on, 1);
    YR_GetImageGammaStat(&on, 0);
    EXPECT_EQ(on, 0);
    YR_GainValue gains{};
    YR_GetGainValue(&gains, 0);
    EXPECT_EQ(gains.global, 8);
    EXPECT_EQ(gains.r, 8);
    YR_SnapInfo snap{};
    YR_GetSnapInfo(&snap, 0);
    EXPECT_EQ(snap.mode, 1);
    EXPECT_EQ(snap.trigger, 0);
    EXPECT_EQ(snap.debounceTime, 20);
    EXPECT_EQ(snap.exposureTime, 80000);
    EXPECT_EQ(snap.triggerFrequency, 14);
    EXPECT_EQ(snap.imageCount, 1);
    float factor = 1.0F;
    YR_GetBrightnessFactor(&factor, 0);
    EXPECT_EQ(factor, 0.0F);
}

TEST(ParameterFile, SavedValuesComeBackAndPythonReadsTheFile)
{
    fs::remove_all(parameterFolder());
    Bench bench("JX716DK");
    ASSERT_TRUE(openWithFolder());
    ASSERT_EQ(YR_SetImageMirror(1, 0), YR_SUCCESS);
    ASSERT_EQ(YR_SetROI(48, 40, 640, 400, 0), YR_SUCCESS);
    YR_SetImageGammaStat(1, 0);
    YR_SetImageColorStat(0, 0);
    // Only index 1 is non-zero, so a level saved or read back in the wrong place shows up as a
    // wrong value there.
    const int32_t levels[5] = {0, -5, 0, 0, 0};
    ASSERT_EQ(YR_SetBlackLevelValue(levels, 0), YR_SUCCESS);
    // Red 140 and blue 90 differ from each other and from the greens' 120, so exchanged channels
    // would be noticed.
    const YR_GainValue gains{3, 120, 120, 140, 90};
    ASSERT_EQ(YR_SetGainValue(&gains, 0), YR_SUCCESS);
    YR_SetSnapDebounceTime(35, 0);
    YR_SetSnapExpTime(40000, 0);
    YR_SetBrightnessFactor(0.25F, 0);
    YR_SetContrastFactor(-0.5F, 0);
    ASSERT_EQ(YR_SaveParaToIniFile(0), YR_SUCCESS);

    const std::string file = iniPath("JX716DK", 0);
    ASSERT_TRUE(fs::exists(file)) << file;
    std::ostringstream script;
    // Keys keep their case here and must match exactly. Python's parser also rejects a repeated
    // section or key; the script then prints nothing on its standard output and the read below
    // gets a null.
    script << "import configparser,sys\n"
              "c=configparser.ConfigParser(interpolation=None)\n"
              "c.optionxform=str\n"
              "c.read(sys.argv[1])\n"
              "print(c['Mirror Info']['Mirror'],c['Resolution Info']['Width'],c['Gain Info']['R Gain'],"
              "c['Snap Control Info']['Exposure Time'],c['Brightness Info']['Brightness Factor'])\n";
    const std::string scriptPath = (parameterFolder() / "read.py").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before python3 opens it.
    std::ofstream(scriptPath) << script.str();
    FILE* python = popen(("python3 " + scriptPath + " " + file).c_str(), "r");
    ASSERT_NE(python, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, python), nullptr);
    pclose(python);
    // Mirror mode 1 is stored as V Mirror. The brightness factor is stored on another scale: 40
    // here for 0.25, and 48 for 0.5 in a later test, both fit n / 32 - 1. fgets keeps the newline,
    // hence the one expected at the end.
    EXPECT_STREQ(line, "V Mirror 640 140 40000 40\n");

    // A fresh start of the same camera reads them back.
    YR_CloseDevice(0);
    // Mirror 0 and brightness 0 differ from the saved 1 and 0.25, so if these calls take hold, the
    // checks below can pass only by reading the file again.
    YR_SetImageMirror(0, 0);
    YR_SetBrightnessFactor(0.0F, 0);
    ASSERT_TRUE(openWithFolder());
    int on = -1;
    YR_GetImageMirror(&on, 0);
    EXPECT_EQ(on, 1);
    int x = 0, y = 0, width = 0, height = 0;
    YR_GetROI(&x, &y, &width, &height, 0);
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({48, 40, 640, 400}));
    YR_GetImageGammaStat(&on, 0);
    EXPECT_EQ(on, 1);
    YR_GetImageColorStat(&on, 0);
    EXPECT_EQ(on, 0);
    int32_t back[5] = {};
    YR_GetBlackLevelValue(back, 0);
    EXPECT_EQ(back[1], -5);
    YR_GainValue gainsBack{};
    YR_GetGainValue(&gainsBack, 0);
    EXPECT_EQ(gainsBack.r, 140);
    EXPECT_EQ(gainsBack.b, 90);
    YR_SnapInfo snap{};
    YR_GetSnapInfo(&snap, 0);
    EXPECT_EQ(snap.debounceTime, 35);
    EXPECT_EQ(snap.exposureTime, 40000);
    float factor = 0;
    YR_GetBrightnessFactor(&factor, 0);
    EXPECT_EQ(factor, 0.25F);
    YR_GetContrastFactor(&factor, 0);
    EXPECT_EQ(factor, -0.5F);
}

TEST(ParameterFile, HandWrittenValuesOutOfRangeAreLimitedAndWrittenBack)
{
    fs::remove_all(parameterFolder());
    // An output stream does not create folders, so this must come before the file is written, and
    // the file must be there before the device opens.
    fs::create_directories(parameterFolder());
    const std::string file = iniPath("JX716DK", 0);
    std::ofstream(file) << "[Gain Info]\nRange Max=630\nRange Min=1\nGlobal Gain=700\nG1 Gain=100\nG2 Gain=100\n"
                           "R Gain=100\nB Gain=100\n[Snap Control Info]\nExposure Time=5000000\nTrig Freq.=500\n"
                           "[Black Level Info]\nRange Max=50\nRange Min=-50\nG1 Value=99\n"
                           "[Brightness Info]\nBrightness Factor=200\n";
    Bench bench("JX716DK");
    ASSERT_TRUE(openWithFolder());
    // No save is called in this test, so the limited values found in the file were written by the
    // opening itself: 700 becomes 630, the Range Max given above.
    EXPECT_EQ(value(file, "Gain Info", "Global Gain"), "630");
    EXPECT_EQ(value(file, "Snap Control Info", "Exposure Time"), "2000000");
    EXPECT_EQ(value(file, "Snap Control Info", "Trig Freq."), "100");
    EXPECT_EQ(value(file, "Black Level Info", "G1 Value"), "50");
    YR_GainValue gains{};
    YR_GetGainValue(&gains, 0);
    EXPECT_EQ(gains.global, 630);
    float factor = 1.0F;
    YR_GetBrightnessFactor(&factor, 0);
    EXPECT_EQ(factor, 0.0F) << "a factor outside (-1, 1] is 0";

    // One gain of 0 gives the type's defaults to all five.
    std::ofstream(file) << "[Gain Info]\nGlobal Gain=3\nG1 Gain=200\nG2 Gain=0\nR Gain=300\nB Gain=150\n";
    // The stream above emptied the file before writing, so the earlier range lines are gone. The
    // new gains count only once the device is opened again.
    YR_CloseDevice(0);
    ASSERT_TRUE(openWithFolder());
    YR_GetGainValue(&gains, 0);
    // The zero is not replaced alone: 3, 200, 300 and 150 all lie within 1 to 630, yet they give
    // way to the defaults too.
    EXPECT_EQ(std::vector<int>({gains.global, gains.g1, gains.g2, gains.r, gains.b}),
              std::vector<int>({1, 100, 100, 100, 100}));
}

// Read again from another folder, a file's values apply, limited and written back; the
// folder is the one the next save writes to.
TEST(ParameterFile, ReadAgainFromAnotherFolderItAppliesAndTheNextSaveGoesThere)
{
    fs::remove_all(parameterFolder());
    Bench bench("JX716DK");
    ASSERT_TRUE(openWithFolder());
    const fs::path other = parameterFolder() / "other";
    fs::create_directories(other);
    const std::string file = (other / "KQ716DK0.ini").string();
    std::ofstream(file) << "[Mirror Info]\nMirror=H Mirror\n[Snap Control Info]\nDebouncer Time=45\n"
                           "Exposure Time=5000000\n[Brightness Info]\nBrightness Factor=48\n";

    // The device stays open, so this call alone has to bring in the new values. The keys checked
    // below differ from their defaults, for instance debounce 45 against 20.
    EXPECT_EQ(YR_IniCamFromIniFile(0, other.c_str()), YR_SUCCESS);

    int mirror = -1;
    YR_GetImageMirror(&mirror, 0);
    EXPECT_EQ(mirror, 2);
    int debounce = -1;
    YR_GetSnapDebounceTime(&debounce, 0);
    EXPECT_EQ(debounce, 45);
    int microseconds = -1;
    YR_GetSnapExpTime(&microseconds, 0);
    EXPECT_EQ(microseconds, 2000000);
    EXPECT_EQ(value(file, "Snap Control Info", "Exposure Time"), "2000000");
    float factor = 0;
    YR_GetBrightnessFactor(&factor, 0);
    EXPECT_EQ(factor, 0.5F);

    // 55 is neither the default 20 nor the 45 in the file, so finding it on disk proves that the
    // save wrote it.
    YR_SetSnapDebounceTime(55, 0);
    ASSERT_EQ(YR_SaveParaToIniFile(0), YR_SUCCESS);
    EXPECT_EQ(value(file, "Snap Control Info", "Debouncer Time"), "55");
    // This also holds when the first folder has no such file or key, since the marker is not 55
    // either.
    EXPECT_NE(value(iniPath("JX716DK", 0), "Snap Control Info", "Debouncer Time"), "55");

    // Without a file the defaults apply; an index beyond the devices is refused.
    const fs::path empty = parameterFolder() / "empty";
    fs::create_directories(empty);
    EXPECT_EQ(YR_IniCamFromIniFile(0, empty.c_str()), YR_SUCCESS);
    YR_GetSnapDebounceTime(&debounce, 0);
    // The 55 set earlier must not survive: a folder without a file resets the value instead of
    // leaving it alone.
    EXPECT_EQ(debounce, 20);
    // Valid indexes end at YR_MAX_DEVICES - 1. The folder is a good one, so only the index can
    // cause the refusal.
    EXPECT_EQ(YR_IniCamFromIniFile(YR_MAX_DEVICES, other.c_str()), YR_ERR_PARAM);
}

TEST(ParameterFile, AModelNameFromTheCameraStaysInsideTheFolder)
{
    fs::remove_all(parameterFolder());
    // Index 4 exists only with five cameras present.
    const std::vector<outside::gige::SimulatedCamera::Settings> five(5, stillCamera("JX716DW"));
    {
        // The inner block destroys this bench before the second one is built, while the library's
        // record for index 4 carries over.
        Bench bench(five);
        ASSERT_TRUE(openWithFolder(4));
    }
    // Index 4 keeps its camera type, so a camera that reports no known model still opens.
    outside::gige::SimulatedCamera::Settings settings = stillCamera("JX716DW");
    settings.reportedModel = "JX7/../../escape";
    std::vector<outside::gige::SimulatedCamera::Settings> cameras = five;
    cameras[4] = settings;
    Bench bench(cameras);
    ASSERT_TRUE(openWithFolder(4));
    ASSERT_EQ(YR_SaveParaToIniFile(4), YR_SUCCESS);
    // After the first two characters, each of the seven characters in /../../ becomes an
    // underscore, so the name holds no separator and the index 4 follows as usual.
    EXPECT_TRUE(fs::exists(parameterFolder() / "KQ7_______escape4.ini"));
    EXPECT_FALSE(fs::exists(parameterFolder().parent_path().parent_path() / "escape4.ini"));
}
