/*
 * Answers the library's calls with fixed values and touches no camera or Library object. Where a
 * working export names its own answer for a missing camera, such as -1 for the data width, the
 * same number stands here, so a client can take its usual path. Output parameters are never
 * written, so a caller must look at the return value first. The functions have the same C names as
 * the working ones, so one library can link only one of the two sets.
 */
#include "Exports.h"

// Library::init also gives -1 when the camera does not start, so a client sees an ordinary failed
// start.
TQVORERE2010_API int CameraInit(FrameCallback, int, WindowHandle, WindowHandle) { return -1; }
// Succeeds, as the working call does when there is nothing to release.
TQVORERE2010_API int CameraUnInit() { return 1; }
TQVORERE2010_API int CameraPlay() { return 0; }
TQVORERE2010_API int CameraPause() { return 0; }
TQVORERE2010_API int CameraStop() { return 0; }
// This and CameraDisplayEnable give 1 because the working versions only store a setting in Library
// and need no camera.
TQVORERE2010_API int CameraSetVideoMessage(int) { return 1; }
TQVORERE2010_API int CameraDisplayEnable(int) { return 1; }
TQVORERE2010_API int CameraGetImageSize(int*, int*) { return 0; }
TQVORERE2010_API int CameraWaiteVsync() { return 0; }
TQVORERE2010_API int CameraRestartLongExposure(int) { return -1; }
// The working version turns this call down too, with or without a camera.
TQVORERE2010_API int CameraSetSnapMode() { return -4; }
TQVORERE2010_API int CameraSaveCurrentImage(const char*, int, int) { return 0; }
TQVORERE2010_API int CameraGetImageDate(unsigned char*) { return 0; }
// 0 is also the working answer while the stream is stopped.
TQVORERE2010_API int CameraSetAeState(int) { return 0; }
TQVORERE2010_API int CameraGetAeState(int*) { return 0; }
TQVORERE2010_API int CameraSetAeTarget(int) { return 0; }
TQVORERE2010_API int CameraGetAeTarget(std::uint8_t*) { return 0; }
TQVORERE2010_API int CameraSetAWBState(int) { return 0; }
TQVORERE2010_API int CameraGetAWBState(int*) { return 0; }
TQVORERE2010_API int CameraSetExposureTime(int) { return 0; }
TQVORERE2010_API int CameraGetExposureTime(int*) { return 0; }
TQVORERE2010_API int CameraGetMaxExposureTime(std::uint16_t*) { return 0; }
TQVORERE2010_API int CameraSetAnalogGain(int) { return 0; }
TQVORERE2010_API int CameraGetAnalogGain(std::uint16_t*) { return 0; }
TQVORERE2010_API int CameraSetGain(int, int, int) { return 0; }
TQVORERE2010_API int CameraGetGain(int*, int*, int*) { return 0; }
TQVORERE2010_API int CameraSetGamma(int) { return 0; }
TQVORERE2010_API int CameraGetGamma(std::uint8_t*) { return 0; }
TQVORERE2010_API int CameraSetContrast(int) { return 0; }
TQVORERE2010_API int CameraGetContrast(std::uint8_t*) { return 0; }
TQVORERE2010_API int CameraSetSaturation(int) { return 0; }
TQVORERE2010_API int CameraGetSaturation(std::uint8_t*) { return 0; }
TQVORERE2010_API int CameraSetColorEnhancement(int) { return 0; }
TQVORERE2010_API int CameraGetColorEnhancement(int*) { return 0; }
TQVORERE2010_API int CameraSetFrameSpeed(int) { return 0; }
TQVORERE2010_API int CameraGetFrameSpeed(std::uint8_t*) { return 0; }
// The data width pair reports a missing camera as -1, unlike the settings around it.
TQVORERE2010_API int CameraSetDataWide(int) { return -1; }
TQVORERE2010_API int CameraGetDataWide(int*) { return -1; }
TQVORERE2010_API int CameraSetDataSel(int) { return 0; }
TQVORERE2010_API int CameraGetDataSel(std::uint8_t*) { return 0; }
TQVORERE2010_API int CameraSetMonochrome(int) { return 0; }
TQVORERE2010_API int CameraGetMonochrome(int*) { return 0; }
TQVORERE2010_API int CameraSetMirror(int, int) { return 0; }
TQVORERE2010_API int CameraGetMirror(int, int*) { return 0; }
// The black level pair and CameraGetRowTime use -1 for a missing camera as well.
TQVORERE2010_API int CameraSetBlackLevel(int) { return -1; }
TQVORERE2010_API int CameraGetBlackLevel(std::uint8_t*) { return -1; }
TQVORERE2010_API int CameraSetLongExpPower(int) { return 0; }
TQVORERE2010_API int CameraGetLongExpPower(int*) { return 0; }
TQVORERE2010_API int CameraGetRowTime(int*) { return -1; }
TQVORERE2010_API int CameraSetWBWindow(int, int, int, int) { return 0; }
TQVORERE2010_API int CameraEnableDeadPixelCorrection() { return 0; }
TQVORERE2010_API int CameraSaveParameter(int) { return 0; }
TQVORERE2010_API int CameraReadParameter(int) { return 0; }
TQVORERE2010_API int CameraGetCurrentParameterTeam(std::uint8_t*) { return 0; }
// -1 is the fallback that the working serial number calls hand to withCamera.
TQVORERE2010_API int CameraWriteSN(const char*, int) { return -1; }
TQVORERE2010_API int CameraReadSN(char*, int) { return -1; }
