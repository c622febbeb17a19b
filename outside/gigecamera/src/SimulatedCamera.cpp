/*
 * Plays the camera's side of the protocol on a link with three threads. The request thread decodes
 * frames in handle and handleSensorAccess, changes the camera and sensor registers and answers
 * reads. The streaming thread takes a snapshot of that state for each frame, has Sensor::layout
 * turn the registers into a RawLayout, renders it and sends numbered packets; the third thread
 * sends heartbeats. Shared state is guarded by `mutex`, which is not held while rendering or
 * sending. `frameInTransit` orders mode switches against a frame's first packet and is taken
 * before `mutex` wherever both are held.
 */
#include <outside/gige/SimulatedCamera.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <yrgige/Protocol.h>

namespace outside::gige {

namespace p = yrgige::protocol;

namespace {

using Clock = std::chrono::steady_clock;

// The form selects the start-up registers, the way layout reads the window, and how
// handleSensorAccess splits a request.
enum class Access { Register8, Register16, Address16 };

// What the camera of each model is built from.
struct Model {
    const char* name;
    Access access;
    int sensorWidth, sensorHeight;
    ColourFilter filter;
    bool filterFollowsSensor;
    uint16_t chipVersion;
    int columnBase, rowBase;  // window origin registers at the sensor's left and top edge
    // The exposure in rows: its register (0: the sensor has none), the register of its upper
    // bits (0: none), and the time of one row at the full frame.
    uint16_t exposureRows, exposureRowsHigh;
    double rowMicroseconds;
};

// Row times at the full frame: the 752-wide sensors (blanking 0x05 + width 0x04) at 27 MHz;
// 0x8431, 0x1621 and 0x1801 columns and blanking at 48 MHz; 0x2401 16.5 us; 0x2C01 its line
// length at 160 MHz; the 0xC9 sensors 10 us.
const Model kModels[] = {
    {"JX716DK", Access::Register8, 752, 480, ColourFilter::BGGR, false, 0x1324, 1, 4, 0x0B, 0, 845 / 27.0},
    {"JX716DW", Access::Register8, 752, 480, ColourFilter::Mono, false, 0x1324, 1, 4, 0x0B, 0, 845 / 27.0},
    {"JX248DW", Access::Register8, 1280, 1024, ColourFilter::Mono, true, 0x8431, 20, 12, 0x09, 0, 1505 / 48.0},
    {"JX935DK", Access::Register8, 2048, 1536, ColourFilter::GRBG, true, 0x1621, 32, 20, 0x09, 0x08, 1380 / 48.0},
    {"JX472DK", Access::Register8, 2592, 1944, ColourFilter::RGGB, true, 0x1801, 16, 54, 0x09, 0x08, 1747 / 48.0},
    {"JX472DW", Access::Register8, 2592, 1944, ColourFilter::Mono, true, 0x1801, 16, 54, 0x09, 0x08, 1747 / 48.0},
    {"JX251DK", Access::Address16, 1280, 1024, ColourFilter::RGGB, true, 0, 0, 0, 0xC9, 0, 10.0},
    {"JX251DW", Access::Address16, 1280, 1024, ColourFilter::Mono, true, 0, 0, 0, 0xC9, 0, 10.0},
    {"JX263DW", Access::Address16, 1280, 1024, ColourFilter::Mono, true, 0, 0, 0, 0, 0, 0.0},
    {"JX237DK", Access::Register16, 3664, 2748, ColourFilter::GRBG, true, 0x2C01, 112, 8, 0x0202, 0, 7696 / 160.0},
    {"JX284DW", Access::Register16, 1280, 960, ColourFilter::Mono, false, 0x2401, 2, 4, 0x3012, 0, 16.5},
    {"JX284DK", Access::Register16, 1280, 960, ColourFilter::GRBG, false, 0x2401, 2, 4, 0x3012, 0, 16.5},
};

// An unknown name yields the fifth entry, JX472DK, so reordering the table changes the fallback.
// The reference stays valid because the table is static; Sensor keeps it.
const Model& modelNamed(const std::string& name)
{
    for (const Model& model : kModels)
        if (name == model.name)
            return model;
    return kModels[4];
}

// Compares the text, since == on two character pointers would compare addresses.
bool is(const Model& model, const char* name)
{
    return std::strcmp(model.name, name) == 0;
}

// High byte first: 0x12, 0x34 reads as 0x1234. The caller makes sure that two bytes are there.
uint16_t read16(const uint8_t* data)
{
    return static_cast<uint16_t>(data[0] << 8 | data[1]);
}

// The counterpart of read16, high byte first. The frame must already reach past offset + 1, as
// nothing is appended.
void put16(std::vector<uint8_t>& frame, size_t offset, uint16_t value)
{
    frame[offset] = static_cast<uint8_t>(value >> 8);
    frame[offset + 1] = static_cast<uint8_t>(value);
}

// The 16-bit sensors' global gain and the colour gains (green 1, green 2, red, blue) it sets.
constexpr uint16_t kGlobalGain16 = 0x305E;
constexpr uint16_t kColourGains16[4] = {0x3056, 0x305C, 0x305A, 0x3058};

// The gain of a 5/7/8-type gain code, in steps of 1/8.
double codedGain(uint16_t code)
{
    // With both bits set the upper byte counts eighths on top of 6: 0x0160 gives (1 + 48) / 8 =
    // 6.125.
    if ((code & 0x60) == 0x60)
        return ((code >> 8) + 48) / 8.0;
    // The integer division drops the two lowest bits, so the gain moves in steps of 0.5: 0x50 to
    // 0x53 give 4.0, 0x54 gives 4.5.
    if ((code & 0x40) != 0)
        return (((code & 0x3F) / 4 - 4) * 4 + 32) / 8.0;
    // Plain eighths: 8 is gain 1.0 and 0x18 is 3.0. Code 0 counts as unit gain, not as black.
    return code == 0 ? 1.0 : code / 8.0;
}

}  // namespace

// The sensor's register file in its access form.
struct SimulatedCamera::Sensor {
    // Fills the registers so that layout() yields the whole sensor, unmirrored, unbinned and at
    // unit gain. Each value is the inverse of a formula in layout(), so the two must be changed
    // together.
    Sensor(const Model& chosen, double unitExposureMicroseconds)
        : model(chosen), unitExposure(unitExposureMicroseconds)
    {
        const int w = model.sensorWidth;
        const int h = model.sensorHeight;
        if (model.access == Access::Register8) {
            registers[0x00] = model.chipVersion;
            const bool small = is(model, "JX716DK") || is(model, "JX716DW");
            // The larger sensors hold the size plus 3, which layout() takes off again: 2592
            // columns are stored as 2595.
            registers[0x04] = uint16_t(small ? w : w + 3);
            registers[0x03] = uint16_t(small ? h : h + 3);
            // The 752-wide sensors keep the column origin in 0x01 and the row origin in 0x02; the
            // others have them the other way round.
            registers[small ? 0x01 : 0x02] = uint16_t(model.columnBase);
            registers[small ? 0x02 : 0x01] = uint16_t(model.rowBase);
            // Code 8 is gain 1.0 in codedGain.
            for (uint16_t gain : {0x35, 0x2B, 0x2E, 0x2D, 0x2C})
                registers[gain] = 8;
        } else if (model.access == Access::Register16) {
            registers[0x0000] = model.chipVersion;
            if (is(model, "JX237DK")) {
                registers[0x034C] = uint16_t(w);
                registers[0x034E] = uint16_t(h);
                registers[0x0344] = 112;
                registers[0x0346] = 8;
            } else {
                registers[0x3004] = 2;
                registers[0x3002] = 4;
                // The end register counts from the start register: 1280 columns give 1285, and
                // layout() gets back 1285 - 2 - 3 = 1280.
                registers[0x3008] = uint16_t(w + 5);
                registers[0x3006] = uint16_t(h + 7);
                // These gains count in steps of 1/32, so 32 is unit gain.
                for (uint16_t gain : kColourGains16)
                    registers[gain] = 32;
                registers[kGlobalGain16] = 32;
            }
        } else {
            // The high byte is the last block of eight columns, the low byte the first: 1280
            // columns give 0x9F00, blocks 0 to 159.
            registers[0x100] = uint16_t((w / 8 - 1) << 8);
            registers[0x101] = 0;
            registers[0x102] = uint16_t(h - 1);
        }
        if (model.exposureRows != 0) {
            // The start exposure in whole rows: 80 ms on JX472DK is 80000 / 36.396, rounded to
            // 2198 rows, so exposureFactor begins close to 1.
            const auto rows = static_cast<uint32_t>(std::lround(unitExposure / model.rowMicroseconds));
            if (model.exposureRowsHigh != 0) {
                registers[model.exposureRows] = uint16_t(rows & 0xFFFF);
                registers[model.exposureRowsHigh] = uint16_t(rows >> 16);
            } else {
                // Without a register for the upper bits a long exposure stops at 65535 rows
                // instead of wrapping to a short one.
                registers[model.exposureRows] = uint16_t(std::min(rows, 0xFFFFu));
            }
        }
    }

