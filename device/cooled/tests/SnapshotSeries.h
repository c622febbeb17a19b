#pragma once

// Snapshots taken one after another with the host's Snap command, as a user takes them,
// from a cooled camera under its default automatic exposure: every one shows the scene the
// camera shows live, at the capture size and depth.

#include <QSize>

#include <cstdint>
#include <ostream>
#include <string>

#include "CooledTestHost.h"

namespace CooledTest {

struct SeriesCase {
    const char* label;
    std::uint32_t type;
    int imageBits;  // the profile's ImageBits: 10 for 8 bits a sample, 20 for 16
    QSize captured;
};

inline void PrintTo(const SeriesCase& c, std::ostream* out)
{
    *out << c.label;
}

// The profile of a series: the type's quick sizes under automatic exposure, at the case's
// depth.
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

// Waits until automatic exposure settles, then snaps twenty times with the host, each
// snapshot compared with the live picture before it, the scene's grey ramp, its own rows
// (none dark: no band missing) and the first right snapshot. With a witness, a wrong
// snapshot whose frame lacks what this machine is shown to have lost (a loss that the host,
// not the camera or the library, caused) is taken again, twice in a series at most; any other
// wrong one fails.
void expectSnapshotSeries(Host& host, const SeriesCase& c, LossWitness* witness = nullptr);

}  // namespace CooledTest
