/*
 * Saves camera images as uncompressed files and turns a requested JPEG quality into a usable one.
 * Both writers create or empty the target first, then hand their bytes to an owner of the file
 * descriptor that closes it on every return path. A failed write gives -6 like a failed open, but
 * shows no message.
 */
#include "ImageWriters.h"

#include "Messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace tqvorere {

namespace {

class OutputFile {
public:
    explicit OutputFile(const std::string& path) : fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
    ~OutputFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    // One ::write may take fewer bytes than asked, so the loop resumes after those taken until
    // none are left.
    bool write(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd, p, size);
            if (n <= 0)
                return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd;
};

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The file header takes 14 bytes and the info header 40, so the pixels begin at 54.
std::vector<uint8_t> bmpHeaders(int width, int height, uint32_t paddedRow)
{
    std::vector<uint8_t> h;
    h.reserve(54);
    h.push_back('B');
    h.push_back('M');
    put32(h, 54 + paddedRow * static_cast<uint32_t>(height));
    put32(h, 0);
    put32(h, 54);
    put32(h, 40);
    put32(h, static_cast<uint32_t>(width));
    put32(h, static_cast<uint32_t>(height));
    put16(h, 1);
    put16(h, 24);
    for (int i = 0; i < 6; ++i)
        put32(h, 0);
    return h;
}

}  // namespace

int writeBmpFile(const std::string& path, const uint8_t* bgr, int width, int height)
{
    OutputFile file(path);
    if (!file.isOpen()) {
        showMessage("can't create file");
        return -6;
    }
    const uint32_t row = static_cast<uint32_t>(width) * 3;
    // Rounds up to a multiple of 4: a width of 5 gives 15 bytes, padded to 16, while 640 stays at
    // 1920.
    const uint32_t paddedRow = (row + 3) & ~3u;
    std::vector<uint8_t> out = bmpHeaders(width, height, paddedRow);
    // The headers stay in front; the zeros that the copy doesn't overwrite become the row padding.
    out.resize(54 + static_cast<size_t>(paddedRow) * height, 0);
    for (int y = 0; y < height; ++y)
        std::copy(bgr + static_cast<size_t>(y) * row, bgr + static_cast<size_t>(y + 1) * row,
                  out.begin() + 54 + static_cast<size_t>(y) * paddedRow);
    return file.write(out.data(), out.size()) ? 1 : -6;
}

int writeRawFile(const std::string& path, const uint8_t* raw, int width, int height)
{
    OutputFile file(path);
    if (!file.isOpen()) {
        showMessage("can't create file");
        return -6;
    }
    return file.write(raw, static_cast<size_t>(width) * height) ? 1 : -6;
}

int effectiveJpegQuality(int requested)
{
    // Only the low byte counts: 256 becomes 0 and gives 1, while -1 becomes 255 and gives 100.
    const int q = requested & 0xFF;
    if (q == 0)
        return 1;
    return q >= 100 ? 100 : q;
}

}  // namespace tqvorere