    // A write in the sensor's own form. The global gain of the 16-bit colour-gain sensors is
    // no gain of its own: writing it writes the four colour gains.
    void write(uint16_t reg, uint16_t value)
    {
        registers[reg] = value;
        // Writing 64 here sets the four colours to gain 2.0. A colour gain written afterwards
        // replaces its own value only, so the order of the writes matters.
        if (model.access == Access::Register16 && reg == kGlobalGain16)
            for (uint16_t colour : kColourGains16)
                registers[colour] = value;
    }

    // How much light the exposure gathers, against the exposure that renders the scene at its
    // own levels.
    double exposureFactor() const
    {
        // Without an exposure register the picture keeps the scene's own brightness.
        if (model.exposureRows == 0)
            return 1.0;
        uint32_t rows = at(model.exposureRows);
        // Only four upper bits count: 0x0002 above 0x0100 makes 0x20100 rows.
        if (model.exposureRowsHigh != 0)
            rows |= uint32_t(at(model.exposureRowsHigh) & 0xF) << 16;
        // Proportional, with no upper limit here: twice the rows give twice the level, and
        // clampByte saturates when the pixel is rendered. Zero rows give a black frame.
        return rows * model.rowMicroseconds / unitExposure;
    }

    // A register that was never written reads as 0, and looking it up adds no entry.
    uint16_t at(uint16_t reg) const
    {
        const auto found = registers.find(reg);
        return found == registers.end() ? 0 : found->second;
    }

