#pragma once

// A simulated motorised stage controller on the far end of a serial line: a
// pseudo-terminal whose slave a serial port opens like any terminal. It speaks the
// controller's ASCII protocol: relative move targets for three axes ("?i", "?m", "?p"
// with '+' or 'r' and six digits) executed at a set speed on "?g", "?t" stops, "?r"
// answers the axis-1 position as "X%08d", and the reset, speed and acceleration commands
// are taken and ignored. Its travel ends at -9,999,999 and 99,999,999, the positions
// that reply can carry: a move stops there, and a position set beyond is set there.
// Faults can be injected into the position replies.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace outside::stage {

enum class ReplyFault {
    None,
    NoiseBefore,      // a few noise bytes before the reply
    Split,            // the reply in two writes, apart in time
    TwoReplies,       // the previous reply, late, and this one in one write
    Malformed,        // "X12-45678"
    Overlong,         // "X2147483648": a number longer than the reply's field
    NoReply,          // nothing
};

class SimulatedStageController {
public:
    // unitsPerSecond: the speed at which moves run. False from isOpen() when no
    // pseudo-terminal could be made.
    explicit SimulatedStageController(double unitsPerSecond = 2000.0);
    ~SimulatedStageController();
    SimulatedStageController(const SimulatedStageController&) = delete;
    SimulatedStageController& operator=(const SimulatedStageController&) = delete;

    bool isOpen() const { return master >= 0; }
    // The path a serial port opens ("/dev/pts/N").
    const std::string& slavePath() const { return slave; }

    int position() const;
    void setPosition(int position);
    bool isMoving() const;
    // Every command received, without its carriage return, oldest first.
    std::vector<std::string> commands() const;
    void clearCommands();
    // The next position replies get these faults, one each, in order.
    void injectReplyFaults(std::vector<ReplyFault> faults);
    // Every reply from now on gets this fault (None to stop).
    void setReplyFault(ReplyFault fault);

private:
    void serve();
    void handleCommand(const std::string& command);
    void sendReply(const std::string& reply, const std::string& earlierReply, ReplyFault fault);
    void writeAll(const std::string& bytes);
    int advance();  // moves the position on by the time passed; returns it

    int master = -1;
    int slaveHold = -1;  // keeps the terminal alive while no port has it open
    int wakePipe[2] = {-1, -1};
    std::string slave;
    double speed;
    mutable std::mutex mutex;  // guards everything below
    int currentPosition = 0;
    int pending[3] = {0, 0, 0};
    int target = 0;
    bool moving = false;
    double moveStart = 0.0;
    int startPosition = 0;
    std::vector<std::string> received;
    std::string lastReply;
    std::deque<ReplyFault> faults;
    ReplyFault lastingFault = ReplyFault::None;
    std::atomic<bool> stopping{false};
    std::thread server;
};

}  // namespace outside::stage
