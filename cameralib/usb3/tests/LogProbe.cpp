// Loads the USB3 library from the path given, makes a few calls that log at every level
// and unloads it: the program whose folder the debug log looks at first.

#include <dlfcn.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    using Close = int (*)(int);
    using Init = int (*)(void*, const char*, void*, int*);
    auto unInit = reinterpret_cast<Close>(dlsym(library, "Halix1_CameraUnInit"));
    auto play = reinterpret_cast<Close>(dlsym(library, "Halix1_CameraPlay"));
    auto init = reinterpret_cast<Init>(dlsym(library, "Halix1_CameraInit"));
    if (!unInit || !play || !init)
        return 1;
    unInit(77);
    play(77);
    const std::string longName(600, 'n');
    int id = 0;
    init(nullptr, longName.c_str(), nullptr, &id);
    dlclose(library);
    return 0;
}
