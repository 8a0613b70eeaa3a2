/*
 * Makes the texts shown for feature tracks and pattern blocks, reads bar lists typed by the user,
 * tells file kinds by their endings and decides where an imported MIDI part starts. The functions
 * keep no state: they work from the track, block, song or file they are given and return a new
 * value. Two of them walk through MIDI events, describeMidi to find the first note and
 * placeFeatureMidi to find a position tag. Indexes count from 0 inside and are shown from 1, while
 * bar numbers count from 1 throughout.
 */
#include "riffmill/ui/FeatureTrackRules.h"

#include "riffmill/engine/ConductorEvents.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/engine/TaggedMetaEvent.h"
#include "riffmill/model/ChartImport.h"
#include "riffmill/model/ChordMidi.h"
#include "riffmill/model/JsonReading.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace riffmill
{
namespace
{
// A number outside the table takes the nearest end, so a damaged patch still gives a name.
juce::String programName (int patch)
{
    const auto names = gmProgramNames();
    return names[juce::jlimit (0, names.size() - 1, patch)];
}

juce::String joinBars (const juce::Array<int>& bars, const char* separator)
{
    juce::StringArray texts;

    for (const auto bar : bars)
        texts.add (juce::String (bar));

    return texts.joinIntoString (separator);
}

juce::String shownName (const juce::String& name)
{
    return name.isNotEmpty() ? name : juce::String ("(part)");
}
} // namespace

juce::String featureChooserItemText (int index, const FeatureTrack& track)
{
    auto text = "Feature " + juce::String (index + 1);

    // A used track at index 1 named Piano reads "Feature 2:  Piano  (MIDI)"; an empty one is just
    // "Feature 2".
    if (track.isUsed())
        text << ":  " << shownName (track.name) << (track.audio.isNotEmpty() ? "  (audio)" : "  (MIDI)");

    return text;
}

juce::String describeTrack (const FeatureTrack& track)
{
    if (!track.isUsed())
        return "Empty - import a MIDI part or an audio recording.";

    // Audio is tested first, so a track that held both would be described as a recording, without
    // a program name.
    if (track.audio.isNotEmpty())
        return shownName (track.name) + "   -   audio";

    return shownName (track.name) + "   -   " + programName (track.patch);
}

juce::String describeAudio (const FeatureTrack& track, const Song& song)
{
    if (track.audio.isEmpty())
        return {};

    const auto file = featureAudioFile (track);

    if (file == juce::File() || !file.existsAsFile())
        return "The recording is missing from the Feature Audio folder - import it again.";

    juce::StringArray sentences;
    // Without a recorded tempo the song's own is taken, which makes the ratio below 1 and gives no
    // warning.
    const auto recorded = track.audioBpm > 0.0 ? track.audioBpm : (double)song.bpm;

    // The test works in both directions. For a recording at 100, a song at 120 gives 0.2 and a
    // song at 80 gives -0.2, and both warn; a song at 110 gives 0.1 and does not.
    if (recorded > 0.0 && std::abs ((double)song.bpm / recorded - 1.0) > 0.15)
        sentences.add ("Recorded at " + juce::String (recorded, 1) + " BPM, the song is at " + juce::String (song.bpm) +
                       ": that much stretching can sound smeared.");

    for (const auto& section : song.sections)
        if (section.bpm > 0 && section.bpm != song.bpm)
        {
            sentences.add ("A section has its own tempo: the recording keeps the song's, so it drifts there.");
            // One section is enough; without the break the sentence would be repeated for each of
            // them.
            break;
        }

    sentences.add ("Audio keeps its own pitch: capo and transpose don't move it.");
    return sentences.joinIntoString (" ");
}

juce::String describeMidi (const FeatureTrack& track)
{
    if (track.midi.isEmpty())
        return {};

    // The stream reads the track's own block without copying it, which is fine while track
    // outlives this call.
    juce::MemoryInputStream in (track.midi, false);
    juce::MidiFile file;

    // A time format of 0 or less gives no ticks per quarter note (negative values mean SMPTE
    // time), so bars could not be worked out.
    if (!file.readFrom (in, false) || file.getTimeFormat() <= 0)
        return {};

    double quartersPerBar = 4.0;
    auto first = std::numeric_limits<double>::max();

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& sequence = *file.getTrack (t);

        for (int e = 0; e < sequence.getNumEvents(); ++e)
        {
            const auto& message = sequence.getEventPointer (e)->message;

            // Only a signature at the very start counts; later changes are left out of the bar
            // count.
            if (message.isTimeSignatureMetaEvent() && message.getTimeStamp() <= 0.0)
            {
                int numerator = 0, denominator = 0;
                message.getTimeSignatureInfo (numerator, denominator);

                // Bars are measured in quarter notes: 6/8 gives 6 * 4 / 8 = 3.
                if (numerator > 0 && denominator > 0)
                    quartersPerBar = numerator * 4.0 / denominator;
            }
            else if (message.isNoteOn (false))
            {
                first = juce::jmin (first, message.getTimeStamp());
            }
        }
    }

    if (first == std::numeric_limits<double>::max())
        return "No notes in the file.";

    // Worked out after all tracks are read, as the signature may stand in a later track than the
    // first note. With 480 ticks per quarter in 4/4, tick 4320 is 9 quarters in: bar is 2 and beat
    // is 2, shown as "file bar 3, beat 2". The tiny addition keeps a quotient rounded just below a
    // whole bar from falling into the bar before.
    const auto beats = first / file.getTimeFormat();
    const auto bar = std::floor (beats / quartersPerBar + 0.000001);
    const auto beat = beats - bar * quartersPerBar + 1.0;

    juce::String beatText;

    // The stream drops needless decimals, so beat 2 reads "2"; beat 2.5 takes the other way and
    // reads "2.50".
    if (std::abs (beat - std::round (beat)) <= 0.01)
    {
        std::ostringstream stream;
        stream << beat;
        beatText = stream.str();
    }
    else
    {
        beatText = juce::String (beat, 2);
    }

    return "First note: file bar " + juce::String ((int)bar + 1) + ", beat " + beatText;
}

