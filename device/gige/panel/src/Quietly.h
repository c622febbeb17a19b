#pragma once

#include <QSignalBlocker>

namespace CameraDevice {

// Sets a control's value without running its slots.
template <typename Control, typename Setter, typename Value>
void quietly(Control* control, Setter setter, Value value)
{
    const QSignalBlocker blocker(control);
    (control->*setter)(value);
}

}  // namespace CameraDevice
