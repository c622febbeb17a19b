/*
 * Exercises a registry kept in files: typed values, names that ignore case, separate roots, and
 * what is left after crashes, injected faults, damage and concurrent writers. The fixture empties
 * the registry folder, creates one key under the current user's root and collects log lines; its
 * teardown restores the log sink and clears the fault hook. Tests work through that key and often
 * compare the file's bytes, or change the file behind the key's back to see that later calls
 * notice. Work that belongs in another process, or may end it, runs in a forked child whose exit
 * status carries the result.
 */
#include <platform/Registry.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include <platform/Log.h>
#include <platform/StateRoot.h>

#include "ScopedEnvironment.h"
#include "TestSupport.h"

using platform::kRegistryBinary;
using platform::kRegistryDword;
using platform::kRegistryString;
using platform::RegistryKey;
using platform::RegistryResult;
using platform::RegistryRoot;

namespace {

// Child processes and extra writers open this same path to reach the values of the fixture's key.
constexpr const char* kTeamKey = "Software\\Korrin\\Quarvel\\dshow";

// Runs `body` in a child process and returns its exit status (the child never returns).
template <typename Body>
int runInChild(Body&& body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    // An exit status lies between 0 and 255, so -1 for a child ended by a signal cannot be
    // mistaken for a result of the body.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the create below, so that the key starts without values from an earlier
        // test.
        std::filesystem::remove_all(platform::stateFolder("Registry"));
        ASSERT_EQ(key.create(RegistryRoot::CurrentUser, kTeamKey), RegistryResult::Ok);
        // The sink captures this object, so TearDown has to take it out before logLines is
        // destroyed.
        silenceLog = platform::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override
    {
        platform::setLogSink(std::move(silenceLog));
        // An empty function removes the hook. One left by a test that ended early would make the
        // next test's create fail.
        platform::setRegistryFaultHook({});
    }

    RegistryKey key;
    std::vector<std::string> logLines;
    // Holds the sink that was in place before the fixture's own, for TearDown to restore.
    platform::LogSink silenceLog;
};

// A value stored with a chosen type and raw bytes, and the result that reading it as a dword must
// give.
struct DwordReadCase {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
    RegistryResult expected;
};

std::ostream& operator<<(std::ostream& out, const DwordReadCase& c)
{
    return out << c.name;
}

class RegistryDwordReads : public Registry, public ::testing::WithParamInterface<DwordReadCase> {};

}  // namespace

TEST_P(RegistryDwordReads, AcceptOnlyFourByteDwords)
{
    const DwordReadCase& c = GetParam();
    // setValue takes a type and length that do not fit each other, so the mismatched rows can be
    // stored; the check comes with the read.
    ASSERT_EQ(key.setValue("Exposure", c.type, c.data.data(), c.data.size()), RegistryResult::Ok);
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(key.readDword("Exposure", value), c.expected);
    if (c.expected != RegistryResult::Ok)
        EXPECT_EQ(value, 0xDEADBEEFu) << "a rejected read must leave the caller's value";
    else
        EXPECT_EQ(value, 0x01020304u);
}

// The accepted row shows the byte order: 4, 3, 2, 1 reads as 0x01020304, lowest byte first. The
// other rows have the wrong type, the wrong length (2 or 5 bytes) or both, so four bytes alone are
// not enough.
INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryDwordReads,
    ::testing::Values(DwordReadCase{"Dword", kRegistryDword, {4, 3, 2, 1}, RegistryResult::Ok},
                      DwordReadCase{"StringOfDigits", kRegistryString, {'5', 0}, RegistryResult::WrongType},
                      DwordReadCase{"FourByteString", kRegistryString, {'1', '2', '3', 0}, RegistryResult::WrongType},
                      DwordReadCase{"ShortDword", kRegistryDword, {4, 3}, RegistryResult::WrongType},
                      DwordReadCase{"LongDword", kRegistryDword, {4, 3, 2, 1, 0}, RegistryResult::WrongType},
                      DwordReadCase{"FourByteBinary", kRegistryBinary, {4, 3, 2, 1}, RegistryResult::WrongType}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registry, MissingValuesAndKeysAreNotFound)
{
    uint32_t value = 7;
    EXPECT_EQ(key.readDword("Nothing", value), RegistryResult::NotFound);
    EXPECT_EQ(value, 7u);
    RegistryKey missing;
    EXPECT_EQ(missing.open(RegistryRoot::CurrentUser, "Software\\Korrin\\Nobody"), RegistryResult::NotFound);
    EXPECT_FALSE(missing.isOpen());
    // A failed open leaves the key closed, and calls on a closed key report InvalidHandle, which
    // differs from NotFound for a value missing in an open key.
    EXPECT_EQ(missing.readDword("Gain", value), RegistryResult::InvalidHandle);
    EXPECT_EQ(missing.writeDword("Gain", 1), RegistryResult::InvalidHandle);
}

