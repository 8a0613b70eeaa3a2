#pragma once

#include "engine/recording/RecordingFifo.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace band
{
/** One note of a note take: seconds since the take started, on 1 or off 0, channel 0..15, note 0..127, velocity
    1..127 for a note-on and 0 for a note-off. */
struct TakeEvent
{
    double time = 0;
    int on = 0, channel = 0, note = 0, velocity = 0;
};

/** The name of a note take's track for a band channel: the lanes, feature tracks, lead and pattern blocks by name,
    any other channel as "Track " and its number from 1. */
juce::String takeTrackName (int channel);

/** A note take as a type-1 MIDI file at 960 ticks per quarter note: one track per channel that has events, in
    ascending order, each starting with the tempo (clamped to 20..400 BPM) and its name. Every note-off lands after
    its note-on. The events need not be sorted. */
juce::MemoryBlock noteTakeMidiFile (std::vector<TakeEvent> events, double bpm);

/** An audio take being written: the audio thread pushes the player's output into a FIFO of 65,536 frames (what does
    not fit is dropped, the gap written as silence so the take stays in time), and the "PerformRec" thread writes it
    into a 24-bit stereo WAV file, bringing the header up to date after every second of audio so that a take cut
    short by a crash reads up to then.

    Threads: open, finish and the getters on the message thread; push on the audio thread; useTimeSlice on the
    writing thread. */
class AudioTakeWriter : public juce::TimeSliceClient
{
public:
    static constexpr int fifoFrames = 65536;

    /** Opens the file (replacing it) for a take at a rate; fails naming the file. */
    static std::unique_ptr<AudioTakeWriter> open (const juce::File&, double sampleRate, juce::Result&);

    ~AudioTakeWriter() override;

    /** [audio] One block of the output, in chunks the FIFO takes. */
    void push (const float* left, const float* right, int n) noexcept;

    /** Writes what is still waiting and closes the file, its header complete. Call once the audio thread and the
        writing thread have let go of this. */
    void finish();

    const juce::File& getFile() const noexcept { return file; }

    /** Frames written to the file so far, silence for dropped audio included. */
    juce::int64 getFramesWritten() const noexcept { return written.load(); }

    int useTimeSlice() override;

private:
    AudioTakeWriter (const juce::File&, double rate, std::unique_ptr<juce::AudioFormatWriter>);

    void drain();
    void write (const float* const* channels, int n);

    juce::File file;
    double rate;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    engine::RecordingFifo fifo{2, fifoFrames};
    juce::AudioBuffer<float> scratch{2, engine::RecordingFifo::maxChunkFrames};
    juce::AudioBuffer<float> silence{2, engine::RecordingFifo::maxChunkFrames};
    juce::int64 pushed = 0, sinceHeader = 0;
    std::atomic<juce::int64> written{0};
    juce::CriticalSection writeLock; // the writing thread against finish
};

} // namespace band
