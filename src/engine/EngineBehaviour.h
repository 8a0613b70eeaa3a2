#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class ExternalPlugin;

/** How much an edit may hold. Every plugin counts towards its list's limit, the fader and meter included. */
struct EditLimits
{
    /** Every clip and transport position lies in 0..48 hours. */
    static constexpr double maxEditTimeSeconds = 172800.0;

    int maxNumTracks = 400, maxClipsInTrack = 1500, maxPluginsOnClip = 5, maxPluginsOnTrack = 16,
        maxNumMasterPlugins = 16;
};

/** Engine policy the program may change by subclassing. The engine owns the instance. */
class EngineBehaviour
{
public:
    virtual ~EngineBehaviour() = default;

    /** Asked before an external plugin instance is made. Any thread. */
    virtual bool shouldLoadPlugin (ExternalPlugin&) { return true; }

    /** Whether the engine opens its devices itself when it is made. */
    virtual bool autoInitialiseDeviceManager() { return true; }

    virtual EditLimits getEditLimits() { return {}; }

    /** A beat is always a quarter note here; an answer of true is logged once and ignored. */
    virtual bool lengthOfOneBeatDependsOnTimeSignature() { return false; }
};

} // namespace engine