    // Reads window, origin, mirroring, binning and gains from the registers of the model's family,
    // then finishes them the same way for each. Window sizes are in sensor pixels until the
    // division by the binning near the end. The caller holds `mutex`.
    RawLayout layout(const double cast[3]) const
    {
        RawLayout l;
        l.sensorWidth = model.sensorWidth;
        l.sensorHeight = model.sensorHeight;
        l.filter = model.filter;
        l.filterFollowsSensor = model.filterFollowsSensor;
        int windowWidth = model.sensorWidth;
        int windowHeight = model.sensorHeight;
        uint16_t mirror = 0;
        uint16_t rowBit = 0x8000;
        uint16_t columnBit = 0x4000;
        double gains[3] = {1.0, 1.0, 1.0};
        // Tested before the general 8-bit branch, because these sensors share its access form but
        // have their own origin and mirror registers. Their gains stay at 1.
        if (is(model, "JX716DK") || is(model, "JX716DW")) {
            windowWidth = at(0x04);
            windowHeight = at(0x03);
            l.x0 = at(0x01) - model.columnBase;
            l.y0 = at(0x02) - model.rowBase;
            mirror = at(0x0D);
            rowBit = 0x10;
            columnBit = 0x20;
        } else if (model.access == Access::Register8) {
            // The full-resolution readout takes the window size plus 3; the binning modes the
            // window size less 1.
            const bool binning = is(model, "JX248DW") ? (at(0x20) & 0x18) != 0 || (at(0x1E) & 0x0C) != 0
                                                      : at(0x22) != 0 || at(0x23) != 0;
            // In full readout 2595 gives 2592 columns. In a binning mode 2591 gives the same 2592,
            // which binning by 2 then turns into 1296 delivered columns.
            windowWidth = binning ? at(0x04) + 1 : at(0x04) - 3;
            windowHeight = binning ? at(0x03) + 1 : at(0x03) - 3;
            mirror = at(0x20);
            // Columns start two further on while the columns are mirrored.
            l.x0 = at(0x02) - model.columnBase - ((mirror & columnBit) != 0 && is(model, "JX472DK") ? 2 : 0);
            l.y0 = at(0x01) - model.rowBase;
            // The global gain multiplies each colour: global 0x10 (2.0) with red 0x0C (1.5) makes
            // 3.0.
            const double global = codedGain(at(0x35));
            gains[0] = codedGain(at(0x2D)) * global;
            gains[1] = codedGain(at(0x2B)) * global;
            gains[2] = codedGain(at(0x2C)) * global;
            if (is(model, "JX472DK") || is(model, "JX472DW")) {
                // The low four bits hold the factor less 1: 0 reads each row, 1 bins by 2, 3 by 4.
                l.binY = (at(0x22) & 0xF) + 1;
                l.binX = (at(0x23) & 0xF) + 1;
            } else if (is(model, "JX935DK")) {
                // Each of the three bits doubles the factor: 0x01 gives 2, 0x03 gives 4, 0x23
                // gives 8.
                const auto factor = [](uint16_t v) {
                    return ((v & 0x01) != 0 ? 2 : 1) * ((v & 0x02) != 0 ? 2 : 1) * ((v & 0x20) != 0 ? 2 : 1);
                };
                l.binY = factor(at(0x22));
                l.binX = factor(at(0x23));
            } else {
                // The 4x bits of 0x1E win over the 2x bits of 0x20. `mirror` already holds 0x20,
                // which carries binning and mirroring together, and one factor serves both
                // directions.
                const int bin = (at(0x1E) & 0x0C) != 0 ? 4 : (mirror & 0x18) != 0 ? 2 : 1;
                l.binX = l.binY = bin;
            }
        } else if (model.access == Access::Register16) {
            if (is(model, "JX237DK")) {
                windowWidth = at(0x034C);
                windowHeight = at(0x034E);
                l.x0 = at(0x0344) - 112;
                l.y0 = at(0x0346) - 8;
            } else {
                windowWidth = at(0x3008) - at(0x3004) - 3;
                windowHeight = at(0x3006) - at(0x3002) - 3;
                l.x0 = at(0x3004) - 2;
                l.y0 = at(0x3002) - 4;
                gains[0] = at(0x305A) / 32.0;
                gains[1] = at(0x3056) / 32.0;
                gains[2] = at(0x3058) / 32.0;
            }
            mirror = at(0x3040);
        } else if (!is(model, "JX263DW")) {
            // Blocks of eight columns, last block in the high byte: 0x4F10 starts at 16 * 8 = 128
            // and is (80 - 16) * 8 = 512 wide. JX263DW skips this and shows its whole sensor
            // whatever is written.
            const uint16_t columns = at(0x100);
            l.x0 = (columns & 0xFF) * 8;
            windowWidth = (((columns >> 8) + 1) - (columns & 0xFF)) * 8;
            l.y0 = at(0x101);
            windowHeight = at(0x102) - at(0x101) + 1;
        }
        l.flipRows = (mirror & rowBit) != 0;
        l.flipColumns = (mirror & columnBit) != 0;
        // At least one pixel each way, even when the registers describe an empty or negative
        // window, so sendFrame has at least one byte to send.
        l.width = std::max(windowWidth / l.binX, 1);
        l.height = std::max(windowHeight / l.binY, 1);
        // An origin before the sensor's edge is pulled back to 0; on JX472DK the shift for
        // mirrored columns gives -2 at the base position.
        l.x0 = std::max(l.x0, 0);
        l.y0 = std::max(l.y0, 0);
        const double exposure = exposureFactor();
        // The cast can cancel a register gain: red 13/32 with a cast of 32/13 comes out at 1.0.
        // Exposure scales the three channels alike.
        for (int c = 0; c < 3; ++c)
            l.gain[c] = gains[c] * cast[c] * exposure;
        return l;
    }

