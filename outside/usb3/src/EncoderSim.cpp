/*
 * Simulates a video encoder behind a table of C-style functions, with AviWriter producing a real
 * file. Creating an encoder hands out the head of a larger object, whose writer appears at the
 * first successful open and then takes the frames. Process-wide state holds the scripted
 * behaviour, a log of open requests and the count of live encoders, which tests set and read from
 * outside.
 */
#include <outside/usb3/AviWriter.h>
#include <outside/usb3/EncoderSim.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace outside::usb3 {

namespace {

struct EncoderState {
    std::mutex mutex;  // guards behaviour, opens
    EncoderBehaviour behaviour;
    std::vector<EncoderOpen> opens;
    std::atomic<int> live{0};
};

EncoderState& encoderState()
{
    static EncoderState instance;
    return instance;
}

// The head must come first: callers hold only its address, which writerOf and destroy cast back to
// the whole object.
struct EncoderObject {
    AviEncoder head;
    AviWriter* writer;
};

AviWriter*& writerOf(AviEncoder* head)
{
    return reinterpret_cast<EncoderObject*>(head)->writer;
}

// JPEG quality for the settings record's quality codes.
int jpegQualityFor(int32_t code)
{
    return code == kEncoderQualityBest ? 95 : code == kEncoderQualityGood ? 85 : 60;
}

// Each request is logged before it can fail, so refused opens show up in encoderOpens too. The
// behaviour is copied under the lock, and the file work runs without it.
int openEncoder(AviEncoder* head, const EncoderSettings* settings, int)
{
    EncoderBehaviour behaviour;
    {
        std::lock_guard<std::mutex> guard(encoderState().mutex);
        behaviour = encoderState().behaviour;
        encoderState().opens.push_back(EncoderOpen{settings->path ? settings->path : "", settings->width,
                                                   settings->height, settings->framesPerSecond, settings->quality});
    }
    if (behaviour.openError != 0)
        return behaviour.openError;
    auto writer = std::make_unique<AviWriter>();
    if (!settings->path || settings->width <= 0 || settings->height <= 0 ||
        !writer->open(settings->path, settings->width, settings->height, settings->framesPerSecond,
                      jpegQualityFor(settings->quality)))
        return 2;
    // An earlier writer is replaced only after the new file has opened; a failed open leaves it in
    // place.
    delete writerOf(head);
    writerOf(head) = writer.release();
    return 0;
}

void writeFrame(AviEncoder* head, const uint8_t* frame, int32_t* runningSize, uint32_t, uint32_t)
{
    AviWriter* writer = writerOf(head);
    if (!writer || !frame)
        return;
    const bool written = writer->writeFrame(frame);
    // The size is reported in whole units of 1024 bytes: 1536 bytes give 1.
    if (runningSize)
        *runningSize = written ? static_cast<int32_t>(writer->fileBytes() / 1024) : kEncoderWriteFailed;
}

// The writer stays attached with its file closed, so a frame sent afterwards reports
// kEncoderWriteFailed.
void finish(AviEncoder* head)
{
    if (AviWriter* writer = writerOf(head))
        writer->finish();
}

// Closes the file without finishing it; the index and totals are written only if finish ran
// before.
void destroy(AviEncoder* head, int)
{
    delete writerOf(head);
    delete reinterpret_cast<EncoderObject*>(head);
    --encoderState().live;
}

const AviEncoderOps& encoderOps()
{
    static const AviEncoderOps ops = [] {
        AviEncoderOps o{};
        o.destroy = destroy;
        o.open = openEncoder;
        o.writeFrame = writeFrame;
        o.finish = finish;
        return o;
    }();
    return ops;
}

}  // namespace

void setEncoderBehaviour(const EncoderBehaviour& behaviour)
{
    std::lock_guard<std::mutex> guard(encoderState().mutex);
    encoderState().behaviour = behaviour;
}

std::vector<EncoderOpen> encoderOpens()
{
    std::lock_guard<std::mutex> guard(encoderState().mutex);
    return encoderState().opens;
}

int liveEncoders()
{
    return encoderState().live;
}

// Leaves the live count alone, since encoders created earlier still exist and will lower it when
// destroyed.
void resetEncoder()
{
    std::lock_guard<std::mutex> guard(encoderState().mutex);
    encoderState().behaviour = EncoderBehaviour{};
    encoderState().opens.clear();
}

AviEncoder* createSimulatedEncoder()
{
    {
        std::lock_guard<std::mutex> guard(encoderState().mutex);
        if (encoderState().behaviour.createNothing)
            return nullptr;
    }
    auto* object = new EncoderObject{};
    object->head.ops = &encoderOps();
    ++encoderState().live;
    return &object->head;
}

}  // namespace outside::usb3
