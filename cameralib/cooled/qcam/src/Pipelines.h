#pragma once

// The frame pipelines that turn a raw frame in the ring's write slot into a finished
// frame, in place: the first road's sensor corrections and its tone and colour, the
// second road's pipeline, and the qGigE second road's preparation. Each allocates its
// work buffers per call; an allocation failure throws std::bad_alloc.

#include <array>
#include <cstdint>

#include "CameraRecord.h"

namespace qcam {

void runFirstRoadPipeline(Camera& camera, FrameSlot& slot, std::uint8_t binX, std::uint8_t binY,
                          std::uint32_t width, std::uint32_t height);
// The second half of the first-road pipeline: tone, colour, histogram, sharpening.
void runToneAndColour(Camera& camera, FrameSlot& slot, ByteBuffer& work);
void runSecondRoadPipeline(Camera& camera, FrameSlot& slot);
void prepareGigESecondRoad(Camera& camera, FrameSlot& slot);

// The first road's 24-bit colour look-up with its histogram, in row bands on the worker
// count's threads.
void lookUpColour24(Camera& camera, FrameSlot& slot);
// The second road's 24-bit colour and tone look-up on the task pool; with statisticsWanted,
// the histogram of the colours is taken between colour and tone.
void lookUpColourOnTaskPool(Camera& camera, FrameSlot& slot);

// Rebuilds the tables whose changed flags are up. The 8-bit colour and tone tables are
// built for the types with 8-bit frames, or for every type (the second road's live frames
// are 8-bit on every type, family A's turned so from 16 bits, and it always delivers 24-bit
// colour).
void rebuildMonochromeTables(Camera& camera, bool everyType);
// The one-shot white balance, when one was asked for, on the raw mosaic frame: the red and
// blue factors that bring a grey of the measured area to the raw levels that the colour
// matrix turns into grey.
void takeRequestedWhiteBalance(Camera& camera, const std::uint8_t* frame, int width, int height, int bitsPerPixel,
                               std::uint8_t mosaic, int blackLevel);
void rebuildColourTables(Camera& camera, bool everyColourType);

// Automatic exposure after a finished frame: the first-road step (exposure alone) and the
// second-road step (exposure and gain), which keeps the previous frame's histogram.
void firstRoadExposureStep(Camera& camera, const FrameSlot& slot);
void secondRoadExposureStep(Camera& camera, const FrameSlot& slot, std::array<std::uint32_t, 256>& previous);

}  // namespace qcam