    const Model& model;
    const double unitExposure;  // microseconds
    std::map<uint16_t, uint16_t> registers;
};

// The names come in table order. Checking a name against this list matters because modelNamed
// replaces an unknown one without notice.
std::vector<std::string> simulatedModels()
{
    std::vector<std::string> names;
    for (const Model& model : kModels)
        names.push_back(model.name);
    return names;
}

// `settings` is declared before `sensor`, so it is complete when the sensor is built from it.
SimulatedCamera::SimulatedCamera(std::shared_ptr<yrgige::Link> cameraLink, Settings chosen)
    : link(std::move(cameraLink)),
      settings(std::move(chosen)),
      sensor(std::make_unique<Sensor>(modelNamed(settings.model), settings.unitExposureMs * 1000.0)),
      framesPerSecond(settings.framesPerSecond)
{
    // Register 0 holds the model's chip version until this replaces it.
    if (settings.chipVersion != 0)
        sensor->write(0x00, settings.chipVersion);
    // The high word goes on top: 0x0002 and 0x010C make 0x0002010C.
    registers[p::kRegFirmware] = uint32_t(settings.firmwareHigh) << 16 | settings.firmwareLow;
    registers[p::kRegPayload] = p::kSmallPayload;
    registers[p::kRegMaxFrameRate] = settings.maxFrameRate;
    const std::string model = settings.reportedModel.empty() ? settings.model : settings.reportedModel;
    // Three texts of 32 bytes, eight registers each. The model may fill its 32 bytes without a
    // closing zero; the other two stop at 31, so their last byte stays zero.
    std::memcpy(texts.data(), model.data(), std::min<size_t>(model.size(), 32));
    std::memcpy(texts.data() + 32, settings.userNumber.data(), std::min<size_t>(settings.userNumber.size(), 31));
    std::memcpy(texts.data() + 64, settings.factorySerial.data(), std::min<size_t>(settings.factorySerial.size(), 31));
    // The threads start last, because they use the registers and texts filled above.
    requestServer = std::thread([this] { serveRequests(); });
    streamer = std::thread([this] { stream(); });
    heartbeat = std::thread([this] { beat(); });
}

// The flag must fall before the joins, as the three loops end only when they see it. The joins
// must finish before the members go away, since the threads still use them. A frame being sent is
// completed first.
SimulatedCamera::~SimulatedCamera()
{
    running = false;
    requestServer.join();
    streamer.join();
    heartbeat.join();
}

// The heartbeat keeps its own pace, whatever the camera is sending.
void SimulatedCamera::beat()
{
    while (running) {
        sendHeartbeat();
        const auto next = Clock::now() + std::chrono::milliseconds(settings.heartbeatMs);
        // Sleeps in slices of at most 10 ms, so that shutdown need not wait for the rest of a
        // heartbeat period.
        while (running && Clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(settings.heartbeatMs, 10)));
    }
}

// Requests are answered as they come, whatever frame is being sent meanwhile.
void SimulatedCamera::serveRequests()
{
    while (running) {
        yrgige::ReceivedFrame frame;
        // The limited wait lets the loop look at `running` even when no request comes. Replies are
        // sent from this thread, so a delayed reply holds up the requests behind it too.
        if (link->receive(frame, 20))
            handle(frame.data, frame.length);
    }
}

// Frames go out at the frame rate in free run, and one batch per trigger otherwise.
void SimulatedCamera::stream()
{
    // An hour in the past makes the first free-run frame due as soon as streaming is on. This
    // local is a time and hides the member of the same name, which holds frame bytes.
    auto lastFrame = Clock::now() - std::chrono::hours(1);
    while (running) {
        const auto now = Clock::now();
        bool frameDue = false;
        bool inFreeRun = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Worked out anew on each pass, so a changed rate applies at once: 8 frames per second
            // give 125000 microseconds.
            const auto period = std::chrono::microseconds(static_cast<int64_t>(1e6 / framesPerSecond));
            if (streamingLocked()) {
                if (freeRun && now - lastFrame >= period) {
                    frameDue = inFreeRun = true;
                    // Counting from now, not from when the frame was due, means that a late frame
                    // is not followed by a burst to catch up.
                    lastFrame = now;
                } else if (!freeRun && pendingTriggerFrames > 0) {
                    // One frame per pass; while some are pending the loop does not sleep, so a
                    // batch goes out back to back.
                    frameDue = true;
                    --pendingTriggerFrames;
                }
            }
        }
        if (frameDue)
            sendFrame(inFreeRun);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// sendFrame calls this while it holds `frameInTransit`; that matches the lock order in handle.
bool SimulatedCamera::stillInFreeRun() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return freeRun;
}

