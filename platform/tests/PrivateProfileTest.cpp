#include <platform/PrivateProfile.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include <platform/Log.h>
#include <platform/StateRoot.h>

using platform::getPrivateProfileInt;
using platform::getPrivateProfileString;
using platform::writePrivateProfileString;

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class PrivateProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = platform::stateFolder("profile-test");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = folder + "/Camera.ini";
        previousLog = platform::setLogSink([](const std::string&) {});
    }
    void TearDown() override { platform::setLogSink(std::move(previousLog)); }

    void writeFile(const std::string& text) { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }

    std::string folder;
    std::string file;
    platform::LogSink previousLog;
};

struct MissingCase {
    const char* name;
    bool fileExists;
    const char* section;
    const char* key;
};

std::ostream& operator<<(std::ostream& out, const MissingCase& c)
{
    return out << c.name;
}

class PrivateProfileMissing : public PrivateProfile, public ::testing::WithParamInterface<MissingCase> {};

struct IntCase {
    const char* name;
    const char* value;
    int expected;
};

std::ostream& operator<<(std::ostream& out, const IntCase& c)
{
    return out << c.name;
}

class PrivateProfileInts : public PrivateProfile, public ::testing::WithParamInterface<IntCase> {};

}  // namespace

TEST_P(PrivateProfileMissing, GivesTheDefault)
{
    const MissingCase& c = GetParam();
    if (c.fileExists)
        writeFile("[Exposure]\nTime=40\n");
    EXPECT_EQ(getPrivateProfileString(c.section, c.key, "fallback  ", file), "fallback");
    EXPECT_EQ(getPrivateProfileInt(c.section, c.key, -12, file), -12);
    EXPECT_EQ(std::filesystem::exists(file), c.fileExists) << "reading must not create the file";
}

