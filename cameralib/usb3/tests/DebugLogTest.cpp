// The debug log as a program sees it: "tqdbg.ini" beside the program or the library
// switches it, "tqdbg.log" or the debugger output receives it.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "Usb3Library.h"
#include "ToolOutput.h"

namespace fs = std::filesystem;
using vantri::testing::freshFolder;
using vantri::testing::toolOutput;

namespace {

// A program folder with the probe and a library folder with the library.
struct Installation {
    // The program folder gets a copy of the probe and the library folder a link to the library.
    // The two stay apart so that each test can tell which folder's "tqdbg.ini" counted and where
    // "tqdbg.log" appeared. Both steps throw if the target already exists, so the folders must be
    // empty.
    explicit Installation(const std::string& name)
        : program(freshFolder(name + "/program")), library(freshFolder(name + "/library"))
    {
        fs::copy_file(VANTRI_LOG_PROBE, program + "/probe");
        fs::create_symlink(VANTRI_LIBRARY_PATH, library + "/libVANTRI_VORERE.so");
    }
    // Runs the probe; answers what it wrote to standard error (the debugger output).
    std::string run() const
    {
        const std::string errors = program + "/stderr.txt";
        // Leak detection is off because, in a sanitizer build, a leak report would land in the
        // captured standard error and make the exit status nonzero.
        const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + program + "/probe' '" + library +
                                    "/libVANTRI_VORERE.so' 2>'" + errors + "'";
        // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return readText(errors);
    }
    static std::string readText(const std::string& path)
    {
        // Binary mode keeps the "\r\n" that the patterns match. A missing file reads as an empty
        // text, so the checks on it fail instead of throwing.
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    static void writeIni(const std::string& folder, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // run() starts the probe.
        std::ofstream(folder + "/tqdbg.ini") << text;
    }

    std::string program;
    std::string library;
};

TEST(DebugLog, WithoutIniNothingIsLoggedAnywhere)
{
    Installation installation("log-none");
    const std::string debugger = installation.run();
    EXPECT_EQ(debugger.find("Halix1_"), std::string::npos) << debugger;
    EXPECT_FALSE(fs::exists(installation.program + "/tqdbg.log"));
    EXPECT_FALSE(fs::exists(installation.library + "/tqdbg.log"));
}

// Both folders hold an ini that enables a log file, so the missing log beside the library shows
// that the program's ini won. The cut is traced with a name of many n: "Halix1_CameraInit: " takes
// 19 of the 509 characters, which leaves 490 n, and the next entry follows on the same line.
TEST(DebugLog, ProgramFolderComesFirstAndLinesCarryTheirPrefixes)
{
    Installation installation("log-program");
    Installation::writeIni(installation.program, "[global]\nenable=1\nlogfile=1\nerror=1\n[api]\nproc=1\nwarn=1\n");
    Installation::writeIni(installation.library, "[global]\nenable=1\nlogfile=1\nall=1\n");
    installation.run();
    EXPECT_FALSE(fs::exists(installation.library + "/tqdbg.log"));
    const std::string log = Installation::readText(installation.program + "/tqdbg.log");
    const std::string stamp = "\\[\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\]";
    EXPECT_TRUE(std::regex_search(log, std::regex("^##" + stamp + " " + installation.library +
                                                  "/libVANTRI_VORERE.so startup in " + installation.program +
                                                  "/probe\r\n")))
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\n  " + stamp + "  Halix1_CameraUnInit: CamID:77\r\n"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\n! " + stamp + "  CCameraCenter::GetCamera: CamID:77 is invalid\r\n")))
        << log;
    // Messages are cut at 509 characters: the cut ones lose their line end.
    EXPECT_TRUE(std::regex_search(log, std::regex("\n  " + stamp + "  Halix1_CameraInit: n{490}\\* " + stamp +
                                                  "  n{509}  \\[")))
        << log;
    EXPECT_EQ(log.find("_aligned_malloc"), std::string::npos) << "the windows category is off";
}

TEST(DebugLog, WithoutLogFileLinesGoToTheDebuggerOutputWithoutTime)
{
    Installation installation("log-debugger");
    // With no ini in the program folder, the one beside the library takes effect.
    Installation::writeIni(installation.library, "[global]\nenable=1\nlogfile=0\n[api]\nproc=1\nerror=1\n");
    const std::string debugger = installation.run();
    EXPECT_NE(debugger.find("\n  Halix1_CameraUnInit: CamID:77\n"), std::string::npos) << debugger;
    // Unlike in the log file, a message cut at 509 characters still ends its line here.
    EXPECT_NE(debugger.find("* " + std::string(509, 'n') + "\n"), std::string::npos);
    EXPECT_EQ(debugger.find("CCameraCenter::GetCamera"), std::string::npos) << "warnings are off";
    EXPECT_FALSE(fs::exists(installation.library + "/tqdbg.log"));
}

}  // namespace
