#pragma once

// A counter of the GigE library beside the YR_ functions.

#ifndef YRGIGE_CPP_API
#define YRGIGE_CPP_API __attribute__((visibility("default")))
#endif

namespace yrgige {

// Image packets of device `index` (0 to 9) dropped because they belonged to no frame in
// progress: packets of older frames and repeats of packets already in. -1 for an index
// outside 0 to 9.
YRGIGE_CPP_API int strayPacketCount(int index);

}  // namespace yrgige
