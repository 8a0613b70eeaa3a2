#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

namespace engine
{

/** Lists the ALSA and JACK audio devices on a thread of its own, started early in the program's start, so the
    engine's device manager made later opens its device without waiting for the listing on the message thread.

    The device manager takes the listed types once: each one's first scanForDevices waits for the probe's listing
    rather than listing again, and every later scan lists afresh. Without a probe (or once taken) it gets new types
    that list when they are first scanned, as the framework's own do.

    Threads: message thread.
*/
class DeviceProbe
{
public:
    /** Starts listing on a thread of its own; a second call while its types are not taken does nothing. */
    static void start();

    /** The audio device types in the order the device manager adds them: "ALSA", then "JACK". */
    static std::vector<std::unique_ptr<juce::AudioIODeviceType>> takeTypes();
};

} // namespace engine