INSTANTIATE_TEST_SUITE_P(PrivateProfile, PrivateProfileMissing,
                         ::testing::Values(MissingCase{"File", false, "Exposure", "Time"},
                                           MissingCase{"Section", true, "Gain", "Time"},
                                           MissingCase{"Key", true, "Exposure", "Gain"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PrivateProfileInts, ReadLikeGetPrivateProfileInt)
{
    const IntCase& c = GetParam();
    writeFile(std::string("[RECORD]\nQuality=") + c.value + "\n");
    EXPECT_EQ(getPrivateProfileInt("RECORD", "Quality", 77, file), c.expected) << "value \"" << c.value << "\"";
}

INSTANTIATE_TEST_SUITE_P(PrivateProfile, PrivateProfileInts,
                         ::testing::Values(IntCase{"Decimal", "123", 123},
                                           IntCase{"LeadingDigitsOnly", "42abc", 42},
                                           IntCase{"Negative", "-7", -7},
                                           IntCase{"Plus", "+5", 5},
                                           IntCase{"Hexadecimal", "0x1F", 31},
                                           IntCase{"HexadecimalUpper", "0XfF", 255},
                                           IntCase{"NoDigits", "abc", 0},
                                           IntCase{"Empty", "", 77},
                                           IntCase{"WrapsAt32Bits", "4294967295", -1},
                                           IntCase{"Quoted", "\"12\"", 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrivateProfile, WriteCreatesFileAndSectionAndNamesRoundTripIgnoringCase)
{
    ASSERT_TRUE(writePrivateProfileString("Camera Set", "Range Max", "4095", file));
    ASSERT_TRUE(writePrivateProfileString("Camera Set", "Black Level", "-3", file));
    EXPECT_EQ(getPrivateProfileString("camera set", "RANGE MAX", "", file), "4095");
    EXPECT_EQ(getPrivateProfileInt("CAMERA SET", "black level", 0, file), -3);
    EXPECT_EQ(fileText(file), "[Camera Set]\nRange Max=4095\nBlack Level=-3\n");

    ASSERT_TRUE(writePrivateProfileString("CAMERA SET", "range max", "1023", file));
    EXPECT_EQ(fileText(file), "[Camera Set]\nRange Max=1023\nBlack Level=-3\n")
        << "a replaced value keeps the key's spelling and its place";
}

TEST_F(PrivateProfile, WriteKeepsEveryOtherLineAsItStands)
{
    const std::string original =
        "; written by hand\r\n"
        "[TEST]\r\n"
        "TestMode = 1\r\n"
        "MaxWidth=4096 ; wide\r\n"
        "\r\n"
        "[RECORD]\r\n"
        "RecordPath=/data/rec\r\n"
        "quality=80\r\n"
        "\r\n"
        "[Encoder]\r\n"
        "CurEncoder=Encoder.dll";
    writeFile(original);

    ASSERT_TRUE(writePrivateProfileString("record", "Quality", "95", file));
    ASSERT_TRUE(writePrivateProfileString("TEST", "MaxHeight", "3000", file));
    ASSERT_TRUE(writePrivateProfileString("DeadPixelWrite", "WriteToEEPROM", "0", file));
    ASSERT_TRUE(writePrivateProfileString("Encoder", "Spare", "1", file));

    EXPECT_EQ(fileText(file),
              "; written by hand\r\n"
              "[TEST]\r\n"
              "TestMode = 1\r\n"
              "MaxWidth=4096 ; wide\r\n"
              "MaxHeight=3000\r\n"
              "\r\n"
              "[RECORD]\r\n"
              "RecordPath=/data/rec\r\n"
              "quality=95\r\n"
              "\r\n"
              "[Encoder]\r\n"
              "CurEncoder=Encoder.dll\r\n"
              "Spare=1\r\n"
              "[DeadPixelWrite]\r\n"
              "WriteToEEPROM=0\r\n");
    EXPECT_EQ(getPrivateProfileString("TEST", "MaxWidth", "", file), "4096 ; wide");
}

TEST_F(PrivateProfile, FirstOfDuplicateSectionsAndKeysWins)
{
    writeFile("[A]\nk=1\nK=2\n[a]\nk=3\n");
    EXPECT_EQ(getPrivateProfileInt("A", "k", 0, file), 1);
    ASSERT_TRUE(writePrivateProfileString("a", "K", "9", file));
    EXPECT_EQ(fileText(file), "[A]\nk=9\nK=2\n[a]\nk=3\n");
}

TEST_F(PrivateProfile, NullValueDeletesTheKeyOnly)
{
    writeFile("[Encoder]\nCurEncoder=Encoder.dll\nQuality=3\n");
    ASSERT_TRUE(writePrivateProfileString("Encoder", "curencoder", nullptr, file));
    EXPECT_EQ(fileText(file), "[Encoder]\nQuality=3\n");
    EXPECT_TRUE(writePrivateProfileString("Encoder", "Missing", nullptr, file));
    EXPECT_EQ(fileText(file), "[Encoder]\nQuality=3\n");
}

TEST_F(PrivateProfile, BufferFormCutsToTheBufferAndTerminates)
{
    writeFile("[Device]\nModel=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
    char buffer[20];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(getPrivateProfileString("Device", "Model", "", buffer, sizeof buffer, file), 19u);
    EXPECT_STREQ(buffer, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(getPrivateProfileString("Device", "Missing", "def", buffer, sizeof buffer, file), 3u);
    EXPECT_STREQ(buffer, "def");
}

TEST_F(PrivateProfile, WritesThatWouldBreakTheFileAreRefused)
{
    writeFile("[A]\nk=1\n");
    EXPECT_FALSE(writePrivateProfileString("A", "k", "1\n[B]\nx=2", file));
    EXPECT_FALSE(writePrivateProfileString("A", "k=v", "1", file));
    EXPECT_FALSE(writePrivateProfileString("A]", "k", "1", file));
    EXPECT_FALSE(writePrivateProfileString("A", "k\r", "1", file));
    EXPECT_EQ(fileText(file), "[A]\nk=1\n");
}

TEST_F(PrivateProfile, WriteIntoAMissingFolderFails)
{
    EXPECT_FALSE(writePrivateProfileString("A", "k", "1", folder + "/missing/Camera.ini"));
}

TEST_F(PrivateProfile, RelativeNamesLiveInTheWindowsFolderNotTheCurrentDirectory)
{
    ASSERT_TRUE(writePrivateProfileString("ImageProcess", "CurUsage", "Procimo.dll", "ImageProcess.ini"));
    EXPECT_EQ(fileText(platform::windowsDirectory() + "/ImageProcess.ini"), "[ImageProcess]\nCurUsage=Procimo.dll\n");
    EXPECT_EQ(getPrivateProfileString("ImageProcess", "CurUsage", "", "ImageProcess.ini"), "Procimo.dll");
    std::filesystem::remove(platform::windowsDirectory() + "/ImageProcess.ini");
}
