/*
 * Builds the questions asked before a band lands in the edit and works out the facts behind them,
 * without changing the edit or showing a window. The conflict search turns each named bed track
 * with notes into a span of beats, moves it to the playhead, pairs it by band key with a band
 * track and measures its overlap with that track's clips in seconds. The resulting lines go into
 * the add-on-top question. The song key choice either settles on a number at once or fills in a
 * question whose answers are those same numbers.
 */
#include "project/BandSendChoices.h"

#include "engine/model/Clip.h"
#include "engine/playback/TransportControl.h"
#include "project/BandTracks.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
constexpr int maxBandNames = 8, maxPartNames = 6;
// Times come from beats through the tempo map, so an overlap of 0.05 s may read a hair longer.
constexpr double shortestOverlap = 0.05 + 1.0e-6, barEndAllowance = 0.01;

/** The first names, then "..." when there are more. */
juce::StringArray firstOf (const juce::StringArray& names, int count)
{
    juce::StringArray shown;

    for (int i = 0; i < juce::jmin (count, names.size()); ++i)
        shown.add (names[i]);

    // Compared with the full number of names, so a list of exactly count names ends without "...".
    if (names.size() > count)
        shown.add ("...");

    return shown;
}

/** A part of the bed: its name (the first track name, trimmed) and its notes' span in beats. */
struct BedPart
{
    juce::String name;
    // Counted from the start of the MIDI data, not from the playhead.
    double firstBeat = 0.0, lastBeat = 0.0;
};

// Note-offs widen the span as well as note-ons, so lastBeat is where the last note ends: at 480
// ticks per quarter note, a note from tick 960 to 1920 gives beats 2 to 4. None for a track
// without a name or without notes.
std::optional<BedPart> partOf (const juce::MidiMessageSequence& track, double ticksPerQuarter)
{
    BedPart part;
    bool named = false, hasNotes = false;

    for (const auto* event : track)
    {
        const auto& message = event->message;

        // Meta event 3 is the track name in a standard MIDI file. The first one decides even when
        // it is blank, which leaves the part without a name.
        if (!named && message.isTextMetaEvent() && message.getMetaEventType() == 3)
        {
            part.name = message.getTextFromTextMetaEvent().trim();
            named = true;
        }
        else if (message.isNoteOnOrOff())
        {
            const auto beat = message.getTimeStamp() / ticksPerQuarter;
            // The first note sets both ends, because the zero defaults would make a part that
            // starts at beat 8 seem to begin at 0.
            part.firstBeat = hasNotes ? juce::jmin (part.firstBeat, beat) : beat;
            part.lastBeat = hasNotes ? juce::jmax (part.lastBeat, beat) : beat;
            hasNotes = true;
        }
    }

    if (part.name.isEmpty() || !hasNotes)
        return std::nullopt;

    return part;
}

int barNumberAt (const engine::TempoSequence& tempo, double seconds)
{
    return tempo.toBarsAndBeats (seconds).bars + 1;
}
} // namespace

zell::ButtonQuestion zell::howToSendBandQuestion (const juce::Array<engine::AudioTrack*>& earlierBand)
{
    juce::StringArray names;

    for (auto* track : earlierBand)
        names.add (track->getName());

    ButtonQuestion question;
    question.title = "Send to Zellbox";
    question.message =
        "This song already has a Riffmill band from an earlier Send:\n" +
        firstOf (names, maxBandNames).joinIntoString (", ") +
        "\n\nReplace it - the earlier tracks of the lanes in this Send are removed and these go in (for sending the "
        "song again after changes; lanes you didn't send stay).\n\nAdd to it - this part lands on the same Bass, "
        "Piano, Drums... tracks at the playhead (for building the song a section at a time).\n\nOr put it on new "
        "tracks - e.g. a second guitar or piano alongside the first.\n\nOne Ctrl+Z undoes the Send.";
    // Cancel takes 0, so "New tracks" answers 3 although its send mode is 0; sendModeForAnswer
    // translates.
    question.buttons = {{"Replace it", 1}, {"Add to it", 2}, {"New tracks", 3}, {"Cancel", 0}};
    return question;
}

std::optional<int> zell::sendModeForAnswer (int answer)
{
    switch (answer)
    {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 0;
    // No mode is different from mode 0, which is a real send onto new tracks, so test the optional
    // and not its number.
    default:
        return std::nullopt;
    }
}

