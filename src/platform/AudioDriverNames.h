#pragma once

#include <juce_core/juce_core.h>

namespace zell::platform
{
/** The device types the start-up's audio-driver fall-back knows by name. */
struct AudioDriverNames
{
    /** The low-latency type the fall-back checks first. */
    juce::String lowLatencyType;
    /** The type that stands in when the low-latency type has only wrappers or nothing that opens. */
    juce::String systemType;
    /** Parts of device names of the low-latency type that mark a generic wrapper over the system type rather than
        a driver of its own. */
    juce::StringArray wrapperNameParts;
    /** The one type whose devices follow the system's default output, while the user asks for that. */
    juce::String defaultFollowingType;
};

/** This platform's table: JACK, falling back to ALSA. No JACK device is a wrapper. Only Windows' shared-mode type
    follows the default output; no type here has its name, so following stays off (see windowsDefaultOutputName). */
AudioDriverNames audioDriverNames();
} // namespace zell::platform
