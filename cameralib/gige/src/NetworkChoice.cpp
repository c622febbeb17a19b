/*
 * Holds the one Network the whole process uses and chooses it on first demand. An environment
 * variable decides between packet capture and cameras simulated in memory, unless setNetwork has
 * installed a network before.
 */
#include <yrgige/Link.h>

#include <cstdlib>

#include <platform/Log.h>
#include <platform/Module.h>

namespace yrgige {

namespace {

struct NetworkState {
    std::mutex mutex;  // guards network
    std::shared_ptr<Network> network;
};

NetworkState& state()
{
    static NetworkState instance;
    return instance;
}

// A failure is logged and still yields a network, just one without plugged cameras, so the caller
// gets no null.
std::shared_ptr<Network> simulatedNetwork()
{
    auto network = std::make_shared<MemoryNetwork>();
    const std::string path = platform::executableFolder() + "/outside/gige/GigeCameras.so";
    platform::Module module;
    if (!module.load(path)) {
        platform::writeLog("GigE: no simulated cameras: " + module.errorText());
        return network;
    }
    auto plug = module.function<PlugSimulatedCamerasFunction>(kPlugSimulatedCamerasSymbol);
    if (plug == nullptr) {
        platform::writeLog("GigE: " + path + " has no " + kPlugSimulatedCamerasSymbol);
        return network;
    }
    module.release();
    plug(*network);
    return network;
}

}  // namespace

// Passing null makes the next currentNetwork call choose again from the environment.
void setNetwork(std::shared_ptr<Network> network)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().network = std::move(network);
}

std::shared_ptr<Network> currentNetwork()
{
    // The lock is held while the network is built, so two first callers cannot build two. Code run
    // by that choice must not call currentNetwork or setNetwork, as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().network) {
        const char* setting = std::getenv(kSimulatedCamerasVariable);
        // Only a variable that is set but empty selects packet capture; unset or any other text
        // selects the simulated cameras.
        state().network = setting != nullptr && *setting == '\0' ? packetCaptureNetwork() : simulatedNetwork();
    }
    return state().network;
}

}  // namespace yrgige