juce::StringArray zell::findAddOnTopConflicts (const engine::Edit& edit,
                                               const juce::Array<engine::AudioTrack*>& bandTracks,
                                               const riffmill::Bed& bed)
{
    juce::StringArray conflicts;
    // The stream reads the bed's data in place without a copy.
    juce::MemoryInputStream in (bed.midiData, false);
    juce::MidiFile file;

    // A negative time format means SMPTE timing, which has no ticks per quarter note to turn into
    // beats.
    if (!file.readFrom (in, false) || file.getTimeFormat() <= 0)
        return conflicts;

    const auto& tempo = edit.tempoSequence;
    const auto ticksPerQuarter = (double)file.getTimeFormat();
    // A playhead before the start counts as beat 0.
    const auto timeBase = juce::jmax (0.0, tempo.toBeats (edit.getTransport().getPosition()));

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto part = partOf (*file.getTrack (t), ticksPerQuarter);

        if (!part)
            continue;

        const auto key = bandKeyForName (part->name);
        engine::AudioTrack* partner = nullptr;

        for (auto* track : bandTracks)
            if (bandKeyOf (*track) == key)
                partner = track;

        if (partner == nullptr)
            continue;

        // The playhead is added in beats before the conversion to seconds, so tempo changes under
        // the part stretch or shorten its span correctly.
        const auto spanStart = tempo.toTime (timeBase + part->firstBeat);
        const auto spanEnd = tempo.toTime (timeBase + part->lastBeat);
        std::optional<double> earliest, latest;

        for (auto* clip : partner->getClips())
        {
            // The stretch that clip and part share: a part from 4 to 8 s and a clip from 7.5 to 10
            // s share 0.5 s. When they don't meet, the difference is zero or negative and the test
            // below drops it too.
            const auto from = juce::jmax (clip->getPosition().getStart(), spanStart);
            const auto to = juce::jmin (clip->getPosition().getEnd(), spanEnd);

            if (to - from <= shortestOverlap)
                continue;

            // Several overlaps merge into one range, gaps included: 4 to 6 s and 10 to 12 s become
            // 4 to 12 s.
            earliest = earliest ? juce::jmin (*earliest, from) : from;
            latest = latest ? juce::jmax (*latest, to) : to;
        }

        if (!earliest)
            continue;

        const auto first = barNumberAt (tempo, *earliest);
        // With bars of 2 s, an overlap from 2 to 6 s is measured to 5.99 s and reads "bars 2-3";
        // the full 6 s would already count as bar 4.
        const auto last = barNumberAt (tempo, juce::jmax (*latest - barEndAllowance, *earliest));
        conflicts.add (partner->getName() + (first == last
                                                 ? ", bar " + juce::String (first)
                                                 : ", bars " + juce::String (first) + "-" + juce::String (last)));
    }

    return conflicts;
}

zell::ButtonQuestion zell::addOnTopQuestion (const juce::StringArray& conflicts)
{
    ButtonQuestion question;
    question.title = "Add on top of what's there?";
    question.icon = juce::MessageBoxIconType::WarningIcon;
    question.message = "These tracks already have music where this part would go:\n\n" +
                       conflicts.joinIntoString ("\n") +
                       "\n\nAdd to it puts the new part on top - the old and the new both play at once (the same "
                       "part twice sounds louder, and the old notes still play under the new ones).\n\nTo swap the "
                       "old part for this one, choose Replace it.";
    // The numbers mean the same as in howToSendBandQuestion, so sendModeForAnswer can read this
    // answer as well.
    question.buttons = {{"Replace it", 1}, {"Add on top", 2}, {"Cancel", 0}};
    return question;
}

// Meant for a shift other than 0, which would read "down 0 semitones"; songKeyChoice shows the
// text only when there is such a shift.
juce::String zell::keyShiftText (int shift)
{
    const auto size = std::abs (shift);
    return juce::String (shift > 0 ? "up " : "down ") + juce::String (size) + (size == 1 ? " semitone" : " semitones");
}

juce::String zell::otherPartList (const juce::StringArray& names)
{
    return firstOf (names, maxPartNames).joinIntoString ("\n");
}

zell::SongKeyChoice zell::songKeyChoice (const SketchKeyCheck& check, bool wholeSong, bool oneSection)
{
    SongKeyChoice choice;

    if (!check.differs)
        return choice;

    // A shift moves all notes by the same interval, so it can carry parts to another key of the
    // same mode but can't turn major into minor.
    const auto offerMidi = check.sameMode && check.shift != 0 && check.otherNoteCount > 0;
    const auto& sketch = check.sketchKeyName;
    const auto& song = check.songKeyName;
    const auto move = keyShiftText (check.shift);
    const auto parts = otherPartList (check.otherPartNames);

    // After this return, a whole song of several sections is known to have MIDI parts to move, so
    // its question below offers them without another test.
    if (wholeSong && !oneSection && !offerMidi)
    {
        choice.keyChoice = 1;
        return choice;
    }

    ButtonQuestion question;
    question.title = "Song key";

    if (wholeSong && !oneSection)
    {
        question.message = "Riffmill's song is in " + sketch + "; the key track said " + song + ", so it changes to " +
                           sketch + ".\n\nMove your other MIDI parts into " + sketch + " too? They go " + move + ":\n" +
                           parts +
                           "\n\nDrum parts and audio are left alone. One Ctrl+Z undoes the Send and "
                           "this.";
        question.buttons = {{"Move them", 2}, {"Leave them", 1}};
        // There is no button for 0 here: the key track changes either way, and Escape only leaves
        // the MIDI parts where they are.
        question.escapeAnswer = 1;
    }
    else
    {
        question.message = "Riffmill's song is in " + sketch + "; the key track says " + song + ".\n\n" +
                           (oneSection ? "This is one section - " : "The earlier band stays as it is - ") +
                           "change the key track to " + sketch + "?";

        if (offerMidi)
        {
            question.message << "\n\nYour other MIDI parts can move with it (" << move << "):\n"
                             << parts << "\n\nDrum parts and audio are left alone.";
            question.buttons.push_back ({"Key and MIDI", 2});
        }

        question.buttons.push_back ({"Key track only", 1});
        question.buttons.push_back ({"Leave it", 0});
    }

    choice.question = question;
    return choice;
}
