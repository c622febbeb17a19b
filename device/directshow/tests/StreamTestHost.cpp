/*
 * Gives the stream-camera tests simulated cameras, profile files and a plug-in host, and catches
 * what the process prints. StdoutCapture points the standard output descriptor at a file under the
 * state root, and finish puts the old one back and reads the file. Host calls stop before it
 * unplugs the simulated sources.
 */
#include "StreamTestHost.h"

#include <QDir>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <Base/FileInfo.h>
#include <Base/PathDirManager.h>
#include <Base/StateRoot.h>
#include <platform/capture/SimulatedSource.h>

namespace StreamTest {

std::shared_ptr<outside::capture::SimulatedCaptureCamera> plugCamera(std::optional<std::string> friendlyName)
{
    return outside::capture::SimulatedCaptureCamera::plug(std::move(friendlyName), kTestFramesPerSecond);
}

QString profileFilePath(const QString& displayName)
{
    return Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(4),
                                    QStringLiteral("Device/WDM Camera-%1-Settings.ini").arg(displayName));
}

void writeProfileFile(const QString& displayName, const QVariantMap& values)
{
    writeTestProfileFile(profileFilePath(displayName), values);
}

StdoutCapture::StdoutCapture()
    : path(QDir(Base::stateRoot()).filePath(QStringLiteral("stdout.txt")).toStdString())
{
    // Text still buffered from before the capture must go to the old output, or it would land in
    // the file.
    std::fflush(stdout);
    savedStdout = dup(STDOUT_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    ::close(file);
}

StdoutCapture::~StdoutCapture()
{
    finish();
}

std::string StdoutCapture::finish()
{
    // Once the saved descriptor is closed it is marked -1, so the destructor's call after an
    // explicit finish only rereads the file.
    if (savedStdout >= 0) {
        std::fflush(stdout);
        dup2(savedStdout, STDOUT_FILENO);
        ::close(savedStdout);
        savedStdout = -1;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

Host::Host()
    : DeviceTestHost(QStringLiteral(OVIK_TEST_DEVICE_DIR), QStringLiteral("WDM Camera"))
{
}

Host::~Host()
{
    stop();
    platform::capture::SimulatedSources::instance().unplugAll();
}

}  // namespace StreamTest
