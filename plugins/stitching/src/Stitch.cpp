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
        if (outcome.status == cv::Stitcher::OK)
            outcome.panorama = panorama;
    } catch (const cv::Exception& error) {
        outcome.status = error.code;
    }
    return outcome;
}

std::vector<cv::Mat> readImages(const QStringList& paths)
{
    std::vector<cv::Mat> images;
    for (const QString& path : paths) {
        cv::Mat image = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
        if (!image.empty())
            images.push_back(image);
    }
    return images;
}

}  // namespace Stitching
