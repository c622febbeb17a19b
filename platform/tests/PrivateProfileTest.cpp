/*
 * Checks reading and writing of INI-style files through the platform's profile functions, by both
 * the values returned and the exact bytes left on disk. The fixture gives a test an emptied folder
 * and a file path in it, and silences the log until the test ends. Tests write raw text there or
 * let a first write create the file, then call the functions and read the file back whole. The
 * tables for missing entries, integers and UTF-16 derive from the same fixture, so their cases
 * also start from a clean folder.
 */
#include <platform/PrivateProfile.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include <platform/Log.h>
#include <platform/StateRoot.h>

#include "TestSupport.h"

using platform::getPrivateProfileInt;
using platform::getPrivateProfileString;
using platform::writePrivateProfileString;

namespace {

class PrivateProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = platform::stateFolder("profile-test");
        // The folder has the same name for each test, so leftovers must go first; otherwise the
        // missing-file case would find an earlier Camera.ini.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = folder + "/Camera.ini";
        // The sink this returns is the one being replaced; TearDown needs it to put logging back.
        previousLog = platform::setLogSink([](const std::string&) {});
    }
    void TearDown() override { platform::setLogSink(std::move(previousLog)); }

    // Binary mode keeps "\r\n" as given. The temporary stream closes at the end of the statement,
    // so the text is in the file before the next call reads it.
    void writeFile(const std::string& text) { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }

    std::string folder;
    std::string file;
    platform::LogSink previousLog;
};

// A lookup that must find nothing. With fileExists set, the file holds only Time=40 in [Exposure],
// so the section or the key fails to match.
struct MissingCase {
    const char* name;
    bool fileExists;
    const char* section;
    const char* key;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the struct
// as raw bytes.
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
    // The string default loses its trailing blanks on the way back, while the integer default
    // comes back unchanged, even when negative.
    EXPECT_EQ(getPrivateProfileString(c.section, c.key, "fallback  ", file), "fallback");
    EXPECT_EQ(getPrivateProfileInt(c.section, c.key, -12, file), -12);
    EXPECT_EQ(std::filesystem::exists(file), c.fileExists) << "reading must not create the file";
}

// The rows miss at three levels: no file, no [Gain] section, no Gain key in [Exposure]. The lambda
// makes the row's name part of the test name, so names must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(PrivateProfile, PrivateProfileMissing,
                         ::testing::Values(MissingCase{"File", false, "Exposure", "Time"},
                                           MissingCase{"Section", true, "Gain", "Time"},
                                           MissingCase{"Key", true, "Exposure", "Gain"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PrivateProfileInts, ReadLikeGetPrivateProfileInt)
{
    const IntCase& c = GetParam();
    writeFile(std::string("[RECORD]\nQuality=") + c.value + "\n");
    // The default 77 is expected by the Empty row alone, so a default returned by mistake shows in
    // the other rows.
    EXPECT_EQ(getPrivateProfileInt("RECORD", "Quality", 77, file), c.expected) << "value \"" << c.value << "\"";
}

// Reading stops at the first character that does not belong to the number: "42abc" gives 42 and
// "abc" gives 0, whereas an empty value gives the default. 4294967295 is 2^32 - 1, which as a
// signed 32-bit number is -1.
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
    // The first write has to make both the file and the section; the second finds the section and
    // adds its key below the first.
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
    // Each oddity here must survive the writes: CRLF line ends, a comment, blanks around "=",
    // blank lines, a lower-case key and a last line without a line end.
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
    // A new key goes below the last non-blank line of its section, so MaxHeight lands before the
    // blank line that precedes [RECORD].
    ASSERT_TRUE(writePrivateProfileString("TEST", "MaxHeight", "3000", file));
    // A new section goes to the end of the file. The last line there is unfinished, so it needs a
    // line end first, or the header would run on from "Encoder.dll".
    ASSERT_TRUE(writePrivateProfileString("DeadPixelWrite", "WriteToEEPROM", "0", file));
    // [Encoder] is no longer the last section, so Spare has to be inserted ahead of
    // [DeadPixelWrite].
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
    // A semicolon after a value starts no comment; it is read as part of the value.
    EXPECT_EQ(getPrivateProfileString("TEST", "MaxWidth", "", file), "4096 ; wide");
}