// The caller holds `mutex`. A control register that was never written counts as streaming off.
bool SimulatedCamera::streamingLocked() const
{
    const auto found = registers.find(p::kRegControl);
    return found != registers.end() && (found->second & p::kControlStreamOn) != 0;
}

// Must be called without `mutex`, which it takes itself. The delay is slept without the lock, so
// streaming and heartbeats carry on.
void SimulatedCamera::reply(const std::vector<uint8_t>& frame)
{
    uint32_t delay = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (silentRequests > 0) {
            // Only requests that would be answered reach this point, so a write does not use up
            // the count.
            --silentRequests;
            return;
        }
        delay = replyDelayMs;
    }
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    link->send(frame.data(), frame.size());
    std::lock_guard<std::mutex> lock(mutex);
    ++replies;
}

// Decodes one request by the tag behind the addresses and applies it under `mutex`. Branches that
// go on to lock the mutex again, through reply or handleSensorAccess, release it first.
void SimulatedCamera::handle(const uint8_t* frame, size_t length)
{
    // Frames that are too short or addressed elsewhere are dropped before the log, so requests()
    // does not show them.
    if (length < p::kBodyOffset || !std::equal(frame, frame + 6, std::begin(p::kCameraAddress)))
        return;
    const uint8_t* requester = frame + p::kSourceOffset;
    const char* tag = reinterpret_cast<const char*>(frame + p::kTagOffset);
    // A switch between free run and trigger operation waits for a frame's first packet on its
    // way (sendFrame).
    std::unique_lock<std::mutex> betweenFrames(frameInTransit, std::defer_lock);
    // Taken before `mutex`, because sendFrame holds it while it locks `mutex`; the opposite order
    // could deadlock. Other requests do not wait here.
    if (std::memcmp(tag, p::kSnapshotMode, 4) == 0)
        betweenFrames.lock();
    std::unique_lock<std::mutex> lock(mutex);
    // Logged before decoding, so a request with an unknown tag appears as well.
    requestLog.emplace_back(frame, frame + length);
    // Image packets and heartbeats go to whoever sent the latest request; until the first one the
    // address is all zero.
    std::copy(requester, requester + 6, hostAddress.begin());

    if (std::memcmp(tag, p::kRegisterRead, 2) == 0 && length >= 22) {
        const uint16_t address = read16(frame + 16);
        const int count = frame[21];
        // Four bytes for each register asked for, already zero, so a count of 0 gives an answer
        // without values.
        std::vector<uint8_t> answer(p::kBodyOffset + 4 * size_t(count), 0);
        std::copy(requester, requester + 6, answer.begin());
        std::copy(std::begin(p::kCameraAddress), std::end(p::kCameraAddress), answer.begin() + 6);
        // The length field leaves out the 14 bytes of addresses and length itself.
        put16(answer, 12, uint16_t(answer.size() - 14));
        std::memcpy(answer.data() + 14, p::kRegisterReply, 2);
        put16(answer, 16, address);
        for (int i = 0; i < count; ++i) {
            const uint16_t at = uint16_t(address + i);
            // Text registers are copied byte by byte as stored; the others go out as numbers, high
            // word first, with 0 for one that was never written.
            if (at >= p::kRegModel && at < p::kRegModel + 24) {
                std::memcpy(answer.data() + 18 + 4 * i, texts.data() + 4 * (at - p::kRegModel), 4);
            } else {
                const auto found = registers.find(at);
                const uint32_t value = found == registers.end() ? 0 : found->second;
                put16(answer, 18 + 4 * size_t(i), uint16_t(value >> 16));
                put16(answer, 20 + 4 * size_t(i), uint16_t(value));
            }
        }
        // reply locks `mutex` itself, and a std::mutex cannot be locked twice by one thread.
        lock.unlock();
        reply(answer);
        return;
    }
    if (std::memcmp(tag, p::kRegisterWrite, 2) == 0) {
        const uint16_t address = read16(frame + 16);
        // As many whole values as the frame holds, to consecutive addresses; up to three bytes
        // left at the end are ignored.
        for (size_t i = 0; p::kBodyOffset + 4 * i + 4 <= length; ++i) {
            const uint16_t at = uint16_t(address + i);
            const uint8_t* record = frame + p::kBodyOffset + 4 * i;
            const uint32_t value = uint32_t(read16(record)) << 16 | read16(record + 2);
            // Logged before the checks below, so a refused payload size is listed too.
            registerLog.emplace_back(at, value);
            // Starts eight registers in, past the model text: a write there is logged but does not
            // change the text that reads return.
            if (at >= p::kRegModel + 8 && at < p::kRegModel + 24) {
                std::memcpy(texts.data() + 4 * (at - p::kRegModel), record, 4);
                continue;
            }
            if (at == p::kRegPayload) {
                // The shift drops the top byte of the firmware word, so 0x0002010C is compared as
                // 0x02010C00.
                const bool largePayloads = int32_t((registers[p::kRegFirmware]) << 8) >= p::kLargePayloadFirmware;
                // Older firmware keeps its small payload. Zero is refused because sendFrame
                // divides by this value.
                if (!largePayloads || (value & 0xFFFF) == 0)
                    continue;
                registers[at] = value & 0xFFFF;
                continue;
            }
            registers[at] = value;
        }
        return;
    }
    if (std::memcmp(tag, p::kSensorAccess, 4) == 0) {
        lock.unlock();
        handleSensorAccess(frame, length, requester);
        return;
    }
    if (std::memcmp(tag, p::kSnapshotMode, 4) == 0 && length >= 22) {
        // The top bit selects free run. Frames still pending from earlier triggers are dropped, so
        // an old batch does not run on into the new mode.
        freeRun = (frame[18] & 0x80) != 0;
        pendingTriggerFrames = 0;
        return;
    }
    if (std::memcmp(tag, p::kCommandPrefix, 3) == 0 && length >= 18) {
        const uint8_t code = frame[17];
        // A trigger during free run has no effect. Otherwise batches add up: with an image count
        // of 3, two quick triggers leave six frames to send.
        if (code == p::kSoftwareTrigger && !freeRun)
            pendingTriggerFrames += int(imageCount);
        else if (code == p::kImageCount && length >= 22)
            imageCount = uint32_t(read16(frame + 18)) << 16 | read16(frame + 20);
    }
}