TEST_F(Registry, KeysAndValueNamesIgnoreCaseButKeepTrailingBlanks)
{
    ASSERT_EQ(key.writeDword("Color Correct Enable ", 1), RegistryResult::Ok);
    // Only the trailing blank tells this name from the one above. If names were trimmed, this
    // write would replace the 1 with 2.
    ASSERT_EQ(key.writeDword("Color Correct Enable", 2), RegistryResult::Ok);

    RegistryKey other;
    // The fixture's own path in different case must lead to the same key.
    ASSERT_EQ(other.open(RegistryRoot::CurrentUser, "SOFTWARE\\korrin\\QUARVEL\\DShow"), RegistryResult::Ok);
    uint32_t withBlank = 0, withoutBlank = 0;
    EXPECT_EQ(other.readDword("color correct enable ", withBlank), RegistryResult::Ok);
    EXPECT_EQ(other.readDword("COLOR CORRECT ENABLE", withoutBlank), RegistryResult::Ok);
    EXPECT_EQ(withBlank, 1u);
    EXPECT_EQ(withoutBlank, 2u);

    RegistryKey parent;
    EXPECT_EQ(parent.open(RegistryRoot::CurrentUser, "Software\\Korrin"), RegistryResult::Ok)
        << "creating a key creates its parents";
}

TEST_F(Registry, RootsAreSeparate)
{
    RegistryKey machine;
    ASSERT_EQ(machine.create(RegistryRoot::LocalMachine, "SOFTWARE\\KORRIN\\HALIX2"), RegistryResult::Ok);
    ASSERT_EQ(machine.writeString("Path", "/opt/halix/drivers"), RegistryResult::Ok);
    RegistryKey user;
    // The path exists under the machine root only, so finding it here would mean that the roots
    // share their keys.
    EXPECT_EQ(user.open(RegistryRoot::CurrentUser, "SOFTWARE\\KORRIN\\HALIX2"), RegistryResult::NotFound);
    std::string path;
    EXPECT_EQ(machine.readString("path", path), RegistryResult::Ok);
    EXPECT_EQ(path, "/opt/halix/drivers");
}

TEST_F(Registry, StringsKeepTheirTerminatorAndHonourTheCallersLimit)
{
    ASSERT_EQ(key.writeString("WorkPath", "abc"), RegistryResult::Ok);
    platform::RegistryValue raw;
    ASSERT_EQ(key.queryValue("WorkPath", raw), RegistryResult::Ok);
    EXPECT_EQ(raw.type, kRegistryString);
    // The terminating zero is stored with the text, so three letters make four bytes.
    EXPECT_EQ(raw.data, (std::vector<uint8_t>{'a', 'b', 'c', 0}));

    std::string text = "unchanged";
    // The limit counts the terminator: "abc" needs 4. With 3, the read reports MoreData and leaves
    // the caller's string alone instead of cutting the text.
    EXPECT_EQ(key.readString("WorkPath", text, 3), RegistryResult::MoreData);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(key.readString("WorkPath", text, 4), RegistryResult::Ok);
    EXPECT_EQ(text, "abc");

    ASSERT_EQ(key.writeDword("Gain", 3), RegistryResult::Ok);
    EXPECT_EQ(key.readString("Gain", text), RegistryResult::WrongType);
}