// An index asked for wins, limited to the last track; a window that was already open stays where
// it is. A new window shows the last used track before the first empty one: with tracks 0 and 1
// used and 2 empty it shows 1, and with track 0 empty it shows 0. When all are used, shownTrack
// stands.
int featureTrackToShow (const Song& song, int index, int shownTrack, bool windowExisted)
{
    if (index >= 0)
        return juce::jmin (index, Song::numFeatureTracks - 1);

    if (windowExisted)
        return shownTrack;

    for (int i = 0; i < Song::numFeatureTracks; ++i)
        if (!song.features[i].isUsed())
            return juce::jmax (0, i - 1);

    return shownTrack;
}

// Works on its own copy. The start bar has no upper limit here.
FeatureTrack clampedFeatureTrack (FeatureTrack track)
{
    track.patch = juce::jlimit (0, 127, track.patch);
    track.level = juce::jlimit (0, 127, track.level);
    track.startBar = juce::jmax (1, track.startBar);
    return track;
}

juce::String featureStripText (int row, const FeatureTrack& track)
{
    auto text = "F" + juce::String (row + 1) + ": ";

    // The text is given as UTF-8 bytes, so it needs fromUTF8; the plain juce::String constructor
    // expects ASCII.
    if (!track.isUsed())
        return text + juce::String::fromUTF8 ("\xe2\x80\x94");

    if (track.audio.isNotEmpty())
        text << juce::String::fromUTF8 ("\xe2\x99\xab ");

    return text + track.name;
}

juce::String blockStripText (int row, const PatternBlock& block)
{
    auto text = "B" + juce::String (row + 1) + ": ";

    if (block.midi.isEmpty())
        return text + juce::String::fromUTF8 ("\xe2\x80\x94");

    text << block.name;

    if (block.atBars.isEmpty())
        return text + " (whole song)";

    // Row 0 with a block named Fill at bars 5 and 9 reads "B1: Fill @5,9".
    return text + " @" + joinBars (block.atBars, ",");
}

//==============================================================================
juce::Array<int> parseBarList (const juce::String& text)
{
    juce::Array<int> bars;

    // Commas and spaces both separate, so "9, 5 9" is read as 9 and 5: the typed order stays, a
    // repeat is dropped, and so are the empty tokens between a comma and a space.
    for (const auto& token : juce::StringArray::fromTokens (text, ", ", ""))
    {
        const auto trimmed = token.trim();

        if (trimmed.isEmpty())
            continue;

        if (const auto bar = parseLeadingInt (trimmed.getCharPointer()); bar > 0)
            bars.addIfNotAlreadyThere (bar);
    }

    return bars;
}

