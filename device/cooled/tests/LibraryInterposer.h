#pragma once

// This program stands between the plug-in and libqCam.so: it exports the library's setters,
// its capture start and its parameter getter, which the plug-in binds to first. Each call from
// the plug-in's thread is recorded and handed on to the library's own function, taken from the
// library itself, unless a test has the call answered here (the linker leaves the library out
// of this program when nothing in it calls the library directly, and the plug-in loads it
// privately).

#include <cstdint>
#include <string>
#include <vector>

namespace CooledTest::Interposer {

using Calls = std::vector<std::string>;

// The plug-in's calls since the last take, oldest first.
Calls takeCalls();

// Every capture start is refused, unseen by the library.
void refuseCaptures(bool refuse);
// After `accepted` more single-frame starts, the next `refused` ones (-1: all) are refused,
// unseen by the library; while they are, the library is said to be ending a capture (the
// camera's silence is asked of a capture that runs) when `captureEnding`.
void refuseSingleFrames(int accepted, int refused, bool captureEnding);
// The packets the single frames lacked, as the plug-in asks after each one: these answers in
// turn, then the library's own.
void answerPacketsMissing(std::vector<std::uint32_t> answers);
// A 16-bit depth the plug-in asks for reaches the library as 8 bits.
void keepDepthAtEightBits(bool keep);
// The library answers everything again.
void reset();

}  // namespace CooledTest::Interposer
