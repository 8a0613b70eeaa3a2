#pragma once

#include <juce_core/juce_core.h>

/** One effect in a band lane's chain. */
struct BandFxSlot
{
    juce::String pluginId; ///< a built-in effect type or a VST3 effect's identifier
    juce::String name;     ///< the effect's display name
    juce::String stateXml; ///< its saved state
    bool bypassed = false;

    /** A slot read leniently from parsed JSON; what is missing or is no object takes the defaults. */
    static BandFxSlot fromVar (const juce::var& value);
};

/** How one band lane sounds: a General MIDI program, a SoundFont preset, a VST3 instrument or an external port. */
struct BandLane
{
    static constexpr int vstInstrumentKind = 2;

    int kind = 0; ///< 0 General MIDI, 1 SoundFont, 2 VST instrument (vstInstrumentKind), 3 hardware MIDI
    int gmProgram = 0;
    juce::String soundFontFile, soundFontPreset;
    juce::String pluginId, pluginState, pluginName;
    int pluginProgram = -1; ///< -1 when the instrument has no program
    juce::String midiDevice;
    int midiChannel = 1;
    juce::Array<BandFxSlot> fx; ///< in chain order
    float level = 1.0f;
    float pan = 0.0f;

    /** A lane read leniently from parsed JSON, "kind" by its exact name ("GM", "SoundFont", "VSTi",
        "HardwareMidi"; anything else is General MIDI) and "fx" slot by slot. Nothing is clamped: band_rig.json is
        outside input, so each user of a lane limits what it takes (a program or channel to its range, an
        instrument only through pluginId's entry in the known-plugin list, never a path from the file). */
    static BandLane fromVar (const juce::var& value);
};

/** The band's lane sounds, in lane order Pad, Bass, Piano, Guitar, Melody, Drums. Message thread. */
struct BandRig
{
    static constexpr int numLanes = 6;

    juce::String name = "Default (GM)";
    BandLane lanes[numLanes];
    float masterGain = 0.75f;

    /** A rig read from parsed JSON: "name" (default "Default", also for a value that is no object), "masterGain"
        and the first six of "lanes", each key read leniently with its field's default when missing and nothing
        clamped; lanes beyond the array keep their defaults, and a value that is not an object gives the defaults
        throughout. */
    static BandRig fromVar (const juce::var& value);

    /** The rig as a JSON object with every key written, lanes in lane order; see fromVar. */
    juce::var toVar() const;
};

/** The lane index 0..5 (Pad, Bass, Piano, Guitar, Melody, Drums) of a track or lane name: the trimmed name equals a
    lane name, or starts with it followed by a blank or "(", case included ("Bass (Acoustic Bass)" is 1, "Bassline"
    and "bass" are -1). */
int bandLaneIndex (const juce::String& name);