juce::String barListText (const juce::Array<int>& bars)
{
    return joinBars (bars, ", ");
}

juce::String normaliseBarList (const juce::String& text)
{
    return barListText (parseBarList (text));
}

juce::String atBarsDescription (const juce::String& fieldText)
{
    const auto normalised = normaliseBarList (fieldText);

    if (normalised.isEmpty())
        return "= loops the whole song";

    // A comma stands only between two different bars, because repeats are gone by now: "5, 5"
    // becomes "5" and counts as once.
    return normalised.containsChar (',') ? "= at each of those bars" : "= once, at that bar";
}

juce::String blocksPlayingSummary (const juce::Array<int>& loadedSlots)
{
    if (loadedSlots.isEmpty())
        return "No blocks loaded yet - each Block slot layers with the others.";

    juce::StringArray numbers;

    for (const auto slot : loadedSlots)
        numbers.add (juce::String (slot + 1));

    return "Blocks playing: " + numbers.joinIntoString (", ") + "   (switch Block to add/edit another)";
}

juce::String patternBlockName (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

bool isMidiPhrasePath (const juce::String& path)
{
    return path.endsWithIgnoreCase (".mid") || path.endsWithIgnoreCase (".midi");
}

bool isFeatureAudioFile (const juce::String& path)
{
    for (const auto* ending : {".wav", ".mp3", ".flac", ".aif", ".aiff"})
        if (path.endsWithIgnoreCase (ending))
            return true;

    return false;
}

bool isFeatureTrackPath (const juce::String& path)
{
    return isMidiPhrasePath (path) || isFeatureAudioFile (path);
}
// Looks for a position tag first and tries the chord test only when no tag has a usable bar. With
// neither, the placement keeps its default values.
FeatureMidiPlacement placeFeatureMidi (const juce::MidiFile& file, const Song& song, const juce::String& name)
{
    FeatureMidiPlacement placement;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& events = *file.getTrack (t);

        for (int e = 0; e < events.getNumEvents(); ++e)
        {
            juce::StringPairArray tag;

            if (!readTaggedMetaEvent (events.getEventPointer (e)->message, "ZBPS", tag))
                continue;

            // A missing or unreadable number gives 0, so such a tag is passed over and the search
            // goes on.
            const auto bar = tag["bar"].getIntValue();

            if (bar <= 0)
                continue;

            // The plain bar is the fallback. It is replaced below when the tag names a section
            // that this song has, so the part follows the section even if it now starts elsewhere.
            placement.startBar = bar;
            placement.leadBeats = juce::jmax (0.0, tag["beat"].getDoubleValue());
            placement.note = " - at bar " + juce::String (bar) + ", where it was in Zellbox";

            const auto path = tag["path"];
            const auto sectionBar = path.isNotEmpty() ? startBarOfSection (song, path) : 0;

            if (sectionBar > 0)
            {
                const auto fromSection = tag["barsFromSection"].getIntValue();
                const auto distance = std::abs (fromSection);
                const juce::String offset =
                    fromSection == 0 ? juce::String ("the start of ")
                                     : juce::String (distance) + (distance == 1 ? " bar " : " bars ") +
                                           (fromSection < 0 ? "before " : "into ");

                // With the section at bar 17, a distance of -1 gives bar 16 and the words "1 bar
                // before"; 2 gives bar 19 and "2 bars into".
                placement.startBar = sectionBar + fromSection;
                placement.note = " - at bar " + juce::String (placement.startBar) + " (" + offset + path +
                                 "), where it was in Zellbox";

                // Notes before bar 1 are left out by the band; the rest keeps its place against the section.
                if (placement.startBar <= 0)
                {
                    // Must come before startBar is reset, as it counts the bars lost. A section at
                    // bar 1 and a distance of -2 give bar -1, so two bars of 4 beats are taken off
                    // and a lead of 0 becomes -8. A negative lead is therefore a valid result.
                    placement.leadBeats -= juce::jmax (1, song.beatsPerBar) * (1 - placement.startBar);
                    placement.startBar = 1;
                }
            }

            return placement;
        }
    }

    // Chords found in the file mark it as a Band-in-a-Box part, and starting from file bar 3 skips
    // two bars.
    if (!readChordsFromMidi (file, name).chords.isEmpty())
    {
        placement.fromBar = 3;
        placement.note = " - a Band-in-a-Box part: its count-in skipped";
    }

    return placement;
}
} // namespace riffmill
