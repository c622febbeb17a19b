// Loaded by the module tests by path; tells the value it was built with and its own folder.
#include <string>

#include <platform/Event.h>
#include <platform/Module.h>
#include <platform/Thread.h>

extern "C" __attribute__((visibility("default"))) int platformTestModuleValue()
{
    return 42;
}

extern "C" __attribute__((visibility("default"))) const char* platformTestModuleFolder()
{
    static const std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&platformTestModuleValue));
    return folder.c_str();
}

// Starts a thread whose body destroys its own Thread, sets `destroyed` and runs on in this
// module until `release` is set.
extern "C" __attribute__((visibility("default"))) void platformTestModuleStartSelfEndingThread(
    platform::Event* destroyed, platform::Event* release)
{
    auto* thread = new platform::Thread;
    thread->start([thread, destroyed, release] {
        delete thread;
        destroyed->set();
        release->wait();
    });
}
