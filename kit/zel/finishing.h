#pragma once

#include <zel/types.h>

namespace zel {

// In-place finishing operations on 8-bit images of channels bytes per pixel in rows of
// rgbStride(width, channels); every sample of a pixel is processed and the alignment bytes
// after a row's last pixel are left alone. The pixel format is accepted and not used.
// Parameters that are NaN or infinite, or beyond the bounds below, are refused: the image is
// left as it is and a line goes to the kit's log.

// Adds amount x (image - blur) where |2 x difference| reaches threshold. The blur is a
// Gaussian for radius < 10 (sigma |radius| + 1; radii down to -10, not included) and three
// box blurs for larger radii, up to 65536.
ZEL_EXPORT void UnsharpMask(unsigned char* image, int width, int height, int channels,
                            ePixelFormat format, float radius, float amount, int threshold,
                            IProgress* progress);

// Radial brightness correction about (centreX, centreY): every sample is multiplied by
// (param2/200 q^2 + param1/200 q) (-brighten/10) + 1, q being the squared distance scaled
// so that it is 1 at the corner of an image centred on its middle. Moves no pixel. The
// parameters are refused beyond +-10^6.
ZEL_EXPORT void LensDistort(unsigned char* image, int width, int height, int channels,
                            ePixelFormat format, int centreX, int centreY, float param1,
                            float param2, float brighten, IProgress* progress);

// LensDistort on rows firstRow .. lastRow - 1 of the image alone, on the calling thread: the
// rows come out as the whole-image call leaves them, so that bands of rows corrected in any
// order (or side by side) give the whole image's bytes. Rows beyond the image are ignored.
// Refused parameters are logged by the band that holds row 0.
ZEL_EXPORT void LensDistortRows(unsigned char* image, int width, int height, int channels,
                                ePixelFormat format, int centreX, int centreY, float param1,
                                float param2, float brighten, int firstRow, int lastRow);

} // namespace zel
