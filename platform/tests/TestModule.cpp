// Loaded by the module tests by path; tells the value it was built with and its own folder.
#include <string>

#include <platform/Module.h>

extern "C" __attribute__((visibility("default"))) int platformTestModuleValue()
{
    return 42;
}

extern "C" __attribute__((visibility("default"))) const char* platformTestModuleFolder()
{
    static const std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&platformTestModuleValue));
    return folder.c_str();
}
