/*
 * Produces takes in two forms: noteTakeMidiFile turns timed note events into the bytes of a MIDI
 * file, and AudioTakeWriter streams stereo audio to a 24-bit WAV file. For audio, push cuts blocks
 * into FIFO chunks, and drain, called from useTimeSlice, pops them and passes them to write. The
 * pushed and written frame counts let drain see where chunks were lost and keep the file in time.
 * finish drains the rest and closes the file; audio pushed after that is not written.
 */
#include "riffmill/band/PerformTakes.h"

namespace band
{

juce::String takeTrackName (int channel)
{
    // The rendered band's channels: the lanes (melody on 4), feature tracks, the lead and the pattern blocks.
    static const char* const names[] = {"Pad",       "Bass",      "Piano",     "Guitar",    "Melody",
                                        "Feature 1", "Lead",      "Pattern 1", "Feature 2", "Drums",
                                        "Pattern 2", "Pattern 3", "Pattern 4", "Feature 3", "Feature 4"};

    // The index is zero-based, so drums at 9 are MIDI channel 10. Index 15 has no name and becomes
    // "Track 16".
    if (channel >= 0 && channel < (int)std::size (names))
        return names[channel];

    return "Track " + juce::String (channel + 1);
}

juce::MemoryBlock noteTakeMidiFile (std::vector<TakeEvent> events, double bpm)
{
    // A stable sort keeps events with equal times in their given order, so an off followed by a
    // new on of the same note is not reversed.
    std::stable_sort (events.begin(), events.end(),
                      [] (const TakeEvent& a, const TakeEvent& b) { return a.time < b.time; });

    // Limiting alone would let a NaN through, so non-finite tempos become 120 first.
    bpm = juce::jlimit (20.0, 400.0, std::isfinite (bpm) ? bpm : 120.0);
    const auto ticksPerSecond = bpm * 960.0 / 60.0;
    // At 120 bpm this is 500000, with 1920 ticks per second. The lower limit of 20 bpm gives
    // 3000000, which still fits the tempo event's three bytes.
    const auto microsPerQuarter = (int)std::lround (60000000.0 / bpm);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);

    for (int channel = 0; channel < 16; ++channel)
    {
        juce::MidiMessageSequence track;
        std::array<double, 128> onTick;
        // -1 marks a note that is not sounding; any other value is the tick of its latest note-on.
        onTick.fill (-1.0);

        for (const auto& e : events)
        {
            // Channels outside 0..15 fold to the nearest end, so 20 lands on 15 and no event is
            // lost.
            if (juce::jlimit (0, 15, e.channel) != channel)
                continue;

            const auto note = e.note & 0x7f;
            auto tick = std::round (ticksPerSecond * juce::jmax (0.0, e.time));

            if (e.on != 0)
            {
                // Velocity is kept at 1 or more, because a note-on with velocity 0 means note-off
                // in MIDI.
                track.addEvent (
                    juce::MidiMessage::noteOn (channel + 1, note, (juce::uint8)juce::jlimit (1, 127, e.velocity)),
                    tick);
                onTick[(size_t)note] = tick;
            }
            else
            {
                // A note closed in the tick it began in would vanish; it ends one tick later.
                if (onTick[(size_t)note] >= 0)
                    tick = juce::jmax (tick, onTick[(size_t)note] + 1.0);

                // At 120 bpm an on at 0.1 s and an off at 0.1002 s both round to tick 192, so the
                // off moves to 193.
                track.addEvent (juce::MidiMessage::noteOff (channel + 1, note, (juce::uint8)0), tick);
                onTick[(size_t)note] = -1.0;
            }
        }

        // Unused channels get no track; with no events at all the returned block stays empty.
        if (track.getNumEvents() == 0)
            continue;

        track.sort();
        track.updateMatchedPairs();

        juce::MidiMessageSequence withHeader;
        // A set-tempo event holds microseconds per quarter note, highest byte first: 500000 is 07
        // a1 20 in hex.
        const juce::uint8 tempo[] = {0xff,
                                     0x51,
                                     0x03,
                                     (juce::uint8) (microsPerQuarter >> 16),
                                     (juce::uint8) (microsPerQuarter >> 8),
                                     (juce::uint8)microsPerQuarter};
        withHeader.addEvent (juce::MidiMessage (tempo, (int)sizeof (tempo), 0.0));
        // Meta type 3 is the track name. Tempo and name are added before the notes so they stay
        // ahead of a note at tick 0.
        withHeader.addEvent (juce::MidiMessage::textMetaEvent (3, takeTrackName (channel)));
        withHeader.addSequence (track, 0.0);
        withHeader.updateMatchedPairs();
        midi.addTrack (withHeader);
    }

    juce::MemoryBlock bytes;

