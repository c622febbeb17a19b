#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QString>
#include <memory>

#include <Base/CameraDeviceInterface.h>
#include <Gui/CameraSession.h>
#include <Gui/ImageDocument.h>

// The live-view steps every device plug-in's host tests take: open a camera in a session and
// wait for the frames the view shows. A test that includes this links the host's Gui library.

// The session of an opened camera, or null when there is no device or it does not open.
inline std::unique_ptr<Gui::CameraSession> openSession(Base::CameraDeviceInterface* device, const QString& name)
{
    if (device == nullptr)
        return nullptr;
    auto session = std::make_unique<Gui::CameraSession>(device, name);
    if (!session->open(nullptr))
        return nullptr;
    return session;
}

// The image on view once `count` more frames were shown, or a null image when they did not
// come within `timeoutMs`.
inline QImage nextShownFrame(Gui::CameraSession* session, int count, int timeoutMs)
{
    if (session == nullptr)
        return {};
    QSignalSpy shown(session, &Gui::CameraSession::frameShown);
    QElapsedTimer clock;
    clock.start();
    while (shown.count() < count && clock.elapsed() < timeoutMs)
        shown.wait(200);
    if (shown.count() < count)
        return {};
    return session->document()->imageData();
}