TEST_F(Registry, NamesWithAnyBytesRoundTrip)
{
    RegistryKey odd;
    // Brackets, quotes, "=" and line feeds also structure the registry file, so written as they
    // stand they could end a section or value line early. The ".." must stay an ordinary part of
    // the name, too.
    const std::string path = "Software\\Cam [1]=\"x\"%20\\..\\\xE6\xAD\xA4\nline";
    ASSERT_EQ(odd.create(RegistryRoot::CurrentUser, path), RegistryResult::Ok);
    ASSERT_EQ(odd.writeDword("name=\"]%\n", 9), RegistryResult::Ok);
    RegistryKey reopened;
    ASSERT_EQ(reopened.open(RegistryRoot::CurrentUser, path), RegistryResult::Ok);
    uint32_t value = 0;
    EXPECT_EQ(reopened.readDword("name=\"]%\n", value), RegistryResult::Ok);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(key.writeDword("Gain", 1), RegistryResult::Ok) << "the file must still read after odd names";
}

TEST_F(Registry, DeletedValueIsGone)
{
    ASSERT_EQ(key.writeDword("Gain", 5), RegistryResult::Ok);
    EXPECT_EQ(key.deleteValue("GAIN"), RegistryResult::Ok);
    uint32_t value = 0;
    EXPECT_EQ(key.readDword("Gain", value), RegistryResult::NotFound);
    // Deleting a missing value is reported, unlike deleting a missing key from a profile file,
    // which succeeds.
    EXPECT_EQ(key.deleteValue("Gain"), RegistryResult::NotFound);
}

TEST_F(Registry, DwordWrittenInOneProcessReadsBackInAnother)
{
    // The status tells the failing step: 1 for the create, 2 for the write. The key exists
    // already, so create has to open it.
    const int status = runInChild([] {
        RegistryKey child;
        if (child.create(RegistryRoot::CurrentUser, kTeamKey) != RegistryResult::Ok)
            return 1;
        return child.writeDword("ParaTeam", 3) == RegistryResult::Ok ? 0 : 2;
    });
    ASSERT_EQ(status, 0);
    uint32_t team = 0;
    EXPECT_EQ(key.readDword("ParaTeam", team), RegistryResult::Ok);
    EXPECT_EQ(team, 3u);
}

TEST_F(Registry, ConcurrentWritersInTwoProcessesAndThreadsLoseNothing)
{
    constexpr int kWrites = 20;
    // Each writer has its own RegistryKey, so the threads share no key object and compete only for
    // the stored data.
    auto writeAll = [](const std::string& prefix) {
        RegistryKey writer;
        if (writer.create(RegistryRoot::CurrentUser, kTeamKey) != RegistryResult::Ok)
            return 1;
        for (int i = 0; i < kWrites; ++i)
            if (writer.writeDword(prefix + std::to_string(i), static_cast<uint32_t>(i)) != RegistryResult::Ok)
                return 2;
        return 0;
    };
    // The fork comes before the threads start. A child gets only the thread that forked, so a lock
    // held by another thread at that moment would stay locked in it for ever.
    const pid_t child = fork();
    if (child == 0)
        _exit(writeAll("child"));
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread stores only into its own element, so no lock
    // is needed. A slot still at -1 was never filled.
    std::vector<int> results(2, -1);
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] { results[t] = writeAll("thread" + std::to_string(t) + "-"); });
    // Joined before the first ASSERT that could return, because destroying a joinable std::thread
    // terminates the process.
    for (std::thread& thread : threads)
        thread.join();
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(results, (std::vector<int>{0, 0}));

    for (const std::string prefix : {"child", "thread0-", "thread1-"})
        for (int i = 0; i < kWrites; ++i) {
            // Lies outside the 0 to 19 written, so a read that stores nothing cannot pass for a
            // match.
            uint32_t value = 0xFFFF;
            EXPECT_EQ(key.readDword(prefix + std::to_string(i), value), RegistryResult::Ok) << prefix << i;
            EXPECT_EQ(value, static_cast<uint32_t>(i));
        }
}

