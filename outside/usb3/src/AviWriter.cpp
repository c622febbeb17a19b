/*
 * Writes a Motion-JPEG AVI file frame by frame. Opening writes a fixed header with zeros where the
 * totals belong; each picture is then compressed, appended as one chunk and noted in an index kept
 * in memory; finishing appends that index, patches the totals into the header and closes the file.
 * The count of bytes written ties the steps together: chunk offsets and list sizes derive from it,
 * and a failed write cuts the file back to it. Once the descriptor is -1, frames and finishing are
 * refused.
 */
#include <outside/usb3/AviWriter.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstring>

#include <jpeglib.h>

namespace outside::usb3 {

namespace {

constexpr uint32_t kHasIndex = 0x10;
constexpr uint32_t kKeyFrame = 0x10;
// Byte offsets of the fields that finish() fills in.
constexpr uint32_t kRiffSizeOffset = 4;
// The avih fields begin at 12 + 12 + 8 = 32, after the RIFF header, the hdrl list header and the
// chunk header; the flags are the fourth dword, so 32 + 3 * 4 = 44. A change to the layout in
// writeHeaders moves these offsets too.
constexpr uint32_t kFlagsOffset = 44;
constexpr uint32_t kTotalFramesOffset = 48;
constexpr uint32_t kStreamLengthOffset = 140;
constexpr uint32_t kMoviSizeOffset = 216;
constexpr uint32_t kHeaderBytes = 224;

struct Bytes {
    std::vector<uint8_t> data;
    void fourcc(const char* code) { data.insert(data.end(), code, code + 4); }
    // RIFF numbers are little-endian, so 224 is stored as E0 00 00 00 whatever the host's byte
    // order.
    void dword(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            data.push_back(static_cast<uint8_t>(value >> shift));
    }
    void word(uint16_t value)
    {
        data.push_back(static_cast<uint8_t>(value));
        data.push_back(static_cast<uint8_t>(value >> 8));
    }
};

struct JpegError {
    // Must stay the first member: returnToCaller casts the library's pointer to the manager back
    // to the whole JpegError.
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

[[noreturn]] void returnToCaller(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->recovery, 1);
}

bool compressFrame(const uint8_t* bgr, int width, int height, int quality, std::vector<uint8_t>& out)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    // The library's default handler ends the process; this one jumps back to the setjmp below, so
    // a bad picture only fails its own frame.
    error.manager.error_exit = returnToCaller;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.recovery)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    while (info.next_scanline < info.image_height) {
        // The picture's rows are stored bottom-up and JPEG wants them top-down: at height 480,
        // scanline 0 reads row 479. Rows are packed without padding, 3 bytes a pixel.
        JSAMPROW row = const_cast<JSAMPROW>(bgr + (static_cast<size_t>(height) - 1 - info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

}  // namespace

AviWriter::~AviWriter()
{
    if (file >= 0)
        ::close(file);
}

bool AviWriter::put(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(file, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // Whatever part of this call reached the file goes again.
            if (::ftruncate(file, static_cast<off_t>(written)) != 0 ||
                ::lseek(file, static_cast<off_t>(written), SEEK_SET) < 0) {
                ::close(file);
                // With the partial block still in place, later chunks would no longer sit where
                // the index says, so the file is given up.
                file = -1;
            }
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    // Advanced only when the whole block is in the file, so after a failure it still marks the end
    // of the last complete block.
    written += size;
    return true;
}

bool AviWriter::append(const std::vector<uint8_t>& bytes)
{
    return put(bytes.data(), bytes.size());
}

// Writes at an absolute offset without moving the file position, so appending is not disturbed.
bool AviWriter::patch(uint32_t offset, uint32_t value)
{
    Bytes b;
    b.dword(value);
    return ::pwrite(file, b.data.data(), 4, static_cast<off_t>(offset)) == 4;
}

bool AviWriter::open(const std::string& path, int frameWidth, int frameHeight, float framesPerSecond, int jpegQuality)
{
    file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    width = frameWidth;
    height = frameHeight;
    // The floor of one frame per second also keeps the frame duration in writeHeaders from
    // dividing by zero.
    rate = framesPerSecond < 1.0f ? 1.0f : framesPerSecond;
    quality = jpegQuality;
    return writeHeaders();
}

bool AviWriter::writeHeaders()
{
    const uint32_t frameBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3;
    Bytes h;
    h.fourcc("RIFF");
    h.dword(0);
    h.fourcc("AVI ");
    h.fourcc("LIST");
    // Counts from the hdrl tag to the end of the strf chunk: 192 bytes from offset 20, which ends
    // at 212, where the movi list begins.
    h.dword(4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40);
    h.fourcc("hdrl");
    h.fourcc("avih");
    h.dword(56);
    h.dword(static_cast<uint32_t>(std::lround(1000000.0 / rate)));
    h.dword(0);
    h.dword(0);
    h.dword(kHasIndex);
    h.dword(0);  // total frames
    h.dword(0);
    h.dword(1);
    h.dword(frameBytes);
    h.dword(static_cast<uint32_t>(width));
    h.dword(static_cast<uint32_t>(height));
    for (int i = 0; i < 4; ++i)
        h.dword(0);
    h.fourcc("LIST");
    h.dword(4 + 8 + 56 + 8 + 40);
    h.fourcc("strl");
    h.fourcc("strh");
    h.dword(56);
    h.fourcc("vids");
    h.fourcc("MJPG");
    h.dword(0);
    h.word(0);
    h.word(0);
    h.dword(0);
    h.dword(1000);
    // The stream's rate is this value over the scale of 1000 above, which keeps fractions: 29.97
    // is stored as 29970 / 1000.
    h.dword(static_cast<uint32_t>(std::lround(rate * 1000.0)));
    h.dword(0);
    h.dword(0);  // length in frames
    h.dword(frameBytes);
    h.dword(0xFFFFFFFFu);
    h.dword(0);
    h.word(0);
    h.word(0);
    h.word(static_cast<uint16_t>(width));
    h.word(static_cast<uint16_t>(height));
    h.fourcc("strf");
    h.dword(40);
    h.dword(40);
    h.dword(static_cast<uint32_t>(width));
    h.dword(static_cast<uint32_t>(height));
    h.word(1);
    h.word(24);
    h.fourcc("MJPG");
    h.dword(frameBytes);
    for (int i = 0; i < 4; ++i)
        h.dword(0);
    h.fourcc("LIST");
    h.dword(4);  // movi size
    h.fourcc("movi");
    static_assert(kHeaderBytes == 224);
    // Position of the movi tag itself, 224 - 4 = 220, from which index offsets and the list size
    // are measured.
    moviStart = static_cast<uint32_t>(h.data.size()) - 4;
    return h.data.size() == kHeaderBytes && put(h.data.data(), h.data.size());
}

bool AviWriter::writeFrame(const uint8_t* bgr)
{
    if (file < 0 || !compressFrame(bgr, width, height, quality, jpeg))
        return false;
    const uint32_t size = static_cast<uint32_t>(jpeg.size());
    Bytes chunk;
    chunk.fourcc("00dc");
    chunk.dword(size);
    chunk.data.insert(chunk.data.end(), jpeg.begin(), jpeg.end());
    // RIFF chunks start on even offsets. The pad byte is not counted in the chunk's size: a
    // 1001-byte picture takes 8 + 1001 + 1 = 1010 bytes.
    if (size & 1)
        chunk.data.push_back(0);
    // Taken before the append moves the end of the file; the first frame gets 224 - 220 = 4.
    const uint32_t offset = static_cast<uint32_t>(written) - moviStart;
    if (!append(chunk.data))
        return false;
    // Reached only once the chunk is complete in the file, so the index never names a frame that
    // was cut off.
    index.push_back(IndexEntry{offset, size});
    largestFrame = std::max(largestFrame, size);
    return true;
}

bool AviWriter::finish()
{
    if (file < 0)
        return false;
    // Measured before the index is appended, because idx1 lies outside the movi list.
    const uint32_t moviSize = static_cast<uint32_t>(written) - moviStart;
    Bytes idx;
    idx.fourcc("idx1");
    idx.dword(static_cast<uint32_t>(index.size() * 16));
    for (const IndexEntry& entry : index) {
        idx.fourcc("00dc");
        idx.dword(kKeyFrame);
        idx.dword(entry.offset);
        idx.dword(entry.size);
    }
    // Without room for the index the file ends after its frames and says it has none.
    const bool indexed = append(idx.data);
    bool ok = indexed || patch(kFlagsOffset, 0);
    // Follows the index, which the RIFF size includes. With ok on the right, each patch is tried
    // even after an earlier one failed.
    ok = patch(kRiffSizeOffset, static_cast<uint32_t>(written) - 8) && ok;
    ok = patch(kTotalFramesOffset, static_cast<uint32_t>(index.size())) && ok;
    ok = patch(kStreamLengthOffset, static_cast<uint32_t>(index.size())) && ok;
    ok = patch(kMoviSizeOffset, moviSize) && ok;
    ok = ::close(file) == 0 && ok;
    file = -1;
    return ok && indexed;
}

}  // namespace outside::usb3
