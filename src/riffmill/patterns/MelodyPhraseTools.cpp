/*
 * Builds a melody phrase from a song's chords, and renders a phrase to MIDI over plain C chords so
 * that it can be heard. The suggestion draws its random numbers from a seed made of the chord
 * count and tempo alone. The preview first builds a small song that refers to the phrase by name,
 * then puts the phrase into the engine's shared melody list, renders, and sets the user's list
 * again.
 */
#include "riffmill/patterns/MelodyPhraseTools.h"

#include "riffmill/engine/MelodyMaker.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/ChordNames.h"

namespace riffmill
{
std::int32_t melodySuggestionSeed (int chords, int tempo) noexcept
{
    // Unsigned arithmetic because signed overflow is undefined. Four chords at tempo 120 give
    // 418916 + 950280 = 1369196.
    const auto wrapped = (std::uint32_t)chords * 104729u + (std::uint32_t)tempo * 7919u;
    return (std::int32_t)wrapped;
}

bool suggestMelodyPhrase (const Song& song, int bars, int stepsPerBeat, UserMelodyPattern& out)
{
    const Section* source = nullptr;

    for (const auto& section : song.sections)
        if (!section.chords.isEmpty())
        {
            source = &section;
            break;
        }

    if (source == nullptr)
        return false;

    UserMelodyPattern phrase;
    phrase.bars = juce::jlimit (1, 8, bars);
    phrase.spBeat = stepsPerBeat == 4 ? 4 : 2;

    static constexpr int major[]{0, 2, 4, 5, 7, 9, 11}, minor[]{0, 2, 3, 5, 7, 8, 10};
    const auto* scale = song.mode == "minor" ? minor : major;
    const auto key = noteIndex (song.key);

    const auto degreeOf = [&] (const Chord& chord)
    {
        // The double remainder brings a negative difference into 0..11: -7 becomes 5, which is
        // degree 4 in major. A root outside the scale counts as degree 1.
        const auto interval = ((noteIndex (chord.note) - key) % 12 + 12) % 12;

        for (int d = 0; d < 7; ++d)
            if (scale[d] == interval)
                return d + 1;

        return 1;
    };

    const auto perBar = juce::jlimit (2, 7, song.beatsPerBar) * phrase.spBeat;
    // Four beats of 4 steps give 16, 8 and 4. The smallest bar, 2 beats of 2 steps, still leaves a
    // quarter of 1, so no note gets length 0.
    const auto half = perBar / 2, quarter = perBar / 4;
    const auto& chords = source->chords;
    const auto n = chords.size();
    MelodyRandom random (melodySuggestionSeed (n, song.bpm));

    // The four lists are parallel, one entry per note in each, so they must grow together.
    const auto add = [&phrase] (int step, int degree, int length)
    {
        phrase.steps.add (step);
        phrase.degs.add (degree);
        phrase.octs.add (0);
        phrase.lens.add (length);
    };

    for (int v = 0; v < phrase.bars; ++v)
    {
        // Chords repeat when the phrase outlasts them. The last bar also looks one chord ahead,
        // wrapping to the first if need be; n is not zero because the section was chosen for
        // having chords.
        const auto a = degreeOf (chords[v % n]), b = degreeOf (chords[(v + 1) % n]);
        add (v * perBar, a, half);

        // The passing note sits next to the coming degree: from 1 to 5 it is 4, from 5 down to 1
        // it is 2.
        auto passing = b > a ? b - 1 : b + 1;

        if (passing < 1)
            passing = 2;
        else if (passing > 7)
            passing = 6;

        // Neighbouring degrees would repeat the bar's first note: from 4 to 5 the passing note
        // comes out as 4 and is moved up to 5.
        if (passing == a)
            passing = a == 7 ? 6 : a + 1;

        // Bit 47 of the state is the top bit of the upper 32 the generator returns.
        const auto delayed = (random.nextBits() & 0x80000000u) != 0;
        add (v * perBar + half + (delayed ? quarter : 0), passing, quarter);
    }

    // Replaces the whole record, its name included, so a caller that wants to keep a name must set
    // it again.
    out = phrase;
    return true;
}

Song melodyPreviewSong (const Song& song, const UserMelodyPattern& phrase)
{
    Song preview;
    preview.key = "C";
    preview.mode = song.mode;
    preview.bpm = song.bpm;
    preview.genre = song.genre;
    preview.patchMelody = song.patchMelody;

    auto& lanes = preview.songLanePatterns;

    for (auto* lane : {&lanes.pad, &lanes.bass, &lanes.piano, &lanes.guitar, &lanes.drums})
        *lane = "off";

    lanes.melody = phrase.name.isNotEmpty() ? phrase.name : juce::String ("__preview__");

    Section section;
    section.id = "__preview__";

    for (int bar = 0; bar < juce::jmax (1, phrase.bars); ++bar)
        section.chords.add (Chord());

    preview.sections.add (section);
    return preview;
}

juce::MemoryBlock renderMelodyPreview (const Song& song, const juce::Array<UserMelodyPattern>& userMelodies,
                                       const UserMelodyPattern& phrase)
{
    const auto preview = melodyPreviewSong (song, phrase);
    const auto& name = preview.songLanePatterns.melody;
    auto withPhrase = userMelodies;
    auto* same = std::find_if (withPhrase.begin(), withPhrase.end(),
                               [&name] (const UserMelodyPattern& p) { return p.name == name; });

    if (same != withPhrase.end())
    {
        same->bars = phrase.bars;
        same->spBeat = phrase.spBeat;
        same->steps = phrase.steps;
        same->degs = phrase.degs;
        same->octs = phrase.octs;
        same->lens = phrase.lens;
    }
    else
    {
        auto added = phrase;
        added.name = name;
        withPhrase.add (added);
    }

    // The song holds only the phrase's name, so the list must be in place before the render. What
    // is put back is the list passed in, so callers must pass the one the engine should go on
    // using.
    setUserMelodyPatterns (withPhrase);
    const auto bed = renderSong (preview);
    setUserMelodyPatterns (userMelodies);
    return bed.midiData;
}
} // namespace riffmill
