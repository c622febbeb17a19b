/*
 * Decides from an ini file which log categories and levels are on, and writes the lines that pass.
 * debugLogInit fills the masks and may open the log file; TQ_LOG tests a mask before it calls
 * debugLog. The open file handle picks the target: with it lines go to the file, without it to the
 * platform log. Until debugLogInit runs the masks are zero, so TQ_LOG writes nothing.
 */
#include "DebugLog.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include <platform/Log.h>
#include <platform/Module.h>
#include <platform/PrivateProfile.h>

namespace vantri {

uint32_t logMasks[kLogCategoryCount] = {};

namespace {

constexpr const char* kIniName = "tqdbg.ini";
constexpr const char* kLogName = "tqdbg.log";
constexpr size_t kLineSize = 512;  // two marker bytes, at most 509 characters, NUL

// Level keys of every section, by bit.
constexpr const char* kLevelKeys[] = {"error", "warn", "info", "status", "proc", "init", "mass"};
// Sections of the categories 0 to 16.
constexpr const char* kCategorySections[] = {"default", "io", "link", "i2c", "spi", "eeprom",
                                             "windows", "grab", "gpio", "fpga", "mcu", "rom",
                                             "power", "api", "imgp", "sensor", "trigger"};

FILE* logFile = nullptr;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// Any nonzero key sets its bit: error=1 and info=1 give 0x01 | 0x04 = 0x05. A missing key counts
// as 0.
uint32_t sectionLevels(const char* section, const std::string& ini)
{
    uint32_t levels = 0;
    for (size_t bit = 0; bit < sizeof kLevelKeys / sizeof kLevelKeys[0]; ++bit)
        if (platform::getPrivateProfileInt(section, kLevelKeys[bit], 0, ini) != 0)
            levels |= 1u << bit;
    return levels;
}

struct LocalTime {
    std::tm fields{};
    int milliseconds = 0;
};

LocalTime localTimeNow()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    LocalTime time;
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &time.fields);
    // Whole milliseconds, rounded down: 123456 microseconds give 123.
    time.milliseconds = static_cast<int>(now.tv_usec / 1000);
    return time;
}

}  // namespace

void debugLogInit()
{
    // The function's own address leads to the library's file, which may lie in another folder than
    // the program.
    const std::string libraryPath = platform::modulePathOf(reinterpret_cast<const void*>(&debugLogInit));
    const std::string programPath = platform::executablePath();
    std::string folder = folderOf(programPath);
    std::string ini = folder + "/" + kIniName;
    // The program's ini wins when it enables logging; otherwise the library's is tried. The log
    // file goes beside the ini that was chosen.
    if (platform::getPrivateProfileInt("global", "enable", 0, ini) == 0) {
        folder = folderOf(libraryPath);
        ini = folder + "/" + kIniName;
        if (platform::getPrivateProfileInt("global", "enable", 0, ini) == 0) {
            for (uint32_t& mask : logMasks)
                mask = 0;
            return;
        }
    }
    // A file that is already open is kept, so a second call neither leaks the handle nor writes
    // another startup line.
    if (!logFile && platform::getPrivateProfileInt("global", "logfile", 0, ini) != 0) {
        logFile = std::fopen((folder + "/" + kLogName).c_str(), "a");
        if (logFile) {
            const LocalTime t = localTimeNow();
            std::fprintf(logFile, "##[%4d/%02d/%02d %02d:%02d:%02d.%03d] %s startup in %s\r\n",
                         t.fields.tm_year + 1900, t.fields.tm_mon + 1, t.fields.tm_mday, t.fields.tm_hour,
                         t.fields.tm_min, t.fields.tm_sec, t.milliseconds, libraryPath.c_str(), programPath.c_str());
            std::fflush(logFile);
        }
    }
    // "all" switches on every bit of every mask and makes the level keys irrelevant.
    if (platform::getPrivateProfileInt("global", "all", 0, ini) != 0) {
        for (uint32_t& mask : logMasks)
            mask = 0xFFFFFFFFu;
        return;
    }
    const uint32_t global = sectionLevels("global", ini);
    for (uint32_t& mask : logMasks)
        mask = global;
    // Sections only add to the global levels; a 0 in a section cannot switch off a level that
    // "global" turned on.
    for (size_t category = 0; category < sizeof kCategorySections / sizeof kCategorySections[0]; ++category)
        logMasks[category] |= sectionLevels(kCategorySections[category], ini);
}

void debugLogClose()
{
    if (logFile)
        std::fclose(logFile);
    // Clearing the handle sends later lines to the platform log and lets debugLogInit open the
    // file again.
    logFile = nullptr;
}

void debugLog(uint32_t level, const char* format, ...)
{
    char line[kLineSize];
    va_list arguments;
    va_start(arguments, format);
    // The first two bytes are left free for the marker of the platform log line; the file branch
    // prints its own marker and skips them.
    std::vsnprintf(line + 2, kLineSize - 2, format, arguments);
    va_end(arguments);
    const char marker = (level & kLogError) ? '*' : (level & kLogWarn) ? '!' : ' ';
    if (logFile) {
        const LocalTime t = localTimeNow();
        std::fprintf(logFile, "%c [%4d/%02d/%02d %02d:%02d:%02d.%03d]  ", marker, t.fields.tm_year + 1900,
                     t.fields.tm_mon + 1, t.fields.tm_mday, t.fields.tm_hour, t.fields.tm_min, t.fields.tm_sec,
                     t.milliseconds);
        std::fputs(line + 2, logFile);
        // Errors and warnings reach the file at once, while other lines may wait in the stream's
        // buffer.
        if (level & (kLogError | kLogWarn))
            std::fflush(logFile);
        return;
    }
    line[0] = marker;
    line[1] = ' ';
    std::string text(line);
    // The platform log ends each line itself.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    platform::writeLog(text);
}

}  // namespace vantri
