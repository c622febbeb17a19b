// Reading one value from a registry root of 100,000 keys: right after another writer changed
// the file (a full parse) and with the file unchanged, beside reading the file's bytes.
#include <platform/Registry.h>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// One less than this is the last key, 99999, the one whose value touchFile changes.
constexpr int kKeys = 100000;

// Builds the file on the first call. The static local runs the lambda once, so later calls only
// copy the path.
std::string registryFile()
{
    static const std::string file = [] {
        const std::string root = std::filesystem::temp_directory_path() / ("ovik-registry-bench-" + std::to_string(getpid()));
        setenv("OVIK_STATE_ROOT", root.c_str(), 1);
        std::filesystem::create_directories(root + "/Registry");
        std::string text = "OVIK-REGISTRY 2\n";
        for (int i = 0; i < kKeys; ++i)
            text += "[Software\\Korrin\\Bench\\Key" + std::to_string(i) + "]\n\"Gain\"=4:07000000\n";
        text += "END\n";
        const std::string path = platform::registryFilePath(platform::RegistryRoot::CurrentUser);
        // The temporary stream closes at the end of this statement, so the whole text is written
        // out before a caller gets the path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }();
    return file;
}

// Opens a new key object on each call, so the timings cover opening the key as well as reading its
// value.
uint32_t readGain(int keyNumber)
{
    platform::RegistryKey key;
    uint32_t gain = 0;
    key.open(platform::RegistryRoot::CurrentUser, "Software\\Korrin\\Bench\\Key" + std::to_string(keyNumber));
    key.readDword("Gain", gain);
    return gain;
}

// Another writer's change: the last key's value flips between 7 and 8 in place.
void touchFile(const std::string& file, bool flip)
{
    // These 12 bytes end the file, so seeking back by their number lands on the second digit of
    // the last value: 07000000 becomes 08000000 and back. One byte replaces one byte, and the file
    // keeps its length.
    const std::string tailFromDigit = "7000000\nEND\n";
    std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
    stream.seekp(-static_cast<std::streamoff>(tailFromDigit.size()), std::ios::end);
    stream.put(flip ? '8' : '7');
}

void BM_RegistryReadAfterChange(benchmark::State& state)
{
    const std::string file = registryFile();
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        // Successive passes write different digits, and the write itself stays outside the timing.
        touchFile(file, flip = !flip);
        state.ResumeTiming();
        benchmark::DoNotOptimize(readGain(kKeys - 1));
    }
}
BENCHMARK(BM_RegistryReadAfterChange)->Unit(benchmark::kMillisecond);

void BM_RegistryReadUnchanged(benchmark::State& state)
{
    // One read before the loop, so that a parse still due is not timed.
    readGain(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(readGain(kKeys / 2));
}
BENCHMARK(BM_RegistryReadUnchanged)->Unit(benchmark::kMillisecond);

void BM_ReadFileBytes(benchmark::State& state)
{
    const std::string file = registryFile();
    for (auto _ : state) {
        std::ifstream stream(file, std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        benchmark::DoNotOptimize(text.str().size());
    }
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Two parents up from the file, past Registry, is the temporary root.
    std::filesystem::remove_all(std::filesystem::path(registryFile()).parent_path().parent_path());
    return 0;
}
