#pragma once

#include <zel/export.h>

#include <cwchar>

namespace zel {

// Receives the device layer's log lines. The kit keeps a pointer to an attached observer
// without owning it: keep the observer alive while the kit's devices exist. logger() is
// called on the thread that did the logged operation, with a line valid only during the call.
class ZEL_EXPORT Observer {
public:
    enum LogFlag {
        LogControlCommand = 1,
        LogSensorWrite = 2,
        LogSensorRead = 4,
    };

    Observer();
    Observer(const Observer& other);
    Observer& operator=(const Observer& other);
    virtual ~Observer();

    virtual void logger(const wchar_t* line);

    void setLogFlag(LogFlag flag, bool on);
    void setLogFlags(unsigned char flags);
    unsigned char logFlags() const;

private:
    unsigned char flags;
};

} // namespace zel

typedef void (*ZelLogFunction)(const wchar_t* line);

// Sets the process-wide function that receives the kit's own log lines (null: none). A line
// is valid only during the call; a function that keeps it must copy it.
extern "C" ZEL_EXPORT void SetZelLogFun(ZelLogFunction function);
