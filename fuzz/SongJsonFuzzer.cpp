// Feeds arbitrary text to the song reader: every song it accepts must hold values within the reading ranges, and
// writing a read song and reading it again must settle on the same text.

#include "riffmill/model/SongJson.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// Aborts in every build, whereas an assert would vanish under NDEBUG and let a broken song pass.
void check (bool condition)
{
    if (!condition)
        std::abort();
}

void checkRanges (const riffmill::Song& song)
{
    check (song.beatsPerBar >= 2 && song.beatsPerBar <= 7);
    // Cut time is allowed only in a plain meter of four beats.
    check (!song.cutTime || (song.beatsPerBar == 4 && !song.compound));
    check (song.bpm >= 20 && song.bpm <= 400);
    check (std::isfinite (song.swing) && song.swing >= -1.0 && song.swing <= 1.0);
    check (song.looseness >= 0 && song.looseness <= 100 && song.dynamics >= 0 && song.dynamics <= 100);
    check (song.player == 0 || song.player == 1);
    check (song.melStyle >= 0 && song.melStyle <= 2 && song.melBusy >= 0 && song.melBusy <= 2);
    check (song.melRange >= 0 && song.melRange <= 2 && song.melTake >= 1);
    check (song.capo >= 0 && song.capo <= 7);
    // The number of slots is fixed, however many blocks the text held.
    check (song.patternBlocks.size() == riffmill::Song::numPatternBlockSlots);

    for (const auto& lane : song.bandMix.lanes)
        check (lane.lowCut >= 0 && lane.lowCut <= 300 && std::abs (lane.lows) <= 12 && std::abs (lane.mids) <= 12 &&
               std::abs (lane.highs) <= 12 && lane.comp >= 0 && lane.comp <= 100 && lane.reverb >= 0 &&
               lane.reverb <= 100);

    check (song.bandMix.reverbType >= 0 && song.bandMix.reverbType <= 3);
    check (song.bandMix.reverbSize >= 0 && song.bandMix.reverbSize <= 100);

    for (const auto& track : song.features)
    {
        check (track.patch >= 0 && track.patch <= 127 && track.level >= 0 && track.level <= 127);
        check (track.startBar >= 1 && track.fromBar >= 1 && track.audioStartSec >= 0.0);
        // A track may carry MIDI, audio or neither, but not both.
        check (track.midi.isEmpty() || track.audio.isEmpty());
        check (std::isfinite (track.leadBeats) && std::isfinite (track.audioBpm) && std::isfinite (track.nudgeMs));
    }

    for (const auto& block : song.patternBlocks)
    {
        check (block.lengthBars >= 1);
        for (auto bar : block.atBars)
            check (bar > 0);
    }

    for (const auto& section : song.sections)
    {
        check (section.repeats >= 1 && section.repeats <= 64);
        // A tempo below 1 passes without a range check; from 1 upwards the song's own range
        // applies. So 0 is accepted and 15 is not.
        check (section.bpm < 1 || (section.bpm >= 20 && section.bpm <= 400));
        // A section without a beat count of its own must leave both other meter fields at -1, so a
        // part of a meter never stands alone.
        check (section.beatsPerBar >= 1 || (section.compound == -1 && section.cutTime == -1));

        for (const auto& note : section.melNotes)
            check (note.start >= 0 && note.pitch >= -48 && note.pitch <= 48 && note.length >= 1);

        for (const auto& chord : section.chords)
            check (std::isfinite (chord.barFraction));
    }
}

juce::String writtenText (const riffmill::Song& song)
{
    return juce::JSON::toString (riffmill::songToVar (song));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // As a sketch file is read: byte-order marks honoured, text that is not UTF-8 taken as Latin-1.
    const auto text = juce::String::createStringFromData (data, (int)size);

    riffmill::Song first;
    if (!riffmill::songFromVar (riffmill::parseSongJsonText (text), first))
    {
        // A refused text must leave the song at its defaults, with no half-read values in it.
        check (first == riffmill::Song());
        return 0;
    }

    checkRanges (first);

    // Three songs are needed because the first text is arbitrary and writing it may change its
    // form. Only the text written from the second song has to come back unchanged from the third;
    // the first song is not compared with either.
    riffmill::Song second, third;
    check (riffmill::songFromVar (riffmill::parseSongJsonText (writtenText (first)), second));
    // Checked again, since writing and reading back could push a value out of range even when the
    // first reading was sound.
    checkRanges (second);
    const auto secondText = writtenText (second);
    check (riffmill::songFromVar (riffmill::parseSongJsonText (secondText), third));
    check (writtenText (third) == secondText);
    return 0;
}
