#pragma once

#include <zel/pipeline.h>

namespace zel {

// The pipeline's colour steps on its RGB24 image: colour matrix with gains and saturation,
// mean luminance, gamma and brightness/contrast. With a progress object the steps run one
// after the other and report as they go; without one they run as one pass over tables, with
// the same result.
void runColourStages(CameraPipelineParameters& p, unsigned char* rgb, int width, int height, IProgress* progress);

} // namespace zel
