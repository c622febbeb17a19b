/*
 * Matches the replies of one camera to the requests sent to it, in a fixed table of slots guarded
 * by one mutex. The sending side claims a slot before its frame goes out, polls it until it is
 * answered or over, and must then finish it. Meanwhile the capture thread hands each reply to
 * take, which picks the request it belongs to and leaves the bytes in that slot for finish to copy
 * out. The times measured there set how long later polls wait. The private helpers take no lock
 * themselves and rely on their caller holding it.
 */
#include "Answers.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace g = qcam::protocol::gige;

namespace qgige {

namespace {

// `a` was sent before `b`, on a tick count that may have wrapped between them.
bool sentBefore(std::uint32_t a, std::uint32_t b)
{
    // The unsigned difference wraps and its sign gives the order: a = 0xFFFFFFF0 and b = 0x10 give
    // -32, so a came first. This holds for times less than 2^31 ms apart.
    return static_cast<std::int32_t>(a - b) < 0;
}

// How long after `from` `to` came; an answer's arrival, read from the kernel's stamp, may lie
// a millisecond before its request's sending, read from the clock.
std::uint32_t elapsed(std::uint32_t from, std::uint32_t to)
{
    // Without the floor, an arrival at 999 for a sending at 1000 would count as 4294967295 ms and
    // look long expired.
    return static_cast<std::uint32_t>(std::max<std::int32_t>(0, static_cast<std::int32_t>(to - from)));
}

}  // namespace

bool Answers::samePayload(const Request& a, const Request& b)
{
    return a.length == b.length && std::memcmp(a.payload, b.payload, static_cast<std::size_t>(a.length)) == 0;
}

void Answers::store(Request& request, const std::uint8_t* reply, std::size_t length, const std::uint8_t* source)
{
    // The length must not exceed the reply buffer; the capture side cuts it to kMaxReply before
    // calling take.
    std::memcpy(request.reply, reply, length);
    request.replyLength = static_cast<std::int32_t>(length);
    std::copy(source, source + 6, request.replySource.begin());
    request.replied = true;
}

std::optional<std::size_t> Answers::claim(std::uint16_t etherType, const std::uint8_t* payload, std::int32_t length,
                                          std::uint32_t now)
{
    std::lock_guard<std::mutex> guard(lock);
    // Expiring first turns outdated owed slots into free ones, so that a slot still owed an answer
    // is given up only when nothing else is left.
    expire(now);
    Request* chosen = nullptr;
    for (Request& request : requests) {
        if (request.state == Request::State::Free) {
            chosen = &request;
            break;
        }
        // Reusing an owed slot forgets its unanswered frames. A slot in state Waiting is never
        // taken, since its caller still holds the index.
        if (request.state == Request::State::Owed &&
            (chosen == nullptr || sentBefore(request.lastSentMs, chosen->lastSentMs)))
            chosen = &request;
    }
    if (chosen == nullptr) return std::nullopt;
    Request& request = *chosen;
    request = Request{};
    std::memcpy(request.payload, payload, static_cast<std::size_t>(length));
    request.length = length;
    request.etherType = etherType;
    request.waitMs = replyWaitMs;
    // The frame counts as sent before the caller sends it, so even an immediate reply finds its
    // request.
    request.copiesSentMs[0] = now;
    request.copies = 1;
    request.lastSentMs = now;
    request.state = Request::State::Waiting;
    return static_cast<std::size_t>(&request - requests.data());
}

Answers::Progress Answers::poll(std::size_t slot, std::uint32_t now, std::int64_t nowUs, std::int64_t capturedUntilUs)
{
    std::lock_guard<std::mutex> guard(lock);
    Request& request = requests[slot];
    if (request.replied) return Progress::Answered;
    // The flag is cleared even when the table of copies is full; the request then just goes on
    // waiting.
    if (std::exchange(request.resendDue, false) && request.copies < kMostCopies) {
        request.copiesSentMs[request.copies++] = now;
        request.lastSentMs = now;
        request.overAtUs = 0;
        return Progress::Resend;
    }
    // A camera that answered late meanwhile is waited for longer at once.
    const std::uint32_t wait = std::max(request.waitMs, replyWaitMs);
    if (elapsed(request.lastSentMs, now) < wait) return Progress::Waiting;
    // Only the first moment is kept: if it moved with every poll, the capture time, read before
    // nowUs, would keep trailing it. A reply already in the kernel's buffer at that moment thus
    // reaches take before Over is reported.
    if (request.overAtUs == 0) request.overAtUs = nowUs;
    return capturedUntilUs >= request.overAtUs ? Progress::Over : Progress::Waiting;
}

std::optional<Answers::LateAnswer> Answers::take(const std::uint8_t* reply, std::size_t length,
                                                 const std::uint8_t* source, std::uint32_t now)
{
    // The reply must hold at least one byte; handleFrame drops frames without one.
    const std::uint8_t opcode = reply[0];
    std::lock_guard<std::mutex> guard(lock);
    expire(now);
    Request* answered = oldestOutstanding(opcode);
    if (answered == nullptr) return std::nullopt;
    // Both times are read before the shift below removes the answered frame from its request.
    const std::uint32_t took = elapsed(answered->copiesSentMs[0], now);
    const std::uint32_t leastTook = elapsed(newestSent(opcode), now);
    std::copy(answered->copiesSentMs.begin() + 1, answered->copiesSentMs.end(), answered->copiesSentMs.begin());
    --answered->copies;
    // While another request's frame of the opcode awaits its answer, whose answer this is stays
    // open: the camera took at least as long as since the last of them went, which lengthens
    // the wait where it ran out before that (a camera late by more than a wait, asked again and
    // again), and otherwise tells nothing.
    const bool certain = !othersOutstanding(*answered);
    // With frames sent at 0 and 150 and an answer at 400, the answer took at least 250 ms; against
    // a wait of 100 that counts, and the wait becomes 500.
    if (certain)
        timeAnswer(took);
    else if (leastTook >= replyWaitMs)
        timeAnswer(leastTook);
    Request* waiting = waitingFor(opcode);
    if (waiting == answered) {
        store(*waiting, reply, length, source);
    } else if (waiting != nullptr) {
        // With different payloads, the resend leaves the waiting request two frames: the next
        // answer is matched to the older one and stored, and the other keeps the slot owed after
        // finish.
        if (samePayload(*answered, *waiting))
            store(*waiting, reply, length, source);
        else
            waiting->resendDue = true;
    }
    // A waiting slot stays its caller's even with no frames left; finish releases it.
    if (answered->state == Request::State::Owed && answered->copies == 0) answered->state = Request::State::Free;
    // The exchange comes last, so the single log entry is spent only on an answer that is both
    // certain and late. The wait returned already includes this answer.
    if (!certain || took < answered->waitMs || std::exchange(lateAnswerLogged, true)) return std::nullopt;
    return LateAnswer{took, replyWaitMs};
}

bool Answers::finish(std::size_t slot, std::uint8_t* data, std::array<std::uint8_t, 6>* answeredFrom)
{
    std::lock_guard<std::mutex> guard(lock);
    Request& request = requests[slot];
    const bool answered = request.replied;
    if (answered) {
        std::memcpy(data, request.reply, static_cast<std::size_t>(request.replyLength));
        if (answeredFrom != nullptr) *answeredFrom = request.replySource;
    }
    // An answered request can still be owed, when it was sent again and one copy has no answer
    // yet.
    const bool owed = request.etherType == g::kRequest && request.copies > 0;
    request.state = owed ? Request::State::Owed : Request::State::Free;
    return answered;
}

void Answers::reset()
{
    std::lock_guard<std::mutex> guard(lock);
    requests = {};
    // Old entries of answerMs may stay, as timeAnswer reads only as many as were timed since.
    answersTimed = 0;
    replyWaitMs = kReplyWaitMs;
    lateAnswerLogged = false;
}

// An owed request's frames whose answers can no longer come are forgotten, and the request
// with them.
void Answers::expire(std::uint32_t now)
{
    for (Request& request : requests) {
        if (request.state != Request::State::Owed) continue;
        const std::uint32_t window = std::max(kLateAnswerMs, request.waitMs);
        // Copies are ordered oldest first, so counting stops at the first one still in the window:
        // sent at 0 and 300, seen at 600 with a window of 500, only the first expires.
        std::size_t expired = 0;
        while (expired < request.copies && elapsed(request.copiesSentMs[expired], now) > window) ++expired;
        std::copy(request.copiesSentMs.begin() + static_cast<std::ptrdiff_t>(expired), request.copiesSentMs.end(),
                  request.copiesSentMs.begin());
        request.copies -= expired;
        if (request.copies == 0) request.state = Request::State::Free;
    }
}

Answers::Request* Answers::oldestOutstanding(std::uint8_t opcode)
{
    Request* oldest = nullptr;
    for (Request& request : requests)
        if (request.state != Request::State::Free && request.etherType == g::kRequest &&
            request.payload[0] == opcode && request.copies > 0 &&
            (oldest == nullptr || sentBefore(request.copiesSentMs[0], oldest->copiesSentMs[0])))
            oldest = &request;
    return oldest;
}

std::uint32_t Answers::newestSent(std::uint8_t opcode) const
{
    std::optional<std::uint32_t> newest;
    for (const Request& request : requests)
        if (request.state != Request::State::Free && request.etherType == g::kRequest &&
            request.payload[0] == opcode && request.copies > 0 &&
            (!newest || sentBefore(*newest, request.copiesSentMs[request.copies - 1])))
            newest = request.copiesSentMs[request.copies - 1];
    // The fallback is not reached from take, which has already found an outstanding frame of the
    // opcode.
    return newest.value_or(0);
}

Answers::Request* Answers::waitingFor(std::uint8_t opcode)
{
    // The first match suffices: the sender holds the camera's mutex from claim to finish, so one
    // request waits at a time.
    for (Request& request : requests)
        if (request.state == Request::State::Waiting && !request.replied && request.etherType == g::kRequest &&
            request.payload[0] == opcode)
            return &request;
    return nullptr;
}

bool Answers::othersOutstanding(const Request& answered) const
{
    return std::any_of(requests.begin(), requests.end(), [&](const Request& request) {
        // Identity is by address, so the argument must be the element in the table, not a copy.
        return &request != &answered && request.state != Request::State::Free && request.etherType == g::kRequest &&
               request.payload[0] == answered.payload[0] && request.copies > 0;
    });
}

void Answers::timeAnswer(std::uint32_t tookMs)
{
    answerMs[answersTimed++ % answerMs.size()] = tookMs;
    const std::size_t timed = std::min(answersTimed, answerMs.size());
    const std::uint32_t longest =
        *std::max_element(answerMs.begin(), answerMs.begin() + static_cast<std::ptrdiff_t>(timed));
    // A longest time of 30 ms gives 100, 180 gives 360, and 700 gives 1000.
    replyWaitMs = std::clamp(2 * longest, kReplyWaitMs, kLongestReplyWaitMs);
}

}  // namespace qgige
