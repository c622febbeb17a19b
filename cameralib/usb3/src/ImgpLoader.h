#pragma once

// Loader of the outside image-processing module: finds the module that "ImageProcess.ini"
// names ("Procimo.dll" by default) in the system folder, else in the library's folder,
// creates one ImgpObject per opened camera and remembers which module made which object.
// Modules, once loaded, stay loaded.

#include <map>
#include <mutex>
#include <string>

#include <vantri/ImageProcessing.h>

namespace vantri {

class ImgpRegistry {
public:
    // False when the module cannot be loaded or lacks ImgpCreateObject; true otherwise, with
    // *object set when the module made one. driverPath: a writable buffer of 260 characters.
    bool CreateImgpObject(char* driverPath, ImgpObject** object);
    // True when the object was deleted or no object is registered at all; false for a null
    // object, one this registry did not create, or a module without ImgpDeleteObject.
    bool DeleteImgpObject(ImgpObject* object);
    // Forgets every object (at unload).
    void clear();

private:
    std::string modulePath(bool log);

    struct Maker {
        std::string modulePath;
        ImgpDeleteObjectFunction deleteObject;  // null when the module lacks it
    };

    std::mutex mutex;  // guards moduleFolder, objects, useCounts
    std::string moduleFolder;
    std::map<ImgpObject*, Maker> objects;
    std::map<std::string, int> useCounts;  // live objects per module path
};

}  // namespace vantri
