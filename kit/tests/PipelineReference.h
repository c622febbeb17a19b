#pragma once

#include "KitImages.h"

#include <zel/pipeline.h>

// The colour stages of the pipeline written out step by step: the colour matrix (caller's
// matrix, gains, saturation; fixed point x 1000, truncated) with the mean luminance of the
// input, then the gamma table, then the brightness/contrast table. Returns the mean luminance.
int referenceColourStages(KitImage& image, const zel::CameraPipelineParameters& p);

// Random parameters for the colour stages; every fourth set has a large offset in the matrix.
zel::CameraPipelineParameters randomColourParameters(std::mt19937& random);