TEST_F(PrivateProfile, FirstOfDuplicateSectionsAndKeysWins)
{
    writeFile("[A]\nk=1\nK=2\n[a]\nk=3\n");
    EXPECT_EQ(getPrivateProfileInt("A", "k", 0, file), 1);
    // The write must pick the same entry as the read. The first k changes, although [a] and K=2
    // match the spelling passed here exactly.
    ASSERT_TRUE(writePrivateProfileString("a", "K", "9", file));
    EXPECT_EQ(fileText(file), "[A]\nk=9\nK=2\n[a]\nk=3\n");
}

TEST_F(PrivateProfile, NullValueDeletesTheKeyOnly)
{
    writeFile("[Encoder]\nCurEncoder=Encoder.dll\nQuality=3\n");
    ASSERT_TRUE(writePrivateProfileString("Encoder", "curencoder", nullptr, file));
    EXPECT_EQ(fileText(file), "[Encoder]\nQuality=3\n");
    // Deleting a key that is not there counts as success and leaves the file alone.
    EXPECT_TRUE(writePrivateProfileString("Encoder", "Missing", nullptr, file));
    EXPECT_EQ(fileText(file), "[Encoder]\nQuality=3\n");
}

TEST_F(PrivateProfile, BufferFormCutsToTheBufferAndTerminates)
{
    writeFile("[Device]\nModel=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
    char buffer[20];
    // The fill ensures that a zero found after the text was put there by the call.
    std::memset(buffer, 'x', sizeof buffer);
    // Of the 26 letters, 19 fit (A to S), and the twentieth byte takes the terminator, which the
    // result does not count.
    EXPECT_EQ(getPrivateProfileString("Device", "Model", "", buffer, sizeof buffer, file), 19u);
    EXPECT_STREQ(buffer, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(getPrivateProfileString("Device", "Missing", "def", buffer, sizeof buffer, file), 3u);
    EXPECT_STREQ(buffer, "def");
}

TEST_F(PrivateProfile, WritesThatWouldBreakTheFileAreRefused)
{
    writeFile("[A]\nk=1\n");
    // The line feed would end the k line, and the rest would read as a new section [B] with x=2.
    EXPECT_FALSE(writePrivateProfileString("A", "k", "1\n[B]\nx=2", file));
    // The line would become "k=v=1", where the key can no longer be told from the value.
    EXPECT_FALSE(writePrivateProfileString("A", "k=v", "1", file));
    EXPECT_FALSE(writePrivateProfileString("A]", "k", "1", file));
    EXPECT_FALSE(writePrivateProfileString("A", "k\r", "1", file));
    EXPECT_FALSE(writePrivateProfileString("A", "[B]", "1", file)) << "the key line would read as a section";
    // A blank before the bracket does not make it acceptable.
    EXPECT_FALSE(writePrivateProfileString("A", " [B", "1", file));
    EXPECT_EQ(fileText(file), "[A]\nk=1\n");
    EXPECT_TRUE(writePrivateProfileString("A", "x[1]", "2", file)) << "\"[\" inside a key is harmless";
    EXPECT_EQ(getPrivateProfileInt("A", "x[1]", 0, file), 2);
}

TEST_F(PrivateProfile, WritersInTwoProcessesLoseNoUpdate)
{
    constexpr int kKeys = 100;
    // The result serves as the child's exit status: 0 when all writes succeed, 1 at the first
    // failure. The prefixes keep the two sets of keys apart, so neither writer overwrites the
    // other's keys on purpose.
    auto writeKeys = [this](const std::string& prefix) {
        for (int i = 0; i < kKeys; ++i)
            if (!writePrivateProfileString("Shared", prefix + std::to_string(i), std::to_string(i).c_str(), file))
                return 1;
        return 0;
    };
    const pid_t child = fork();
    if (child == 0)
        _exit(writeKeys("child"));
    // An ASSERT would return here on failure, before waitpid has collected the child.
    EXPECT_EQ(writeKeys("parent"), 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Counts the keys whose value is not their index. The default -1 equals no index, so an absent
    // key counts too.
    int missing = 0;
    for (const std::string prefix : {"child", "parent"})
        for (int i = 0; i < kKeys; ++i)
            missing += getPrivateProfileInt("Shared", prefix + std::to_string(i), -1, file) != i;
    EXPECT_EQ(missing, 0) << "updates were lost between the two writers";
}

namespace {

struct Utf16Case {
    const char* name;
    bool littleEndian;
};

std::ostream& operator<<(std::ostream& out, const Utf16Case& c)
{
    return out << c.name;
}

class PrivateProfileUtf16 : public PrivateProfile, public ::testing::WithParamInterface<Utf16Case> {
protected:
    // The text as UTF-16 with its byte-order mark (ASCII and "\xC2\xB5", U+00B5, only).
    std::string utf16(const std::string& text) const
    {
        std::string bytes = GetParam().littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (size_t i = 0; i < text.size(); ++i) {
            char unit = text[i];
            // U+00B5 takes two bytes in UTF-8 but one UTF-16 unit, so the second byte is skipped.
            // It becomes B5 00 in little-endian order and 00 B5 in big-endian.
            if (text.compare(i, 2, "\xC2\xB5") == 0) {
                unit = '\xB5';
                ++i;
            }
            // The braces build a string of exactly two characters, which keeps the zero byte that
            // a C string would end at.
            bytes += GetParam().littleEndian ? std::string{unit, '\0'} : std::string{'\0', unit};
        }
        return bytes;
    }
};

}  // namespace

TEST_P(PrivateProfileUtf16, FileIsReadAndWrittenInUtf16)
{
    writeFile(utf16("[Camera]\r\nGain=3\r\nUnit=\xC2\xB5m\r\n"));
    EXPECT_EQ(getPrivateProfileInt("camera", "GAIN", 0, file), 3);
    EXPECT_EQ(getPrivateProfileString("Camera", "Unit", "", file), "\xC2\xB5m");

    ASSERT_TRUE(writePrivateProfileString("Camera", "Exposure", "40", file));
    ASSERT_TRUE(writePrivateProfileString("Camera", "Gain", "\xC2\xB5", file));
    EXPECT_EQ(fileText(file), utf16("[Camera]\r\nGain=\xC2\xB5\r\nUnit=\xC2\xB5m\r\nExposure=40\r\n"))
        << "no 8-bit line may be appended to a UTF-16 file";
}

TEST_P(PrivateProfileUtf16, MalformedFileAndTextWithoutUtf16FormAreRefused)
{
    // The extra byte leaves half a unit at the end, so the write must fail instead of dropping or
    // padding it.
    const std::string oddLength = utf16("[Camera]\r\nGain=3\r\n") + "\x41";
    writeFile(oddLength);
    EXPECT_FALSE(writePrivateProfileString("Camera", "Gain", "4", file));
    EXPECT_EQ(fileText(file), oddLength);

    const std::string good = utf16("[Camera]\r\nGain=3\r\n");
    writeFile(good);
    // The file is well formed this time, so the refusal comes from the value alone.
    EXPECT_FALSE(writePrivateProfileString("Camera", "Gain", "\xFF", file)) << "not UTF-8";
    EXPECT_EQ(fileText(file), good);
}

INSTANTIATE_TEST_SUITE_P(PrivateProfile, PrivateProfileUtf16,
                         ::testing::Values(Utf16Case{"LittleEndian", true}, Utf16Case{"BigEndian", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrivateProfile, WriteIntoAMissingFolderFails)
{
    // A write may create the file, but not the folders on its path.
    EXPECT_FALSE(writePrivateProfileString("A", "k", "1", folder + "/missing/Camera.ini"));
}

TEST_F(PrivateProfile, RelativeNamesLiveInTheWindowsFolderNotTheCurrentDirectory)
{
    ASSERT_TRUE(writePrivateProfileString("ImageProcess", "CurUsage", "Procimo.dll", "ImageProcess.ini"));
    EXPECT_EQ(fileText(platform::windowsDirectory() + "/ImageProcess.ini"), "[ImageProcess]\nCurUsage=Procimo.dll\n");
    EXPECT_EQ(getPrivateProfileString("ImageProcess", "CurUsage", "", "ImageProcess.ini"), "Procimo.dll");
    // This file lies outside the fixture's folder, so SetUp would not clear it for a later run.
    std::filesystem::remove(platform::windowsDirectory() + "/ImageProcess.ini");
}
