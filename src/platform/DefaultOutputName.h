#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zell
{
/** The name of the output device the system plays through by default, as the device list of the open type names
    it; "" when the system has no such notion or it cannot be asked.

    Linux has no system-wide default output that names a device of the open type (JACK and ALSA leave the choice
    to the program), so the answer here is always "", and following the default output does nothing. Message
    thread. */
juce::String windowsDefaultOutputName();

namespace platform
{
/** Replaces the answer of windowsDefaultOutputName() (tests feed a default of their own); an empty function gives
    the platform's answer back. Message thread. */
void setDefaultOutputNameSource (std::function<juce::String()> source);
} // namespace platform
} // namespace zell