TEST_F(Registry, CrashBeforeReplaceLeavesTheOldFileWhole)
{
    ASSERT_EQ(key.writeDword("Gain", 1), RegistryResult::Ok);
    const std::string file = platform::registryFilePath(RegistryRoot::CurrentUser);
    const std::string before = fileText(file);

    const int status = runInChild([] {
        // The _exit plays the crash: it ends the child at the point before the new file takes the
        // old one's place, and no destructor runs. Returning false lets the other fault points
        // pass. Status 0 therefore means the point was reached, and 3 that the write went past it.
        platform::setRegistryFaultHook([](platform::RegistryFaultPoint point) {
            if (point == platform::RegistryFaultPoint::BeforeReplace)
                _exit(0);
            return false;
        });
        RegistryKey child;
        child.create(RegistryRoot::CurrentUser, kTeamKey);
        child.writeDword("Gain", 2);
        return 3;  // the write should have crashed the child
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(fileText(file), before);

    uint32_t gain = 0;
    EXPECT_EQ(key.readDword("Gain", gain), RegistryResult::Ok);
    EXPECT_EQ(gain, 1u);
    EXPECT_EQ(key.writeDword("Gain", 4), RegistryResult::Ok) << "a later write must still work";
    EXPECT_EQ(key.readDword("Gain", gain), RegistryResult::Ok);
    EXPECT_EQ(gain, 4u);

    // The write of 4 has gone through by now, and no file with ".tmp-" in its name may remain
    // beside the registry file.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << "the dead writer's new file was left behind: " << entry.path();
}

TEST_F(Registry, InjectedFaultsFailTheCallAndChangeNothing)
{
    ASSERT_EQ(key.writeDword("Gain", 1), RegistryResult::Ok);
    // Returning true makes the operation fail. The hook does not look at the point, so the first
    // one reached ends the call.
    platform::setRegistryFaultHook([](platform::RegistryFaultPoint) { return true; });

    EXPECT_EQ(key.writeDword("Gain", 2), RegistryResult::AccessDenied);
    RegistryKey created;
    EXPECT_EQ(created.create(RegistryRoot::CurrentUser, "Software\\Korrin\\Dennor\\dshow"), RegistryResult::AccessDenied);
    EXPECT_FALSE(created.isOpen());

    // With the hook gone, the read shows what is really stored: Gain is still 1, so the refused
    // write left no trace.
    platform::setRegistryFaultHook({});
    uint32_t gain = 0;
    EXPECT_EQ(key.readDword("Gain", gain), RegistryResult::Ok);
    EXPECT_EQ(gain, 1u);
}

TEST_F(Registry, DamagedFileIsReportedAndNeverOverwritten)
{
    const std::string file = platform::registryFilePath(RegistryRoot::CurrentUser);
    // The header and the section line are well formed. The third line has "zz" where hexadecimal
    // digits belong, and the log must name that line.
    const std::string damaged = "OVIK-REGISTRY 1\n[Software\\Korrin]\n\"Gain\"=4:0102zz\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

    uint32_t value = 0;
    // Damage is reported as AccessDenied, not as NotFound, so a caller does not take it for a
    // value that was never set.
    EXPECT_EQ(key.readDword("Gain", value), RegistryResult::AccessDenied);
    EXPECT_EQ(key.writeDword("Gain", 1), RegistryResult::AccessDenied);
    EXPECT_EQ(fileText(file), damaged);
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.back().find("line 3"), std::string::npos) << logLines.back();
}

TEST_F(Registry, FileCutShortOrEmptyIsDamageAndNeverOverwritten)
{
    ASSERT_EQ(key.writeString("WorkPath", "/data/images"), RegistryResult::Ok);
    ASSERT_EQ(key.writeDword("Gain", 1), RegistryResult::Ok);
    const std::string file = platform::registryFilePath(RegistryRoot::CurrentUser);
    const std::string whole = fileText(file);
    const size_t valueStart = whole.find("\"WorkPath\"=");
    ASSERT_NE(valueStart, std::string::npos) << whole;
    // The first cut keeps the colon and six hexadecimal digits, three bytes of the path. The
    // second and third end after a whole line, so nothing in the remaining lines looks broken and
    // only the absent END gives the damage away. The last leaves an empty file, which must not
    // pass for a new registry.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"InTheMiddleOfAValue", whole.substr(0, whole.find(':', valueStart) + 7)},
        {"AtTheEndOfALine", whole.substr(0, whole.find('\n', valueStart) + 1)},
        {"BeforeTheEndMarker", whole.substr(0, whole.rfind("END"))},
        {"Empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        // Cleared so that the line checked below was logged for this case.
        logLines.clear();
        std::string path;
        EXPECT_EQ(key.readString("WorkPath", path), RegistryResult::AccessDenied) << "read \"" << path << "\"";
        EXPECT_EQ(key.writeDword("Gain", 2), RegistryResult::AccessDenied);
        EXPECT_EQ(fileText(file), c.text);
        ASSERT_FALSE(logLines.empty());
        EXPECT_NE(logLines.back().find("damaged"), std::string::npos) << logLines.back();
    }
}

TEST_F(Registry, FileOfTheFormatWithoutEndMarkerIsReadAndRewrittenWithIt)
{
    const std::string file = platform::registryFilePath(RegistryRoot::CurrentUser);
    // Header number 1 marks the form that has no END line, so its absence is no damage here.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "OVIK-REGISTRY 1\n[Software\\Korrin\\Quarvel\\dshow]\n\"Gain\"=4:07000000\n";
    uint32_t gain = 0;
    EXPECT_EQ(key.readDword("Gain", gain), RegistryResult::Ok);
    EXPECT_EQ(gain, 7u);
    ASSERT_EQ(key.writeDword("Speed", 2), RegistryResult::Ok);
    // The write brings the file to form 2 and keeps the old value. Dwords are stored as
    // hexadecimal bytes, lowest first, so 2 becomes 02000000.
    EXPECT_EQ(fileText(file),
              "OVIK-REGISTRY 2\n[Software\\Korrin\\Quarvel\\dshow]\n\"Gain\"=4:07000000\n\"Speed\"=4:02000000\nEND\n");
}

TEST_F(Registry, ChangesByAnotherProcessOrInPlaceAreSeenAfterEarlierReads)
{
    ASSERT_EQ(key.writeDword("Gain", 1), RegistryResult::Ok);
    uint32_t gain = 0;
    // This read gives the key a chance to remember the content; the reads after the outside
    // changes must not answer from that memory.
    ASSERT_EQ(key.readDword("Gain", gain), RegistryResult::Ok);
    ASSERT_EQ(runInChild([] {
                  RegistryKey child;
                  child.open(RegistryRoot::CurrentUser, kTeamKey);
                  return child.writeDword("Gain", 2) == RegistryResult::Ok ? 0 : 1;
              }),
              0);
    EXPECT_EQ(key.readDword("Gain", gain), RegistryResult::Ok);
    EXPECT_EQ(gain, 2u);

    // The same size, the same file: only the bytes differ.
    const std::string file = platform::registryFilePath(RegistryRoot::CurrentUser);
    std::string text = fileText(file);
    const size_t digit = text.find("=4:02");
    ASSERT_NE(digit, std::string::npos);
    // In "=4:02" offset 4 is the digit 2, so the lowest byte becomes 03 and Gain goes from 2 to 3.
    text[digit + 4] = '3';
    // Opening for both input and output does not truncate, so the text is written over the
    // existing bytes.
    std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << text;
    EXPECT_EQ(key.readDword("Gain", gain), RegistryResult::Ok);
    EXPECT_EQ(gain, 3u);
}

TEST_F(Registry, FollowsTheStateRootAtEachCall)
{
    ASSERT_EQ(key.writeDword("Gain", 6), RegistryResult::Ok);
    const std::string otherRoot = platform::stateRoot() + "/other-root";
    uint32_t value = 0;
    {
        // For the length of this block the state root is a folder in which the key was never
        // created, so the open key finds no value there.
        ScopedEnvironment moved(platform::kStateRootVariable, otherRoot);
        EXPECT_EQ(key.readDword("Gain", value), RegistryResult::NotFound);
        // Even a read that finds nothing creates the registry folder under the current root.
        EXPECT_TRUE(std::filesystem::exists(otherRoot + "/Registry"));
    }
    EXPECT_EQ(key.readDword("Gain", value), RegistryResult::Ok);
    EXPECT_EQ(value, 6u);
}