// The sensor's access form and the frame length together decide how the bytes are read. Must be
// called without `mutex`; it locks for the register work and lets go before the reply.
void SimulatedCamera::handleSensorAccess(const uint8_t* frame, size_t length, const uint8_t* requester)
{
    if (length < p::kBodyOffset + 4)
        return;  // not one record
    // The answer starts as a copy of the request, so register numbers come back as they were sent
    // and only the value bytes are filled in.
    std::vector<uint8_t> answer(frame, frame + length);
    std::copy(requester, requester + 6, answer.begin());
    std::copy(std::begin(p::kCameraAddress), std::end(p::kCameraAddress), answer.begin() + 6);
    std::memcpy(answer.data() + 14, p::kSensorReply, 4);
    bool read = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& file = sensor->registers;
        const Access access = sensor->model.access;
        const size_t records = (length - p::kBodyOffset) / 4;
        const uint8_t first = frame[18];
        if (access == Access::Address16 && length == 22) {
            // One word carries the write flag and a 15-bit address; the value follows in the next
            // two bytes.
            const uint16_t word = read16(frame + 18);
            const bool write = (word & p::kAddressWriteBit) != 0;
            const uint16_t address = uint16_t(word & 0x7FFF);
            read = !write;
            if (write) {
                file[address] = read16(frame + 20);
                sensorLog.push_back({SensorWrite::Form::Address16, address, file[address]});
            } else {
                put16(answer, 20, file[address]);
            }
        } else if (access == Access::Register16 && (first & 0xFE) == 0x20 && length == 22) {
            const uint16_t reg = read16(frame + 19);
            read = (first & 1) != 0;
            if (read) {
                // A single-byte read returns the low half of the register.
                answer[21] = uint8_t(file[reg]);
            } else {
                // The byte becomes the whole register: writing 0x40 over 0x1234 leaves 0x0040.
                // Going through write() lets the global gain reach the colour gains.
                sensor->write(reg, frame[21]);
                sensorLog.push_back({SensorWrite::Form::Single16, reg, frame[21]});
            }
        } else if (access == Access::Register16 && length == 26) {
            // Two records carry one 16-bit value, the high byte at 21 and the low byte at 25: 0x12
            // and 0x34 make 0x1234. The register is taken from the first record.
            const uint16_t reg = read16(frame + 19);
            read = (first & 1) != 0;
            if (read) {
                answer[21] = uint8_t(file[reg] >> 8);
                answer[25] = uint8_t(file[reg]);
            } else {
                sensor->write(reg, uint16_t(frame[21] << 8 | frame[25]));
                sensorLog.push_back({SensorWrite::Form::Register16, reg, file[reg]});
            }
        } else {
            // Records of the 8-bit register form: device byte, register, value (a batch holds several).
            for (size_t i = 0; i < records; ++i) {
                const uint8_t* record = frame + p::kBodyOffset + 4 * i;
                const uint16_t reg = record[1];
                // The lowest bit of the device byte marks a read. One read in a batch is enough
                // for the whole frame to be answered, with the written records echoed unchanged.
                if ((record[0] & 1) != 0) {
                    read = true;
                    put16(answer, p::kBodyOffset + 4 * i + 2, file[reg]);
                } else {
                    file[reg] = read16(record + 2);
                    sensorLog.push_back({SensorWrite::Form::Register8, reg, file[reg]});
                }
            }
        }
    }
    // A frame of writes alone gets no answer. The lock is gone by now, as reply needs it.
    if (read)
        reply(answer);
}

