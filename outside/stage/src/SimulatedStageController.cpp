/*
 * Plays the stage controller on the master side of a pseudo-terminal. A server thread gathers
 * bytes into commands ended by a carriage return, acts on them under the mutex and writes position
 * replies after releasing it. No timer moves the axis: a move is stored as start, target and start
 * time, and advance() works out the position whenever someone asks. Callers on other threads share
 * that state through the same mutex.
 */
#include <outside/stage/SimulatedStageController.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace outside::stage {

namespace {

// Also the longest wait before the server thread sees `stopping` when there is no wake pipe.
constexpr int kPollMs = 5;
constexpr int kSplitPauseMs = 30;

double secondsNow()
{
    using namespace std::chrono;
    // The steady clock keeps a running move unaffected by changes to the system time.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The travel limits: every position the eight characters of a reply can carry.
constexpr int kLowestPosition = -9999999;
constexpr int kHighestPosition = 99999999;

int withinTravel(int position)
{
    return std::clamp(position, kLowestPosition, kHighestPosition);
}

// "X%08d" as the controller answers: eight characters, the sign counted among them.
std::string positionReply(int position)
{
    // The width of 8 includes the minus sign: 1234 gives "X00001234" and -1234 gives "X-0001234".
    char text[16];
    std::snprintf(text, sizeof text, "X%08d", position);
    return text;
}

// A move's six-digit field with its sign character ('+' or 'r' for a negative value).
bool parseMove(const std::string& command, int& value)
{
    // Nine characters are '?', the axis letter, the sign and six digits: "?ir000250" gives -250.
    if (command.size() != 9 || (command[2] != '+' && command[2] != 'r'))
        return false;
    for (size_t i = 3; i < 9; ++i) {
        if (command[i] < '0' || command[i] > '9')
            return false;
    }
    value = std::atoi(command.c_str() + 3) * (command[2] == 'r' ? -1 : 1);
    return true;
}

}  // namespace

SimulatedStageController::SimulatedStageController(double unitsPerSecond)
    : speed(unitsPerSecond)
{
    char name[128] = {};
    int slaveFd = -1;
    // On failure no thread is started and `master` stays -1, which isOpen() reports.
    if (openpty(&master, &slaveFd, name, nullptr, nullptr) != 0) {
        master = -1;
        return;
    }
    // The far end sends raw bytes; the serial port sets the slave's line discipline.
    termios raw{};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slaveFd, F_SETFD, FD_CLOEXEC);
    slaveHold = slaveFd;
    slave = name;
    if (pipe2(wakePipe, O_CLOEXEC) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    // Started last, because serve() uses the descriptors set up above without locking.
    server = std::thread([this] { serve(); });
}

SimulatedStageController::~SimulatedStageController()
{
    // The flag is set before the wake byte so that the woken thread finds it. The descriptors are
    // closed only after the join, since the thread polls and reads them until then.
    stopping = true;
    if (wakePipe[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &wake, 1);
    }
    if (server.joinable())
        server.join();
    for (int fd : {master, slaveHold, wakePipe[0], wakePipe[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

int SimulatedStageController::position() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Reading the position updates the stored state, hence the cast in a const method.
    return const_cast<SimulatedStageController*>(this)->advance();
}

void SimulatedStageController::setPosition(int newPosition)
{
    std::lock_guard<std::mutex> lock(mutex);
    currentPosition = withinTravel(newPosition);
    // Without this, advance() would overwrite the new position with one from the old move. Pending
    // move targets are kept.
    moving = false;
}

bool SimulatedStageController::isMoving() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Only advance() notices that a move has run its time, so it must come before `moving` is
    // read.
    const_cast<SimulatedStageController*>(this)->advance();
    return moving;
}

std::vector<std::string> SimulatedStageController::commands() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

void SimulatedStageController::clearCommands()
{
    std::lock_guard<std::mutex> lock(mutex);
    received.clear();
}

void SimulatedStageController::injectReplyFaults(std::vector<ReplyFault> next)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Replaces faults still queued from an earlier call instead of adding to them.
    faults.assign(next.begin(), next.end());
}

void SimulatedStageController::setReplyFault(ReplyFault fault)
{
    std::lock_guard<std::mutex> lock(mutex);
    lastingFault = fault;
}

// Caller holds the mutex.
int SimulatedStageController::advance()
{
    if (moving) {
        // Measured from the start of the move, so rounding doesn't add up over repeated calls.
        // From 0 to -1000 at 2000 units per second, 0.25 s gives -500 and 0.5 s reaches the
        // target.
        const double travelled = (secondsNow() - moveStart) * speed;
        const int distance = target - startPosition;
        if (travelled >= std::abs(distance)) {
            currentPosition = target;
            moving = false;
        } else {
            currentPosition = startPosition + static_cast<int>(distance < 0 ? -travelled : travelled);
        }
    }
    return currentPosition;
}

void SimulatedStageController::serve()
{
    // Kept across reads, because one read may end in the middle of a command or bring several.
    std::string line;
    char bytes[256];
    while (!stopping) {
        pollfd ready[2] = {{master, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (poll(ready, wakePipe[0] >= 0 ? 2 : 1, kPollMs) <= 0)
            continue;
        // A wake byte alone ends up here and leads back to the check of `stopping`.
        if ((ready[0].revents & POLLIN) == 0)
            continue;
        const ssize_t count = ::read(master, bytes, sizeof bytes);
        if (count <= 0)
            continue;
        for (ssize_t i = 0; i < count; ++i) {
            if (bytes[i] != '\r') {
                // Characters beyond 64 are dropped until the carriage return, which bounds the
                // buffer.
                if (line.size() < 64)
                    line.push_back(bytes[i]);
                continue;
            }
            handleCommand(line);
            line.clear();
        }
    }
}

void SimulatedStageController::handleCommand(const std::string& command)
{
    std::string reply;
    std::string earlierReply;
    ReplyFault fault = ReplyFault::None;
    {
        // The lock ends with this block, so a slow write or the pause of a split reply doesn't
        // hold up callers of position().
        std::lock_guard<std::mutex> lock(mutex);
        // Recorded before any check, so malformed commands show up in commands() too.
        received.push_back(command);
        if (command.size() < 2 || command[0] != '?')
            return;
        int value = 0;
        switch (command[1]) {
        case 'g':
            // Brings a running move up to date, so a new move starts from where the axis is now.
            advance();
            startPosition = currentPosition;
            // Only the first axis moves; the other two targets are just cleared. The sum fits an
            // int before clamping: at most 99,999,999 + 999,999.
            target = withinTravel(currentPosition + pending[0]);
            pending[0] = pending[1] = pending[2] = 0;
            moveStart = secondsNow();
            moving = target != currentPosition;
            return;
        case 't':
            advance();
            moving = false;
            pending[0] = pending[1] = pending[2] = 0;
            return;
        case 'i':
        case 'm':
        case 'p':
            // A malformed field leaves the axis's earlier target in place.
            if (parseMove(command, value))
                pending[command[1] == 'i' ? 0 : command[1] == 'm' ? 1 : 2] = value;
            return;
        case 'r':
            break;
        default:
            // Reset, speeds and accelerations are taken and not acted on.
            return;
        }
        // A queued fault takes precedence over the lasting one, so a queued None gives one normal
        // reply while a lasting fault is set.
        fault = lastingFault;
        if (!faults.empty()) {
            fault = faults.front();
            faults.pop_front();
        }
        reply = positionReply(advance());
        // The first reply has no predecessor, so TwoReplies then sends the same reply twice.
        earlierReply = lastReply.empty() ? reply : lastReply;
        // Stores the correct reply even if the fault garbles or drops it, so TwoReplies can later
        // deliver one that NoReply held back.
        lastReply = reply;
    }
    sendReply(reply, earlierReply, fault);
}

void SimulatedStageController::sendReply(const std::string& reply, const std::string& earlierReply, ReplyFault fault)
{
    switch (fault) {
    case ReplyFault::None:
        writeAll(reply);
        break;
    case ReplyFault::NoiseBefore:
        writeAll("\x07#?" + reply);
        break;
    case ReplyFault::Split:
        // "X00001234" goes out as "X000" and, after the pause, "01234".
        writeAll(reply.substr(0, 4));
        std::this_thread::sleep_for(std::chrono::milliseconds(kSplitPauseMs));
        writeAll(reply.substr(4));
        break;
    case ReplyFault::TwoReplies:
        writeAll(earlierReply + reply);
        break;
    case ReplyFault::Malformed:
        writeAll("X12-45678");
        break;
    case ReplyFault::Overlong:
        // The number is one more than a 32-bit signed int can hold.
        writeAll("X2147483648");
        break;
    case ReplyFault::NoReply:
        break;
    }
}

void SimulatedStageController::writeAll(const std::string& bytes)
{
    // write() may take only part of the bytes, so the loop goes on from there; on an error the
    // rest is dropped.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(master, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return;
        done += static_cast<size_t>(written);
    }
}

}  // namespace outside::stage
