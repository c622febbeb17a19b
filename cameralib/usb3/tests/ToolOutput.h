#pragma once

// Runs an independent command-line tool and gives its standard output.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantri::testing {

inline std::string toolOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (size_t read = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    pclose(pipe);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

// Frames in an AVI file as ffprobe counts them by decoding.
inline int ffprobeFrameCount(const std::string& path)
{
    const std::string count = toolOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                         "stream=nb_read_frames -of csv=p=0 '" + path + "'");
    // A file without a decodable frame reports no number ("N/A").
    char* end = nullptr;
    const long frames = std::strtol(count.c_str(), &end, 10);
    return count.empty() || *end != '\0' ? -1 : static_cast<int>(frames);
}

}  // namespace vantri::testing
