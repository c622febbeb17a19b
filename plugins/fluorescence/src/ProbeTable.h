#pragma once

#include <QColor>
#include <QtGlobal>
#include <array>

namespace Fluorescence {

// A fluorescent probe: its name (shown untranslated) and the colours of its excitation
// and emission light as 0xRRGGBB. The emission colour is the tint of a channel.
struct Probe {
    const char* name;
    quint32 excitation;
    quint32 emission;
};

constexpr int kProbeCount = 156;

// The probes in the order of the panel's table: table row r (1 to 156) shows probe
// r - 1; row 0 is the custom colour.
const std::array<Probe, kProbeCount>& probeTable();

// The tint of a table row: the probe's emission colour, or the custom colour for row 0;
// invalid for a row outside the table.
QColor tintOfRow(int row, const QColor& customColour);

}  // namespace Fluorescence
