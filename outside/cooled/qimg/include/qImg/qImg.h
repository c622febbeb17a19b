#pragma once

// qImg: the image library of the cooled cameras. Frames are a buffer, width, height and
// bits per pixel (8, 16, 24 or 48) with rows padded to 4 bytes; 16-bit samples are
// little-endian; colour pixels hold three samples. "In place" means src == dst. Mosaic
// patterns: 10 = RGGB, 20 = GRBG, 30 = GBRG, 40 = BGGR (the colour of the first two
// samples of the first two rows).

#include <stdint.h>

#define QIMG_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// dst = src mirrored: `first` flips the rows top to bottom, `second` the columns.
QIMG_EXPORT int32_t qImgFlip(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, int32_t first,
                             int32_t second);
// dst = the outW x outH area of src at (x, y); the area must lie inside src.
QIMG_EXPORT int32_t qImgCrop(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, int32_t x,
                             int32_t y, int32_t outW, int32_t outH);
// dst = src scaled to outW x outH; method 10 area/linear, 30 cubic.
QIMG_EXPORT int32_t qImgResize(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, int32_t outW,
                               int32_t outH, int32_t method);
// 16 -> 8, 48 -> 24 (high bytes), 24 -> 8 (grey), 8 or 16 -> 24 (grey to colour).
QIMG_EXPORT int32_t qImgAdaptBpp(const uint8_t* src, int32_t w, int32_t h, int32_t srcBpp, uint8_t* dst,
                                 int32_t dstBpp);
// Every sample s becomes max x (s / max)^(1 / gamma), in place.
QIMG_EXPORT int32_t qImgGamma(uint8_t* buffer, int32_t w, int32_t h, int32_t bpp, double gamma);
// counters[v] = number of samples of value v (8 bits; each of the three samples at 24).
QIMG_EXPORT int32_t qImgGetLevelStats(const uint8_t* buffer, int32_t w, int32_t h, int32_t bpp,
                                      uint32_t* counters, int32_t, int32_t, int32_t);

// Noise filter of size 3 (a 3 x 3 median); src may be dst.
QIMG_EXPORT int32_t qImgFunc_E1AA358C(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst,
                                      int32_t size);
// Temporal noise filter of 8-bit or 16-bit samples in place: each sample moves toward
// the history by 1 - 1/2^(strength - 2); the history (w x h 16-bit values, zero at the
// start) follows the result.
QIMG_EXPORT int32_t qImgFunc_2369F598(uint8_t* buffer, int32_t w, int32_t h, uint8_t* history, int32_t strength);
// Splits a mosaic into its four planes (w / 2 x h / 2, rows padded to 4 bytes) in the
// order of the pattern's positions: (0,0), (0,1), (1,0), (1,1); merge is the inverse.
QIMG_EXPORT int32_t qImgFunc_04A1D286(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, int32_t pattern,
                                      uint8_t* p0, uint8_t* p1, uint8_t* p2, uint8_t* p3);
QIMG_EXPORT int32_t qImgFunc_3BB3ED86(uint8_t* dst, int32_t w, int32_t h, int32_t bpp, int32_t pattern,
                                      const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3);
// Mosaic correction in place: the two green positions are brought to their common mean
// above the black level.
QIMG_EXPORT int32_t qImgFunc_38B54035(uint8_t* buffer, int32_t w, int32_t h, int32_t bpp, int32_t pattern,
                                      int32_t blackLevel);
// Grey-world white balance over the mosaic rectangle (p0, p1) - (p0 + p2, p1 + p3), the
// whole frame when p2 or p3 is 0: gain1 = red mean / green mean, gain2 = blue / green
// (above the black level).
QIMG_EXPORT int32_t qImgFunc_789E026E(const uint8_t* buffer, int32_t w, int32_t h, int32_t bpp, int32_t pattern,
                                      uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, int32_t blackLevel,
                                      double* gain1, double* gain2);
// Demosaic to 3 x bpp (red, green, blue); method 10 nearest, 20 bilinear, 30 edge-aware,
// 40 halves the size (one pixel per 2 x 2 block).
QIMG_EXPORT int32_t qImgFunc_4116767A(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst,
                                      int32_t pattern, int32_t method);
// The 24-bit colour table: entry (b2 << 16 | b1 << 8 | b0) holds the pixel (b0, b1, b2)
// after black level, white balance (wb1 red, wb2 blue; 0 = none), the colour matrix and
// saturation. The colour transform: nine arrays T0..T8 of 65536 terms with
// out0 = T8[s0] + T7[s1] + T6[s2], out1 = T5[s0] + T4[s1] + T3[s2],
// out2 = T2[s0] + T1[s1] + T0[s2].
QIMG_EXPORT int32_t qImgFunc_9D0F8015(int32_t blackLevel, const double* matrix, double wb1, double wb2,
                                      double saturation, uint8_t* table);
QIMG_EXPORT int32_t qImgFunc_C80D5D79(int32_t blackLevel, const double* matrix, double wb1, double wb2,
                                      double saturation, int32_t** transform);
// Level table of 2^bits entries: the eight parameters are input low, input high, output
// low, output high, gamma low, gamma high, black point and white point, each 0..1.
QIMG_EXPORT int32_t qImgFunc_B8D04ADF(int32_t bits, const double* parameters, void* table, int32_t, int32_t);
// Tone table of 2^bits entries: a gamma curve of `exponent` with a linear toe of slope
// `toe` (1e6 = none), then contrast -1..1 around the middle.
QIMG_EXPORT int32_t qImgFunc_11D4240C(int32_t bits, double exponent, double toe, double contrast, void* table);
// Unsharp mask of `strength`; the live form uses a smaller kernel. src may be dst.
QIMG_EXPORT int32_t qImgFunc_4AA867D1(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst,
                                      double strength);
QIMG_EXPORT int32_t qImgFunc_69A39956(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst,
                                      double strength);

#ifdef __cplusplus
}
#endif
