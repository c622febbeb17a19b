#pragma once

// The sensor-correction steps of the first-road pipeline, each in place on a frame whose
// rewriting steps fill the work buffer and swap it with the slot's buffer.

#include <cstdint>

#include "CameraRecord.h"
#include "FrameAccess.h"

namespace qcam::firstroad {

// The frame being corrected: the slot's buffer and geometry, and the work buffer that a
// rewriting step fills before the two are swapped.
struct Frame {
    FrameSlot& slot;
    ByteBuffer& work;
    std::uint32_t& w = slot.width;
    std::uint32_t& h = slot.height;
    const std::uint32_t bpp = slot.bitsPerPixel;

    std::uint8_t* data() const { return slot.buffer.data(); }
    std::size_t stride() const { return strideOf(w, bpp); }
    void swap() { slot.buffer.swap(work); }
};

struct ReadoutSwitches {
    bool fields = false;
    bool byteSwap = false;
    std::uint32_t factor = 1;
};

// Step 3: readout order, byte order and software binning; rows leave padded.
void rebuildReadout(Frame& frame, const ReadoutSwitches& switches, bool colour);
ReadoutSwitches readoutSwitches(qCamType type, FrameSize size, std::uint8_t binX, std::uint8_t binY,
                                std::uint32_t bpp);
void clampDarkLevel(Frame& frame, std::uint8_t binX);
void cropToRequested(Frame& frame, qCamType type, FrameSize requested, std::uint8_t binX, std::uint8_t binY);
void balanceRowPairs(Frame& frame);
void repairDefectColumns(Frame& frame, const Camera& camera, std::uint8_t binX, std::uint8_t binY);

}  // namespace qcam::firstroad
