#pragma once

// Snapshots taken one after another with the host's Snap command, as a user takes them,
// from a cooled camera under its default automatic exposure (or a fixed one where the series
// does not check it): every one shows the scene the camera shows live, at the capture size
// and depth.

#include <QSize>

#include <opencv2/core.hpp>

#include <cstdint>
#include <ostream>
#include <string>

#include "CooledTestHost.h"

namespace CooledTest {

struct SeriesCase {
    const char* label;
    std::uint32_t type;
    int imageBits;  // the profile's ImageBits: 10 for 8 bits a sample, 20 for 16
    int snapshots;
    // The first snapshot's size, the type's default capture size, and the later ones', the
    // quick profile's capture size: where the two differ, the panel's capture size is
    // changed to the quick one after the first snapshot.
    QSize captured;
    QSize later;
    // A fixed exposure; 0: automatic exposure, settled before the first snapshot.
    double exposureMs;
};

inline void PrintTo(const SeriesCase& c, std::ostream* out)
{
    *out << c.label;
}

// The profile of a series: the type's quick sizes (its default capture size where the case
// changes it) under the case's exposure, at the case's depth.
void writeSeriesProfile(const SeriesCase& c);

// Tells whether this machine lost packets of a snapshot's frame that its camera sent.
class LossWitness {
public:
    virtual ~LossWitness() = default;
    // A snapshot is about to be taken.
    virtual void snapshotBegins() = 0;
    // What the frame of the snapshot taken since lacks, and whether this machine is shown to
    // have lost it.
    struct Account {
        std::string text;
        bool shown = false;
    };
    virtual Account lossSeen() = 0;
};

// Waits until automatic exposure settles, then snaps as many times as the case says with
// the host, each snapshot compared with the live picture before it, the scene's grey ramp,
// its own rows (none dark: no band missing) and the first right snapshot of its size. With
// a witness, a wrong snapshot whose frame lacks what this machine is shown to have lost (a
// loss that the host, not the camera or the library, caused) is taken again, twice in a
// series at most; any other wrong one fails.
void expectSnapshotSeries(Host& host, const SeriesCase& c, LossWitness* witness = nullptr);

// The first row of a snapshot much darker than the rows around it, as a band its frame lacked
// leaves ("" where there is none).
std::string darkBand(const cv::Mat& snapshot);

}  // namespace CooledTest
