#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "riffmill/model/Song.h"
#include "timeline/KeyChanges.h"
#include "timeline/SketchKeyCheck.h"

#include <optional>

/** The choices a band send asks for before it lands: what becomes of the band of an earlier send, a warning when
    an added part would play on top of music already there, and whether the key track and the song's other MIDI
    parts follow the sketch's key. Plain functions of the edit, the band's tracks, the bed and the key check; the
    questions are only shown and answered by the main window. Message thread. */
namespace zell
{
/** "Send to Zellbox": replace the earlier band (1), add to it (2), new tracks (3) or cancel (0, Escape); the
    earlier band's track names listed, at most eight and then "...". */
ButtonQuestion howToSendBandQuestion (const juce::Array<engine::AudioTrack*>& earlierBand);

/** The send mode of the answer to howToSendBandQuestion: 1 replaces, 2 adds, 3 puts it on new tracks (mode 0);
    none for Cancel. */
std::optional<int> sendModeForAnswer (int answer);

/** The earlier band's tracks the bed's parts would play over when added at the playhead: for each MIDI track of
    the bed with a name and notes, the last band track of its band key when one of that track's clips overlaps the
    part's span by more than 0.05 s, as "<track>, bar A" or "<track>, bars A-B" (the overlaps' end taken 0.01 s
    early, so a part ending on a bar line stops at that bar). In the bed's track order; none for MIDI that does not
    read. */
juce::StringArray findAddOnTopConflicts (const engine::Edit&, const juce::Array<engine::AudioTrack*>& bandTracks,
                                         const riffmill::Bed&);

/** "Add on top of what's there?" over the conflicts: Replace it (1), Add on top (2), Cancel (0, Escape). */
ButtonQuestion addOnTopQuestion (const juce::StringArray& conflicts);

/** How far the other MIDI parts go: "up 2 semitones", "down 1 semitone". */
juce::String keyShiftText (int shift);

/** The other MIDI parts' names one a line, at most six and then "...". */
juce::String otherPartList (const juce::StringArray& names);

/** What the key check leads to: placing at once with a key choice, or a question whose answer is the key choice
    (0 leaves the key track, 1 changes it, 2 moves the other MIDI parts with it). */
struct SongKeyChoice
{
    int keyChoice = 0;
    std::optional<ButtonQuestion> question;
};

/** Keys that do not differ place with 0. A whole song (the first send, or a replacing one) that is more than one
    section follows the sketch's key at once (1) when no MIDI part would move, else asks whether they move too; any
    other send asks whether the key track changes, offering the MIDI parts only for keys of the same mode a shift
    apart with notes to move. */
SongKeyChoice songKeyChoice (const SketchKeyCheck&, bool wholeSong, bool oneSection);
} // namespace zell
