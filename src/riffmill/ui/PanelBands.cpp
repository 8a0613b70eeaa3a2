/*
 * Makes the short pieces of band music that surround a song, each from a changed copy so that the
 * panel's song stays as it is. The chord pieces go through two steps: a function builds the copy,
 * or nullopt when the text has no chords, and its render partner passes that to renderSong or
 * returns an empty Bed. The drum intros skip the renderer: introHits lists the strokes, introMidi
 * writes them as a MIDI file, and renderIntro chooses between the two routes.
 */
#include "riffmill/ui/PanelBands.h"

#include "riffmill/engine/ConductorEvents.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/ChordText.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace riffmill
{
namespace
{
constexpr int introTicksPerQuarter = 480;
constexpr int introNoteLength = 40;
constexpr int drumChannel = 10;

constexpr int sideStick = 37, crash = 49, highTom = 50, lowMidTom = 47, highFloorTom = 43, kick = 36;

/** A new section named id, taking the lane and meter choices (not the tempo) of the first row of that name, else of
    the current part's row. Everything else is a fresh section's. */
Section sectionWithRowPatterns (const Song& song, const Section* currentPartRow, const juce::String& id,
                                const Section** patternRow = nullptr)
{
    // The fallback, replaced below if a section has the wanted name. It may be null, and then the
    // new section keeps its default patterns and meter.
    const Section* row = currentPartRow;

    for (const auto& section : song.sections)
        if (section.id == id)
        {
            row = &section;
            // With duplicate names the first section in song order supplies the choices.
            break;
        }

    Section made;
    made.id = id;

    if (row != nullptr)
    {
        made.lanePatterns = row->lanePatterns;
        made.beatsPerBar = row->beatsPerBar;
        made.compound = row->compound;
        made.cutTime = row->cutTime;
    }

    // Hands back the row that was used, or null. It points into the caller's song or at
    // currentPartRow, so it is valid no longer than they are.
    if (patternRow != nullptr)
        *patternRow = row;

    return made;
}

void muteFeatures (Song& song)
{
    for (auto& feature : song.features)
        feature.muted = true;
}

bool hasNoEndingStyle (const Song& song)
{
    return isNoEnding (song.endingStyle.trim());
}

Bed introBed (juce::MemoryBlock midi)
{
    Bed bed;
    bed.midiData = std::move (midi);
    // Callers take zero tracks as nothing to play, so the count must be set for the intro to be
    // heard.
    bed.trackCount = 1;
    return bed;
}
} // namespace

//==============================================================================
std::vector<IntroHit> introHits (const Song& song, const juce::String& style)
{
    if (style == "none" || style == "fill")
        return {};

    const auto plainFourFour = !song.compound && !song.cutTime && song.beatsPerBar == 4;
    // The length of one count in quarter notes; beatsPerBar is measured in quarters too, as
    // barTicks shows. Compound with 6 gives 6 / 1.5 = 4 counts of 720 ticks in a bar of 2880; cut
    // time with 4 gives 2 counts of 960 in a bar of 1920.
    const auto unit = plainFourFour ? 1.0 : song.compound ? 1.5 : song.cutTime ? 2.0 : 1.0;
    const auto beats = juce::jlimit (1, 12, song.beatsPerBar);
    const auto counts = juce::jmax (1, juce::roundToInt (beats / unit));
    const auto beatTicks = juce::roundToInt (unit * introTicksPerQuarter);
    const auto barTicks = beats * introTicksPerQuarter;

    std::vector<IntroHit> hits;

    if (style == "count")
    {
        if (plainFourFour)
        {
            // Eighths through the first bar's first half, then the four counts of the second bar.
            for (int i = 0; i < 4; ++i)
                hits.push_back ({i * 240, sideStick, i == 0 ? 96 : 78});

            for (int i = 0; i < 4; ++i)
                hits.push_back ({1920 + i * 480, sideStick, i == 0 ? 100 : 84});

            return hits;
        }

        // One click, a second halfway through the bar, then every count of the second bar.
        hits.push_back ({0, sideStick, 96});

        // The halving rounds up, so three counts of 480 put the second click at tick 960. A bar of
        // one count has no middle: the click would fall on the second bar's first count.
        if (counts >= 2)
            hits.push_back ({((counts + 1) / 2) * beatTicks, sideStick, 80});

        for (int a = 0; a < counts; ++a)
            hits.push_back ({barTicks + a * beatTicks, sideStick, a == 0 ? 100 : 84});
    }
    else if (style == "swell")
    {
        // One crash stroke every 120 ticks, each louder than the last. A 4/4 bar has n = 16, so
        // the velocity rises by 6 a stroke from 16 to 106.
        const auto n = juce::jmax (1, barTicks / 120);

        for (int i = 0; i < n; ++i)
            hits.push_back ({i * 120, crash, juce::jlimit (1, 112, i * 96 / n + 16)});
    }
    else if (style == "tomRoll")
    {
        // The first quarter of the strokes is on the high tom, the second on the low-mid tom and
        // the rest on the floor tom. A 4/4 bar has 8 strokes, split 2, 2 and 4, with velocities
        // from 60 to 102. A one-beat bar has 2 strokes and skips the high tom, as 2 / 4 is 0.
        const auto n = juce::jmax (1, barTicks / 240);

        for (int i = 0; i < n; ++i)
            hits.push_back ({i * 240, i < n / 4 ? highTom : i < n / 2 ? lowMidTom : highFloorTom, i * 48 / n + 60});

        // Crash and kick land on the tick just after the intro's bar, the downbeat of what
        // follows.
        hits.push_back ({barTicks, crash, 118});
        hits.push_back ({barTicks, kick, 110});
    }
    else
    {
        // Any other style, an empty one included, gets one click for each count of a single bar.
        for (int i = 0; i < counts; ++i)
            hits.push_back ({i * beatTicks, sideStick, i == 0 ? 100 : 82});
    }

    return hits;
}

juce::MemoryBlock introMidi (const Song& song, const juce::String& style, int countInLevel)
{
    // The tempo the song after it plays at, so the count leads straight in.
    const auto tempo = safeSongTempo (song.bpm);
    const auto level = juce::jlimit (0, 100, countInLevel);

    juce::MidiMessageSequence track;
    // MIDI stores tempo as microseconds per quarter note: 120 BPM becomes 500000.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / tempo)), 0.0);

    for (const auto& hit : introHits (song, style))
    {
        // At level 70 a velocity of 100 becomes 70. The floor of 1 matters at level 0, because a
        // note-on with velocity 0 means note-off in MIDI.
        const auto velocity = juce::jlimit (1, 127, juce::roundToInt (hit.velocity * level / 100.0));
        track.addEvent (juce::MidiMessage::noteOn (drumChannel, hit.note, (juce::uint8)velocity), hit.tick);
        // Strokes are at least 120 ticks apart unless they share a tick on different drums, so a
        // 40-tick note ends before the next begins.
        track.addEvent (juce::MidiMessage::noteOff (drumChannel, hit.note, (juce::uint8)0),
                        hit.tick + introNoteLength);
    }

    juce::MidiFile file;
    // The file uses the same resolution as the hits, so their ticks are written without
    // conversion.
    file.setTicksPerQuarterNote (introTicksPerQuarter);
    file.addTrack (track);

    juce::MemoryOutputStream out (256);
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

//==============================================================================
std::optional<Song> chordSectionsSong (const Song& song, const Section* currentPartRow, const juce::StringArray& names,
                                       const juce::StringArray& lines, bool muteFeatureTracks)
{
    juce::Array<Section> made;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto chords = parseChordText (lines[i]);

        if (chords.isEmpty())
            continue;

        // StringArray gives an empty string past its end, so a names list shorter than the lines
        // is fine. Skipped lines don't use up a number: three unnamed lines with no chords in the
        // second become "Section 1" and "Section 2".
        const auto id = names[i].isNotEmpty() ? names[i] : "Section " + juce::String (made.size() + 1);
        auto section = sectionWithRowPatterns (song, currentPartRow, id);
        section.chords = chords;
        made.add (section);
    }

    if (made.isEmpty())
        return std::nullopt;

    auto copy = song;
    copy.sections = made;
    // These pieces play in the middle of a performance, so the song's own ending is taken off the
    // copy.
    copy.endingStyle = {};
    copy.addEnding = false;

    if (muteFeatureTracks)
        muteFeatures (copy);
    else
        copy.capo = 0;

    return copy;
}

std::optional<Song> fillBarSong (const Song& song, const Section* currentPartRow, const juce::String& chordText)
{
    const auto chords = parseChordText (chordText);

    if (chords.isEmpty())
        return std::nullopt;

    const Section* row = nullptr;
    // The name "Fill" is looked up like any other, so a section called that in the song decides
    // the patterns ahead of the current part.
    auto section = sectionWithRowPatterns (song, currentPartRow, "Fill", &row);
    auto chord = chords.getFirst();
    chord.fill = true;

    // Without a fill choice in the row, the chord keeps the fill name it came with from parsing.
    if (row != nullptr && row->lanePatterns.fill.isNotEmpty())
        chord.fillName = row->lanePatterns.fill;

    section.chords = {chord};

    auto copy = song;
    copy.sections = {section};
    copy.addEnding = false;
    copy.endingStyle = {};
    muteFeatures (copy);
    return copy;
}

std::optional<Song> endingSong (const Song& song, const Section* currentPartRow, const juce::String& chordText)
{
    const auto chords = parseChordText (chordText);

    if (chords.isEmpty())
        return std::nullopt;

    auto section = sectionWithRowPatterns (song, currentPartRow, "End");
    section.chords = chords;

    auto copy = song;
    copy.sections = {section};

    // The song's own style is already in the copy and stays; "hold" fills in where there is none.
    // addEnding is then set in both cases.
    if (hasNoEndingStyle (song))
        copy.endingStyle = "hold";

    copy.addEnding = true;
    muteFeatures (copy);
    return copy;
}

Song songWithEnding (const Song& song)
{
    auto copy = song;

    // A song that has an ending style comes back unchanged, its addEnding flag included.
    if (hasNoEndingStyle (song))
    {
        copy.endingStyle = "classic";
        copy.addEnding = true;
    }

    return copy;
}

Bed renderChordSections (const Song& song, const Section* currentPartRow, const juce::StringArray& names,
                         const juce::StringArray& lines, bool muteFeatureTracks)
{
    const auto copy = chordSectionsSong (song, currentPartRow, names, lines, muteFeatureTracks);
    return copy.has_value() ? renderSong (*copy) : Bed{};
}

Bed renderFillBar (const Song& song, const Section* currentPartRow, const juce::String& chordText)
{
    const auto copy = fillBarSong (song, currentPartRow, chordText);
    return copy.has_value() ? renderSong (*copy) : Bed{};
}

Bed renderEnding (const Song& song, const Section* currentPartRow, const juce::String& chordText)
{
    const auto copy = endingSong (song, currentPartRow, chordText);
    return copy.has_value() ? renderSong (*copy) : Bed{};
}

Bed renderSongWithEnding (const Song& song)
{
    return renderSong (songWithEnding (song));
}

Bed renderIntro (const Song& song, const Section* currentPartRow, const juce::String& introStyle, int countInLevel,
                 const juce::String& chordText)
{
    if (introStyle == "none")
        return {};

    // The fill needs chords: if the text has none, this intro is an empty Bed, while the drum
    // styles ignore the text.
    if (introStyle == "fill")
        return renderFillBar (song, currentPartRow, chordText);

    return introBed (introMidi (song, introStyle, countInLevel));
}

double secondsPerBar (const Song& song)
{
    // The floor keeps a zero or negative tempo from dividing by zero or giving a negative length.
    // At 120 BPM with 4 beats a bar lasts 2 seconds.
    const auto tempo = song.bpm < 2 ? 1.0 : (double)song.bpm;
    return 60.0 / tempo * juce::jlimit (1, 12, song.beatsPerBar);
}

int countInLevelFromSetting (double stored)
{
    // Finiteness is tested first because NaN would pass through the clamp unchanged. An infinite
    // value also gives 70 instead of being clamped to an end.
    return std::isfinite (stored) ? juce::roundToInt (juce::jlimit (0.0, 100.0, stored)) : 70;
}
} // namespace riffmill
