#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace engine
{
class DeviceManager;
}

/** The browser's file preview: a file played straight to the audio device, beside the project and not through its
    mixer, as an extra callback of the engine's device manager. The file is read and resampled to the device's
    rate ahead of the audio thread on a time-slice thread, 32768 samples at most, into a ring the audio thread only
    reads: the audio thread takes no lock and allocates nothing. Message thread, except where marked. */
class BrowserPreview
{
public:
    BrowserPreview (engine::DeviceManager&, juce::TimeSliceThread& readAhead);
    ~BrowserPreview();

    /** Stops any preview, then plays the file from its start; false, and nothing plays, when no registered format
        reads it (MIDI and M4A files among them). */
    bool play (const juce::File&);

    /** Takes the player off the device and lets go of the file. */
    void stop();

    /** Whether the player is on the device; it stays there after the file has run out, until stop. */
    bool isPreviewing() const noexcept { return player != nullptr; }

    /** Whether the whole file has been played. */
    bool hasFinished() const;

    /** WAV, AIFF, FLAC, Ogg Vorbis and MP3 (JUCE's own formats). */
    juce::AudioFormatManager formats;

    static constexpr int readAheadSamples = 32768;

private:
    class Player;

    engine::DeviceManager& devices;
    juce::TimeSliceThread& thread;
    std::unique_ptr<Player> player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPreview)
};
