#pragma once

#include <QStringList>
#include <opencv2/core.hpp>
#include <vector>

namespace Stitching {

// OpenCV's stitcher over the images, as a scan of a flat specimen (the images differ by a
// shift, not by a turn of the camera). status is the stitcher's (0 success, 1 more images
// needed, 2 homography estimation failed, 3 camera parameter adjustment failed) or the
// code of an OpenCV exception; panorama is set on success only, and placed then holds the
// indexes of the images it is made of (the stitcher leaves out those it cannot place).
struct StitchOutcome {
    int status = 0;
    cv::Mat panorama;
    std::vector<int> placed;
};
StitchOutcome stitchImages(const std::vector<cv::Mat>& images);

// The readable images among the paths, in order, as three-channel colour, with their paths;
// unreadable files are left out.
struct ReadImages {
    std::vector<cv::Mat> images;
    QStringList paths;
};
ReadImages readImages(const QStringList& paths);

}  // namespace Stitching