    if (midi.getNumTracks() > 0)
    {
        // The inner scope matters: the stream trims the block to the bytes written when it is
        // destroyed, before the return.
        juce::MemoryOutputStream out (bytes, false);
        midi.writeTo (out, 1);
    }

    return bytes;
}

//======================================================================================================================
AudioTakeWriter::AudioTakeWriter (const juce::File& f, double r, std::unique_ptr<juce::AudioFormatWriter> w)
    : file (f)
    , rate (r)
    , writer (std::move (w))
{
    // New buffer memory is not guaranteed to be zero, and drain writes this buffer into gaps.
    silence.clear();
}

AudioTakeWriter::~AudioTakeWriter()
{
    finish();
}

std::unique_ptr<AudioTakeWriter> AudioTakeWriter::open (const juce::File& target, double sampleRate,
                                                        juce::Result& result)
{
    const auto rate = sampleRate > 0 ? sampleRate : 44100.0;
    // JUCE opens an existing file for appending, so an old take has to go first.
    target.deleteFile();

    // Unbuffered, as the recorder writes: a header brought up to date counts only audio already on the disk.
    auto stream = std::make_unique<juce::FileOutputStream> (target, 0);

    if (stream->failedToOpen())
    {
        result = juce::Result::fail ("Zellbox cannot write the take \"" + target.getFullPathName() + "\": " +
                                     stream->getStatus().getErrorMessage() + ". Choose a folder you can write to.");
        return {};
    }

    // The writer takes the stream over only on success, so the unique_ptr keeps ownership until
    // the null check has passed.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 24, {}, 0));

    if (writer == nullptr)
    {
        // The stream is closed before the deletion, since some platforms refuse to delete an open
        // file.
        stream.reset();
        target.deleteFile();
        result = juce::Result::fail ("Zellbox cannot write a 24-bit stereo WAV file at " + juce::String (rate, 0) +
                                     " Hz to \"" + target.getFullPathName() + "\".");
        return {};
    }

    stream.release(); // the writer owns it now
    result = juce::Result::ok();
    return std::unique_ptr<AudioTakeWriter> (new AudioTakeWriter (target, rate, std::move (writer)));
}

void AudioTakeWriter::push (const float* left, const float* right, int n) noexcept
{
    for (int done = 0; done < n;)
    {
        // If the chunk limit were 512, a block of 1200 frames would go in as 512, 512 and 176.
        const auto count = juce::jmin (engine::RecordingFifo::maxChunkFrames, n - done);
        float* channels[] = {const_cast<float*> (left + done), const_cast<float*> (right + done)};
        const juce::AudioBuffer<float> chunk (channels, 2, count);
        fifo.push (chunk, 0, count, pushed, 0);
        // The position advances whether or not the FIFO had room; a dropped chunk thus shows up in
        // drain as a jump in editSample.
        pushed += count;
        done += count;
    }
}

int AudioTakeWriter::useTimeSlice()
{
    drain();
    // The time-slice thread calls again in about 5 ms.
    return 5;
}

void AudioTakeWriter::write (const float* const* channels, int n)
{
    if (writer == nullptr || n <= 0)
        return;

    if (!writer->writeFromFloatArrays (channels, 2, n))
    {
        // A full disk: the take keeps what it has, its header made right when it closes.
        writer.reset();
        return;
    }

    // drain holds writeLock around this call, so a separate load and store cannot lose a count.
    written.store (written.load() + n);
    sinceHeader += n;

    // After about a second of audio, 48000 frames at 48000 Hz, the header is brought up to date,
    // so an interrupted take stays readable up to there.
    if (sinceHeader >= (juce::int64)rate)
    {
        writer->flush();
        sinceHeader = 0;
    }
}

void AudioTakeWriter::drain()
{
    // useTimeSlice and finish both lead here; the lock lets one caller at a time pop and write,
    // keeping chunks in order.
    const juce::ScopedLock sl (writeLock);
    engine::RecordingFifo::Chunk chunk;

    while (fifo.pop (chunk, scratch))
    {
        // What the FIFO had to drop comes back as silence.
        for (auto gap = chunk.editSample - written.load(); gap > 0 && writer != nullptr;)
        {
            // With 1000 frames written and a chunk starting at 1480, 480 frames of silence go in,
            // in pieces no longer than the silence buffer.
            const auto n = (int)juce::jmin ((juce::int64)silence.getNumSamples(), gap);
            write (silence.getArrayOfReadPointers(), n);
            gap -= n;
        }

        // After a failed write this returns at once, yet the loop goes on emptying the FIFO.
        write (scratch.getArrayOfReadPointers(), chunk.numFrames);
    }
}

void AudioTakeWriter::finish()
{
    // Queued chunks must be written while the writer still exists. A second call, as from the
    // destructor, finds no writer and leaves the file alone.
    drain();
    const juce::ScopedLock sl (writeLock);
    writer.reset(); // deleting it completes the header and closes the file
}

} // namespace band
