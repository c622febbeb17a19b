#pragma once

// The requests of one camera that await their answers, and those whose answers may still come
// after their wait ran out (owed). A camera answers its requests in order, and an answer
// repeats only its request's opcode: each answer is taken as the one of the oldest request
// frame of its opcode sent and not answered yet, up to half a second after it was sent (an
// answer lost on the wire, or a request, leaves its frame there until then). A request waiting
// behind an owed one of its opcode with another payload cannot tell whose the first answer
// is: it is sent once more, and takes the answer that comes after that first one; a request
// whose payload equals the owed one's takes either. A request goes out at once, whatever is owed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include <qCam/CooledProtocol.h>

namespace qgige {

class Answers {
public:
    static constexpr std::size_t kSlots = 8;
    // The first wait for an answer, and the longest.
    static constexpr std::uint32_t kReplyWaitMs = 100;
    static constexpr std::uint32_t kLongestReplyWaitMs = 1000;
    // An answer that comes this long after its request frame was sent (or its wait, if longer)
    // still counts as late, not lost.
    static constexpr std::uint32_t kLateAnswerMs = 500;

    // Claims a slot for a request about to be sent, at `now` (a free one, else the one owed
    // longest); none when all eight wait. Only requests of ether type 0x8886 are ever answered.
    std::optional<std::size_t> claim(std::uint16_t etherType, const std::uint8_t* payload, std::int32_t length,
                                     std::uint32_t now);

    enum class Progress {
        Waiting,
        Answered,
        Resend,  // the request is sent once more (already counted as sent): the caller sends it
        Over,    // the wait ran out
    };
    // Where the request's wait stands at `now`, when the wall clock reads `nowUs`. The wait
    // counts from its last frame sent, and runs out only once this machine has taken in every
    // frame that reached it before the wait was found over: `capturedUntilUs` tells on the wall
    // clock (microseconds, as the kernel stamps frames) up to when it has.
    Progress poll(std::size_t slot, std::uint32_t now, std::int64_t nowUs, std::int64_t capturedUntilUs);

    // A reply frame's payload (opcode first) from `source`, arrived at `now`. When it is the
    // camera's first answer after its request's wait ran out, the lateness and the wait from
    // now on, for the log.
    struct LateAnswer {
        std::uint32_t latenessMs = 0;
        std::uint32_t waitMs = 0;
    };
    std::optional<LateAnswer> take(const std::uint8_t* reply, std::size_t length, const std::uint8_t* source,
                                   std::uint32_t now);

    // Ends the request: its answer over `data` (the reply's length) and where it came from,
    // when it came. The slot is the caller's no more; one whose frames may still be answered
    // stays owed.
    bool finish(std::size_t slot, std::uint8_t* data, std::array<std::uint8_t, 6>* answeredFrom);

    // Every slot free, and the wait back to 100 ms.
    void reset();

private:
    static constexpr std::size_t kMostCopies = 8;

    struct Request {
        enum class State { Free, Waiting, Owed };
        State state = State::Free;
        std::uint16_t etherType = 0;
        std::uint8_t payload[qcam::protocol::gige::kMaxPayload] = {};
        std::int32_t length = 0;
        std::uint32_t waitMs = 0;  // the wait when it was claimed
        // The frames sent for it whose answers have not come, oldest first: when each went.
        std::array<std::uint32_t, kMostCopies> copiesSentMs{};
        std::size_t copies = 0;
        std::uint32_t lastSentMs = 0;
        std::int64_t overAtUs = 0;  // when its wait was first found over (0: not yet)
        bool resendDue = false;
        bool replied = false;
        std::uint8_t reply[qcam::protocol::gige::kMaxReply] = {};
        std::int32_t replyLength = 0;
        std::array<std::uint8_t, 6> replySource{};
    };

    void expire(std::uint32_t now);
    Request* oldestOutstanding(std::uint8_t opcode);
    // When the last frame of the opcode still awaiting its answer was sent.
    std::uint32_t newestSent(std::uint8_t opcode) const;
    Request* waitingFor(std::uint8_t opcode);
    bool othersOutstanding(const Request& request) const;
    void timeAnswer(std::uint32_t tookMs);
    static bool samePayload(const Request& a, const Request& b);
    static void store(Request& request, const std::uint8_t* reply, std::size_t length, const std::uint8_t* source);

    std::mutex lock;  // guards every member below
    std::array<Request, kSlots> requests;
    // How long the last eight answers took: the wait is twice the longest, from 100 ms up to a
    // second, so a camera that answered late once is waited for longer only until it has
    // answered promptly eight times.
    std::array<std::uint32_t, 8> answerMs{};
    std::size_t answersTimed = 0;
    std::uint32_t replyWaitMs = kReplyWaitMs;
    bool lateAnswerLogged = false;
};

}  // namespace qgige
