#pragma once

// The library's debug log: categories and levels switched by "tqdbg.ini", lines written to
// "tqdbg.log" or to the debugger output (the platform log). Every statement tests its
// category's mask at the call site, so a statement that is off costs one memory test.

#include <cstdint>

namespace vantri {

enum LogCategory {
    kLogDefault = 0,
    kLogIo = 1,
    kLogLink = 2,
    kLogI2c = 3,
    kLogSpi = 4,
    kLogEeprom = 5,
    kLogWindows = 6,
    kLogGrab = 7,
    kLogGpio = 8,
    kLogFpga = 9,
    kLogMcu = 10,
    kLogRom = 11,
    kLogPower = 12,
    kLogApi = 13,
    kLogImgp = 14,
    kLogSensor = 15,
    kLogTrigger = 16,
    kLogCategoryCount = 32,
};

enum LogLevel : uint32_t {
    kLogError = 0x01,
    kLogWarn = 0x02,
    kLogInfo = 0x04,
    kLogStatus = 0x08,
    kLogProc = 0x10,
    kLogInit = 0x20,
    kLogMass = 0x40,
};

// Written only by debugLogInit; read without a lock afterwards.
extern uint32_t logMasks[kLogCategoryCount];

// Reads "tqdbg.ini" beside the program, else beside the library, and opens "tqdbg.log".
void debugLogInit();
// Closes the log file.
void debugLogClose();
// One line: the level value picks the prefix ("* " error, "! " warning, else blanks).
void debugLog(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vantri

#define TQ_LOG(category, level, ...)                                      \
    do {                                                                  \
        if (::vantri::logMasks[(category)] & (level))                     \
            ::vantri::debugLog((level), __VA_ARGS__);                     \
    } while (0)
