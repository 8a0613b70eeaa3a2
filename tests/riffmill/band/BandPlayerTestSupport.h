#pragma once

#include "engine/playback/LivePlaybackFixture.h"
#include "plugins/OwnPluginTypes.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace band::test
{

/** A note of a test band: channel 0..15, beats at 120 BPM (a beat is 0.5 s, a 4/4 bar 2 s). */
struct Note
{
    int channel, note;
    double start, length;
    int velocity = 100;
};

/** A type-1 band file at 120 BPM and 480 ticks per quarter: a conductor track and one track of the notes (and of
    further events, stamped in beats). Events at endBeats (a controller) make the file that long. */
inline juce::MemoryBlock makeBand (const std::vector<Note>& notes, double endBeats = 0, int program = -1,
                                   const std::vector<juce::MidiMessage>& further = {})
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence conductor, track;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000));
    conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4));

    if (program >= 0)
        track.addEvent (juce::MidiMessage::programChange (1, program));

    for (const auto& n : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (n.channel + 1, n.note, (juce::uint8)n.velocity), n.start * 480);
        track.addEvent (juce::MidiMessage::noteOff (n.channel + 1, n.note), (n.start + n.length) * 480);
    }

    for (auto m : further)
    {
        m.setTimeStamp (m.getTimeStamp() * 480);
        track.addEvent (m);
    }

    if (endBeats > 0)
        track.addEvent (juce::MidiMessage::controllerEvent (16, 1, 0), endBeats * 480);

    track.updateMatchedPairs();
    file.addTrack (conductor);
    file.addTrack (track);
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    file.writeTo (out, 1);
    return bytes;
}

/** A verse of four chords (C, A, F, G) at 120 BPM. */
inline riffmill::Song fourChordSong()
{
    riffmill::Song song;
    song.bpm = 120;
    riffmill::Section verse;
    verse.id = "Verse";

    for (auto root : {"C", "A", "F", "G"})
    {
        riffmill::Chord chord;
        chord.note = root;
        verse.chords.add (chord);
    }

    song.sections.add (verse);
    return song;
}

/** What the player sent its sound sources, stamped with the block it happened in. */
struct SentLog : public SongPreviewPlayer::Listener
{
    struct Sent
    {
        int block;
        char kind; // n note on, f note off, c controller, p program, r channel released, s channel silenced,
                   // A everything released, R synthesisers reset
        int channel, number, value;
    };

    SentLog() { sent.reserve (1 << 16); }

    void noteSent (int ch, int note, int v) override { add (v > 0 ? 'n' : 'f', ch, note, v); }
    void controllerSent (int ch, int number, int value) override { add ('c', ch, number, value); }
    void programSent (int ch, int program) override { add ('p', ch, program, 0); }
    void channelReleased (int ch) override { add ('r', ch, -1, 0); }
    void channelSilenced (int ch) override { add ('s', ch, -1, 0); }
    void everythingReleased() override { add ('A', -1, -1, 0); }
    void synthsReset() override { add ('R', -1, -1, 0); }

    void add (char kind, int ch, int number, int value) { sent.push_back ({block, kind, ch, number, value}); }

    /** The first block at or after from in which it happened, or -1 (number -1 matches any). */
    int first (char kind, int ch = -1, int number = -1, int from = 0) const
    {
        for (const auto& s : sent)
            if (s.block >= from && s.kind == kind && (ch < 0 || s.channel == ch) && (number < 0 || s.number == number))
                return s.block;

        return -1;
    }

    int count (char kind, int ch, int number, int from, int to) const
    {
        return (int)std::count_if (sent.begin(), sent.end(),
                                   [&] (const Sent& s) {
                                       return s.block >= from && s.block < to && s.kind == kind && s.channel == ch &&
                                              (number < 0 || s.number == number);
                                   });
    }

    std::vector<Sent> sent;
    int block = 0;
};

/** A player on the engine's Null device in manual mode (48 kHz, 256-frame blocks), run block by block. */
struct BandPlayerFixture : public engine::test::LivePlaybackFixture
{
    BandPlayerFixture() { zell::registerOwnPluginTypes (engine); }

    ~BandPlayerFixture() override { player.reset(); }

    SongPreviewPlayer& makePlayer()
    {
        if (device == nullptr)
            device = &openDevice();

        player = std::make_unique<SongPreviewPlayer> (engine);
        player->setListener (&log);
        log = {};
        return *player;
    }

    static int blockOf (double seconds) { return (int)std::floor (seconds * rate / blockSize); }

    /** Runs blocks until the next one to run is the one holding the time. */
    void runTo (double seconds)
    {
        while (log.block < blockOf (seconds))
            runBlock();
    }

    void runBlock()
    {
        ASSERT_EQ (device->processBlocks (1), 1);
        ++log.block;
    }

    std::unique_ptr<SongPreviewPlayer> player;
    SentLog log;
};

} // namespace band::test