void SimulatedCamera::sendHeartbeat()
{
    // Switched off, the thread keeps its pace and merely skips sending, so heartbeats resume with
    // the next beat.
    if (!heartbeats)
        return;
    std::vector<uint8_t> status(p::kBodyOffset, 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::copy(hostAddress.begin(), hostAddress.end(), status.begin());
    }
    std::copy(std::begin(p::kCameraAddress), std::end(p::kCameraAddress), status.begin() + 6);
    put16(status, 12, uint16_t(status.size() - 14));
    std::memcpy(status.data() + 14, p::kStatus, 2);
    put16(status, 16, p::kStatusHeartbeat);
    link->send(status.data(), status.size());
    ++heartbeatCount;
}

// The caller holds `mutex`, because the request thread may be changing the registers.
RawLayout SimulatedCamera::layoutLocked() const
{
    return sensor->layout(settings.colourCast);
}

// Takes a snapshot of the state under the lock, renders, works out the packet order with its
// faults, sends, and records the frame at the end. Runs on the streaming thread only, which owns
// `scene`, `rendered` and `renderedLayout`.
void SimulatedCamera::sendFrame(bool inFreeRun)
{
    FrameFaults faults;
    int payload = 0;
    int number = 0;
    uint8_t id = 0;
    std::array<uint8_t, 6> destination{};
    RawLayout layout;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Read under one lock, so a register write arriving later affects the next frame and not
        // half of this one.
        layout = layoutLocked();
        number = frameNumber;
        // The id wraps from 255 to 0 and moves on even if the frame is given up below; the frame
        // number advances only once a frame has been sent.
        id = ++frameId;
        payload = int(registers[p::kRegPayload]);
        destination = hostAddress;
        // Each injected entry serves one frame, in the order given. The cycle stands still
        // meanwhile and then goes on where it was, starting over after its last entry.
        if (!pendingFaults.empty()) {
            faults = pendingFaults.front();
            pendingFaults.erase(pendingFaults.begin());
        } else if (!settings.faultCycle.empty()) {
            faults = settings.faultCycle[faultCycleStep++ % settings.faultCycle.size()];
        }
    }
    // The scene and the frame last rendered belong to this thread alone; rendering runs
    // without the lock, so requests and heartbeats go on meanwhile.
    if (scene.empty())
        scene = sceneImage(layout.sensorWidth, layout.sensorHeight);
    // A changed gain or exposure alters the layout as well, so it also leads to a full rendering.
    if (!(layout == renderedLayout) || rendered.empty()) {
        rendered = renderRaw(layout, number, settings.frameCounter, &scene);
        renderedLayout = layout;
    } else if (settings.frameCounter) {
        // With the same layout only the counter differs from the last frame, so just its rows are
        // drawn again.
        int begin = 0;
        int end = 0;
        counterRows(layout, begin, end);
        renderRawRows(layout, number, true, begin, end, rendered, &scene);
    }
    const std::vector<uint8_t>& raw = rendered;
    // Rounded up for a partly filled last packet: 360960 bytes at 1000 each make 361 packets, the
    // last with 960 bytes.
    const int packets = int((raw.size() + size_t(payload) - 1) / size_t(payload));
    std::vector<int> order;
    // Packet numbers start at 1. A number that is both dropped and duplicated is not sent.
    for (int n = 1; n <= packets; ++n) {
        if (faults.drop.count(n) != 0)
            continue;
        order.push_back(n);
        if (faults.duplicate.count(n) != 0)
            order.push_back(n);
    }
    // Works on what is left after dropping, so the last two packets actually sent change places.
    if (faults.lastBeforePrevious && order.size() >= 2)
        std::swap(order[order.size() - 1], order[order.size() - 2]);
    for (size_t i = 0; i + 1 < order.size(); ++i)
        if (faults.afterTheNext.count(order[i]) != 0) {
            // Stepping past the swapped pair keeps a delayed packet from being moved again: 1, 2,
            // 3 with 1 marked becomes 2, 1, 3.
            std::swap(order[i], order[i + 1]);
            ++i;
        }
    std::vector<uint8_t> packet;
    // A switch to trigger operation waits until the first packet of a frame is out, so that
    // every free-run frame begins ahead of the camera's later replies; a free-run frame
    // rendered meanwhile is not sent.
    std::unique_lock<std::mutex> firstPacket(frameInTransit);
    // Asked only once the lock is held, since the mode may have changed during rendering. A frame
    // given up here leaves the count and the last frame as they were; triggered frames skip the
    // question.
    if (inFreeRun && !stillInFreeRun())
        return;
    for (int n : order) {
        // Numbers count from 1, so packet 2 with a payload of 1000 starts at byte 1000.
        const size_t offset = size_t(n - 1) * size_t(payload);
        size_t bytes = std::min(size_t(payload), raw.size() - offset);
        // Can only shorten: a value above the real size changes nothing, and 0 sends the header
        // alone.
        if (const auto shortened = faults.shorten.find(n); shortened != faults.shorten.end())
            bytes = std::min(bytes, size_t(shortened->second));
        packet.assign(p::kBodyOffset + bytes, 0);
        std::copy(destination.begin(), destination.end(), packet.begin());
        std::copy(std::begin(p::kCameraAddress), std::end(p::kCameraAddress), packet.begin() + 6);
        // The field has 16 bits, so a larger size is capped at 0xFFFF instead of wrapping to a
        // small number.
        put16(packet, 12, uint16_t(std::min<size_t>(packet.size() - 14, 0xFFFF)));
        packet[14] = p::kImagePacket;
        // Half the id range away, modulo 256: id 200 is sent as 72, which differs from the true id
        // for each value.
        packet[15] = faults.otherFrameId.count(n) != 0 ? uint8_t(id + 128) : id;
        put16(packet, 16, uint16_t(n));
        std::copy(raw.begin() + long(offset), raw.begin() + long(offset + bytes), packet.begin() + 18);
        link->send(packet.data(), packet.size());
        // Released after the first packet, so a mode switch does not wait for the whole frame.
        // Later rounds find it already unlocked.
        if (firstPacket.owns_lock())
            firstPacket.unlock();
        if (settings.packetGapMicros != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(settings.packetGapMicros));
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Keeps the picture as rendered, without the packet faults. The counter drawn in it is one
    // less than framesSent() from here on.
    lastFrame = raw;
    ++frameNumber;
}

