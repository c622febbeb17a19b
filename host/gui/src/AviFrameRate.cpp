#include "AviFrameRate.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

namespace Gui {

namespace {

// The headers lie at the start of the file, in the list "hdrl" and its stream lists.
constexpr qint64 kHeaderBytes = 64 * 1024;
constexpr quint32 kRateScale = 1000;
// Offsets in the chunks' data: the main header's time per frame; the stream header's type,
// scale and rate.
constexpr int kMicroSecPerFrame = 0;
constexpr int kStreamType = 0;
constexpr int kStreamScale = 20;
constexpr int kStreamRate = 24;

struct HeaderPlaces {
    qint64 mainHeader = -1;
    qint64 videoStreamHeader = -1;
};

// Walks the chunks of [begin, end), descending into lists, and notes where the data of
// "avih" and of the video stream's "strh" start.
void findHeaders(const QByteArray& bytes, qint64 begin, qint64 end, HeaderPlaces& places)
{
    for (qint64 at = begin; at + 8 <= end;) {
        const QByteArray id = bytes.mid(int(at), 4);
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qint64 data = at + 8;
        if (id == "LIST")
            findHeaders(bytes, data + 4, std::min<qint64>(end, data + length), places);
        else if (id == "avih" && data + 4 <= end)
            places.mainHeader = data;
        else if (id == "strh" && data + kStreamRate + 4 <= end && bytes.mid(int(data + kStreamType), 4) == "vids")
            places.videoStreamHeader = data;
        at = data + length + (length & 1);
    }
}

bool writeWord(QFile& file, qint64 offset, quint32 value)
{
    uchar word[4];
    qToLittleEndian(value, word);
    return file.seek(offset) && file.write(reinterpret_cast<const char*>(word), 4) == 4;
}

}  // namespace

bool setAviFrameRate(const QString& path, double framesPerSecond)
{
    if (!(framesPerSecond > 0.0) || !std::isfinite(framesPerSecond))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.read(kHeaderBytes);
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "AVI ")
        return false;
    HeaderPlaces places;
    findHeaders(bytes, 12, bytes.size(), places);
    if (places.mainHeader < 0 || places.videoStreamHeader < 0)
        return false;
    const auto microSecPerFrame = static_cast<quint32>(std::lround(1e6 / framesPerSecond));
    const auto rate = static_cast<quint32>(std::lround(framesPerSecond * kRateScale));
    return writeWord(file, places.mainHeader + kMicroSecPerFrame, microSecPerFrame)
           && writeWord(file, places.videoStreamHeader + kStreamScale, kRateScale)
           && writeWord(file, places.videoStreamHeader + kStreamRate, rate) && file.flush();
}

}  // namespace Gui
