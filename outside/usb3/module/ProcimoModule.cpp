// The simulated image-processing module ("Procimo.dll").

#include <outside/usb3/ImageProcessing.h>

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// A null out pointer is answered with 0 before anything is created; otherwise the caller owns the
// new object and releases it through ImgpDeleteObject.
MODULE_EXPORT int ImgpCreateObject(ImgpObject** object, char* driverPath)
{
    if (!object)
        return 0;
    *object = outside::usb3::createImageProcessingObject(driverPath);
    return 1;
}

MODULE_EXPORT void ImgpDeleteObject(ImgpObject* object)
{
    outside::usb3::deleteImageProcessingObject(object);
}