// Returns a copy made under the lock, because the request thread may append at any moment.
std::vector<std::vector<uint8_t>> SimulatedCamera::requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return requestLog;
}

// A write to the global gain is listed once, although it changes four more registers.
std::vector<SimulatedCamera::SensorWrite> SimulatedCamera::sensorWrites() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return sensorLog;
}

std::vector<std::pair<uint16_t, uint32_t>> SimulatedCamera::registerWrites() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return registerLog;
}

// Empties the logs only; registers, frame count and reply count stay as they are.
void SimulatedCamera::clearLog()
{
    std::lock_guard<std::mutex> lock(mutex);
    requestLog.clear();
    sensorLog.clear();
    registerLog.clear();
}

uint16_t SimulatedCamera::sensorRegister(uint16_t reg) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return sensor->at(reg);
}

// Text registers are kept apart from these; textRegisters reads them.
uint32_t SimulatedCamera::cameraRegister(uint16_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = registers.find(address);
    return found == registers.end() ? 0 : found->second;
}

std::string SimulatedCamera::textRegisters(uint16_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The eight registers must lie wholly inside the text area, so the last valid start is 16 past
    // the first; other addresses give an empty string.
    if (address < p::kRegModel || address + 8 > p::kRegModel + 24)
        return {};
    const char* begin = reinterpret_cast<const char*>(texts.data() + 4 * (address - p::kRegModel));
    // Ends at the first zero byte or after 32 bytes, as a full-length model name has no closing
    // zero.
    return std::string(begin, strnlen(begin, 32));
}

// Worked out from the registers as they stand now, so a sensor write shows here before a frame
// with it has been sent.
RawLayout SimulatedCamera::currentLayout() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return layoutLocked();
}

// Empty until the first frame has gone out.
std::vector<uint8_t> SimulatedCamera::lastRawFrame() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lastFrame;
}

int SimulatedCamera::framesSent() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return frameNumber;
}

int SimulatedCamera::repliesSent() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return replies;
}

int SimulatedCamera::heartbeatsSent() const
{
    return heartbeatCount.load();
}

void SimulatedCamera::setHeartbeats(bool on)
{
    heartbeats = on;
}

// Calls queue up: two calls affect two successive frames, one each.
void SimulatedCamera::injectFrameFaults(const FrameFaults& faults)
{
    std::lock_guard<std::mutex> lock(mutex);
    pendingFaults.push_back(faults);
}

// Replaces what is left of an earlier count instead of adding to it; 0 ends the silence.
void SimulatedCamera::ignoreRequests(int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    silentRequests = count;
}

// Stays in force for later replies until it is set again; 0 turns it off.
void SimulatedCamera::delayReplies(uint32_t milliseconds)
{
    std::lock_guard<std::mutex> lock(mutex);
    replyDelayMs = milliseconds;
}

void SimulatedCamera::setFramesPerSecond(double rate)
{
    std::lock_guard<std::mutex> lock(mutex);
    framesPerSecond = rate;
}

// Sends from the calling thread and past reply(), so neither silence nor delay applies and
// repliesSent() does not count these frames.
void SimulatedCamera::sendStrayReplies()
{
    std::array<uint8_t, 6> destination{};
    {
        std::lock_guard<std::mutex> lock(mutex);
        destination = hostAddress;
    }
    for (const char* tag : {"ZY", "ZZZZ"}) {
        std::vector<uint8_t> stray(p::kBodyOffset + 8, 0x5A);
        std::copy(destination.begin(), destination.end(), stray.begin());
        std::copy(std::begin(p::kCameraAddress), std::end(p::kCameraAddress), stray.begin() + 6);
        put16(stray, 12, uint16_t(stray.size() - 14));
        // Only the tag is written over the filler, so after "ZY" the address field reads 0x5A5A.
        std::memcpy(stray.data() + 14, tag, std::strlen(tag));
        link->send(stray.data(), stray.size());
    }
}

}  // namespace outside::gige
