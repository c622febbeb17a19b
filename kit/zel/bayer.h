#pragma once

#include <zel/types.h>

namespace zel {

// Demosaicing with libdc1394's routines: width x height raw samples in, width x height
// pixels of red, green, blue out, in rows of exactly 3 x width samples. raw and rgb must
// not overlap. Returns ReturnUnsupportedMethod for edge sense, ReturnInvalidMethod for a
// method outside 0..7, ReturnInvalidBayerMatrix for a pattern outside 512..515 and
// ReturnFailure for null buffers or a side below 8 or above 65536; the output is then
// untouched. Some methods leave a border of black pixels, as libdc1394 does.
ZEL_EXPORT eReturnCode ImageBayerDecoding8bit(const unsigned char* __restrict raw,
                                              unsigned char* __restrict rgb, unsigned long width,
                                              unsigned long height, eBayerMatrix pattern,
                                              eBayer2RGBMethod method);

// The same for 16-bit samples; bits is the number of significant bits of a raw sample (1..16,
// else ReturnFailure).
ZEL_EXPORT eReturnCode ImageBayerDecoding16bit(const unsigned short* __restrict raw,
                                               unsigned short* __restrict rgb, unsigned long width,
                                               unsigned long height, eBayerMatrix pattern,
                                               eBayer2RGBMethod method, unsigned long bits);

} // namespace zel
