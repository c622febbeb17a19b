#include "Stitch.h"

#include <QFile>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/stitching.hpp>

namespace Stitching {

StitchOutcome stitchImages(const std::vector<cv::Mat>& images)
{
    StitchOutcome outcome;
    try {
        cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
        cv::Mat panorama;
        outcome.status = static_cast<int>(stitcher->stitch(images, panorama));
        if (outcome.status == cv::Stitcher::OK) {
            outcome.panorama = panorama;
            outcome.placed = stitcher->component();
        }
    } catch (const cv::Exception& error) {
        outcome.status = error.code;
    }
    return outcome;
}

namespace {

// OpenCV throws for a file whose header claims a size beyond its limits, or when the
// pixels cannot be allocated: such a file is as unreadable as any other.
cv::Mat readImage(const QString& path)
{
    try {
        return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
    } catch (const std::exception&) {
        return cv::Mat();
    }
}

}  // namespace

ReadImages readImages(const QStringList& paths)
{
    ReadImages read;
    for (const QString& path : paths) {
        cv::Mat image = readImage(path);
        if (image.empty())
            continue;
        read.images.push_back(image);
        read.paths.append(path);
    }
    return read;
}

}  // namespace Stitching
