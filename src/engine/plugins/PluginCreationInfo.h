#pragma once

#include "engine/model/TimeRange.h"

#include <juce_data_structures/juce_data_structures.h>

namespace juce
{
template <typename>
class AudioBuffer;
}

namespace engine
{
class Edit;
class MidiMessageArray;

/** What a plugin type's factory gets: the edit, the PLUGIN tree and whether the plugin is new (not loaded). */
struct PluginCreationInfo
{
    Edit& edit;
    juce::ValueTree state;
    bool isNewPlugin = false;
};

/** The stream a plugin is prepared for. */
struct PluginInitialisationInfo
{
    double sampleRate = 44100.0;
    int blockSizeSamples = 512;
    double startTime = 0.0;
};

/** One block of processing. */
struct PluginRenderContext
{
    juce::AudioBuffer<float>* destBuffer = nullptr; // may be null
    int bufferStartSample = 0, bufferNumSamples = 0;
    MidiMessageArray* bufferForMidiMessages = nullptr; // timestamps: sample offset from bufferStartSample
    TimeRange editTime;                                // seconds covered by this block
    bool isPlaying = false, isRendering = false;
};

} // namespace engine
