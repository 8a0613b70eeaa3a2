/*
 * Builds a clip's menu as a tree of entries, reading the state of the clip and its component at
 * that moment. buildClipMenu lays out the commands common to clips and calls a block for MIDI or
 * audio content in between, with the takes at the end. Entries are tied to their actions by ids,
 * and rows of a list get a first id plus an index, so the order of such a list is part of the id.
 * Where an entry depends on a callback of ClipComponent, a callback that is not set either
 * disables the entry or leaves it out.
 */
#include "tracks/ClipMenu.h"

#include "app/Settings.h"
#include "engine/Identifiers.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiList.h"
#include "engine/model/MidiNote.h"
#include "engine/model/WaveAudioClip.h"
#include "platform/CallSlot.h"
#include "timeline/BuiltInEffectMenu.h"
#include "tracks/ClipComponent.h"

#include <cmath>

namespace zell
{
namespace
{
// A line to read, not to choose: it is disabled, and its id of -1 is shared by all notes, so that
// id can't tell one from another.
HeaderMenuEntry note (const juce::String& text)
{
    return menuItem (-1, text, false);
}

// An item always shown, enabled only when the timeline filled its callback.
template <typename Slot>
HeaderMenuEntry command (int id, const juce::String& text, const Slot& slot, bool ticked = false)
{
    // The slot is tested, not called, so callbacks of different signatures can share this helper.
    // The test is made while the menu is built; a callback set later does not enable an entry
    // already made.
    return menuItem (id, text, (bool)slot, ticked);
}

// The items come out enabled here; addMidiBlock then switches the three detections by their
// callback. The tick of the slash-chord item is read from the settings at each build, with true as
// the fallback.
HeaderMenu chordDetectMenu()
{
    return {menuItem (clipChordsPerBarId, "Per bar"), menuItem (clipChordsHalfBarId, "Per half-bar (default)"),
            menuItem (clipChordsPerBeatId, "Per beat"), menuSeparator(),
            menuItem (clipSlashChordsId, "Name the bass note (slash chords, e.g. G/B)", true,
                      settings::getBool ("detectSlashChords", true))};
}

HeaderMenu transposeMenu()
{
    HeaderMenu up, down;

    // Starts at 1, as a shift by 0 would change nothing.
    for (int k = 1; k <= 12; ++k)
    {
        const auto text = juce::String (k) + (k == 12 ? " (octave)" : "");
        // The id offset is one less than the shift: "1" gets the first id and "12 (octave)" the
        // first id + 11. Each direction therefore takes twelve ids in a row.
        up.push_back (menuItem (clipTransposeUpFirstId + k - 1, text));
        down.push_back (menuItem (clipTransposeDownFirstId + k - 1, text));
    }

    return {menuSectionHeader ("Whole song = key change (except drums)"),
            menuItem (clipTransposeSongUpId, "Up 1 semitone"),
            menuItem (clipTransposeSongDownId, "Down 1 semitone"),
            menuSectionHeader ("This clip / selection"),
            menuSubmenu ("Up semitones", std::move (up)),
            menuSubmenu ("Down semitones", std::move (down))};
}

// Shared by the chord-track and key-track submenus, which differ in their texts and id ranges.
// onTitle has to end inside an open bracket, because the note name and the closing bracket are
// added to it. A negative root means that no row is ticked.
HeaderMenuEntry followMenu (bool on, int root, int firstId, int offId, const juce::String& line1,
                            const juce::String& line2, const juce::String& offText, const juce::String& onTitle,
                            const juce::String& offTitle)
{
    HeaderMenu entries{note (line1), note (line2), menuSeparator(), menuSectionHeader ("The loop is in:")};

    // The offset from firstId is the pitch class, 0 for C to 11 for B. The root may lie in any
    // octave: 62 % 12 is 2, so D is ticked.
    for (int k = 0; k < 12; ++k)
        entries.push_back (menuItem (firstId + k, clipNoteName (k), true, root >= 0 && k == root % 12));

    entries.push_back (menuSeparator());
    // Can be chosen only while following is on, and carries the tick while it is off, so the
    // submenu shows the present state either way.
    entries.push_back (menuItem (offId, offText, on, !on));

    // The negative case is caught before the lookup, since clipNoteName wraps round: -1 would be
    // named B, whereas here it falls back to C.
    const auto title = on ? onTitle + clipNoteName (root < 0 ? 0 : root % 12) + ")" : offTitle;
    return menuSubmenu (title, std::move (entries));
}

// The ids lie on both sides of clipPitchZeroId, from 12 below it to 12 above, so the offset is the
// signed number of semitones. A pitch outside that range ticks no row but still shows in the
// title.
HeaderMenuEntry pitchMenu (int rounded)
{
    HeaderMenu entries;

    // Counts down so that the highest pitch stands at the top.
    for (int i = 12; i >= -12; --i)
        entries.push_back (menuItem (clipPitchZeroId + i, clipPitchItemText (i), true, i == rounded));

    // Only a positive number needs its sign added, as a negative one brings its own: 3 gives
    // "Pitch (+3 semitones)", -2 gives "Pitch (-2 semitones)".
    const auto title = rounded == 0
                           ? juce::String ("Pitch (keeps the timing)")
                           : "Pitch (" + juce::String (rounded > 0 ? "+" : "") + juce::String (rounded) + " semitones)";
    return menuSubmenu (title, std::move (entries));
}

HeaderMenuEntry clipEffectsMenu (engine::AudioClipBase& audio)
{
    const bool reversed = audio.getIsReversed();
    // The rows are whole semitones, so a fractional pitch is shown as the nearest one: 2.6 ticks
    // +3, and 0.3 counts as the original pitch.
    const auto rounded = (int)std::lround (audio.getPitchChange());
    // A tape stop is a fade-out that ramps the speed. The length is tested too, because the
    // behaviour can be set while the fade is zero long, and then there is nothing to tick.
    const bool tapeStop = audio.getFadeOutBehaviour() == engine::FadeBehaviour::speedRamp && audio.getFadeOut() > 0.0;
    const bool tapeStart = audio.getFadeInBehaviour() == engine::FadeBehaviour::speedRamp && audio.getFadeIn() > 0.0;

    HeaderMenu entries{
        menuItem (clipReverseId, "Reverse", true, reversed),
        pitchMenu (rounded),
        menuItem (clipTapeStopId, "Tape stop at the end", true, tapeStop),
        menuItem (clipTapeStartId, "Tape start at the beginning", true, tapeStart),
        menuSeparator(),
        menuItem (clipRemoveFadesId, "Remove fades (both ends)", audio.getFadeIn() > 0.0 || audio.getFadeOut() > 0.0),
        menuSeparator()};

    HeaderMenu add;
    const auto& rows = builtInEffectMenu();

    for (size_t r = 0; r < rows.size(); ++r)
    {
        if (rows[r].separatorBefore)
            add.push_back (menuSeparator());

        // The offset is the row's index in builtInEffectMenu(), not its place in this submenu, so
        // separators use up no id.
        add.push_back (menuItem (clipAddEffectFirstId + (int)r, rows[r].name));
    }

    // On a reversed clip the submenu stays visible but disabled, and its title gives the reason.
    entries.push_back (menuSubmenu (reversed ? "Add an effect (not on a reversed clip)" : "Add an effect to this clip",
                                    std::move (add), !reversed));

    // Counts the listed effects only. If an effect of another type comes first and two filters
    // follow, the filters get offsets 0 and 1, not 1 and 2; whoever turns an id back into an
    // effect has to skip the same types.
    int n = 0;

    for (const auto& effect : audio.getClipEffects()->getEffects())
    {
        if (effect.type != "filter")
            continue;

        // An effect without a plugin still gets its entries under a general name, so it can be
        // removed.
        const auto name = effect.plugin != nullptr ? effect.plugin->getName() : juce::String ("effect");
        // Reversing blocks opening but not removing.
        entries.push_back (menuItem (clipOpenEffectFirstId + n, "Open " + name + "...", !reversed));
        entries.push_back (menuItem (clipRemoveEffectFirstId + n, "Remove " + name));
        ++n;
    }

    return menuSubmenu ("Clip effects", std::move (entries));
}

// Offers the warp actions, with their ids at fixed offsets 0 to 3 from clipWarpActionFirstId. What
// blocks warping comes from warpBlockedReason; removing the markers depends on warp being on and
// not on that reason, so it still works on a blocked clip.
HeaderMenuEntry warpMenu (engine::AudioClipBase& audio, bool editMode)
{
    const auto reason = warpBlockedReason (audio);
    const bool blocked = reason.isNotEmpty();
    const bool warpOn = audio.getWarpTime();
    // The warp manager is asked only while warp is on; otherwise the count is 0.
    const auto markers = warpOn ? audio.getWarpTimeManager().getMarkers().size() : 0;

    // Stays enabled in edit mode even if warping has become blocked, or the user could not leave
    // the mode from here.
    HeaderMenu entries{menuItem (clipWarpActionFirstId, editMode ? "Stop editing warp markers" : "Edit warp markers",
                                 !blocked || editMode, editMode),
                       menuItem (clipWarpActionFirstId + 1, "Add markers at the detected beats", !blocked),
                       menuItem (clipWarpActionFirstId + 2, "Snap the markers to the grid (quantise)",
                                 !blocked && warpOn && markers >= 3),
                       menuSeparator(),
                       menuItem (clipWarpActionFirstId + 3, "Remove all warp markers (original timing)", warpOn)};

    // In edit mode the reason is left out, as the first item is then enabled to stop editing.
    if (blocked && !editMode)
    {
        entries.push_back (menuSeparator());
        entries.push_back (note (reason));
    }

    return menuSubmenu (warpOn ? "Warp markers (on)" : "Warp markers (timing)", std::move (entries));
}

void addMidiBlock (HeaderMenu& menu, const ClipComponent& c, engine::MidiClip& midi)
{
    // The submenu is built first and its entries adjusted after, which has to happen before it is
    // moved into the menu.
    auto chords = menuSubmenu ("Detect chords -> chord track", chordDetectMenu());
    // The slash-chord switch is the component's own; the three detections need the timeline.
    for (auto& entry : chords.entries)
        if (entry.kind == HeaderMenuEntry::Kind::item && entry.id != clipSlashChordsId)
            entry.enabled = (bool)c.onDetectChords;

    menu.push_back (std::move (chords));
    menu.push_back (command (clipChordsToRiffmillId, "Detect chords -> Riffmill", c.onDetectChordsToRiffmill));
    menu.push_back (command (clipDetectKeyId, "Detect key...", c.onDetectKey));
    menu.push_back (command (clipConformId, "Conform to chord track", c.onConformToChords));
    menu.push_back (menuSubmenu ("Transpose", transposeMenu(), (bool)c.onTranspose));

    // From here on a missing callback leaves the item out, where the commands above stay visible
    // but disabled.
    if (c.onExplodeNotes)
        menu.push_back (menuItem (clipExplodeNotesId, "Explode notes to tracks (per pitch)"));
    if (c.onMergeMidiClips)
        menu.push_back (menuItem (clipMergeMidiId, "Merge selected MIDI clips to a new track"));
    if (c.onSaveMidiFile)
        menu.push_back (menuItem (clipSaveMidiId, "Save clip as MIDI file..."));

    // The callback is tested first, so the notes are not counted when no fill could be inserted.
    if (c.onInsertDrumFill && looksLikeDrums (midi))
    {
        HeaderMenu fills{menuItem (clipRandomFillId, "Random")};

        if (!c.gesture.fillNames.isEmpty())
            fills.push_back (menuSeparator());

        // The id holds just the index into fillNames, so the list must not change between building
        // the menu and acting on the choice.
        for (int i = 0; i < c.gesture.fillNames.size(); ++i)
            fills.push_back (menuItem (clipFillFirstId + i, c.gesture.fillNames[i]));

        menu.push_back (menuSubmenu ("Insert drum fill at playhead", std::move (fills)));
    }
}

// Adds what applies to audio clips. The gain items test no callback and are always enabled; the
// rest is disabled or left out by its callback.
void addAudioBlock (HeaderMenu& menu, const ClipComponent& c, engine::AudioClipBase& audio)
{
    menu.push_back (
        menuSubmenu ("Gain", {menuItem (clipNormaliseId, "Normalise"), menuItem (clipGainResetId, "100% (reset)"),
                              menuItem (clipGain80Id, "80%"), menuItem (clipGain60Id, "60%")}));
    menu.push_back (menuSeparator());

    if (c.onSaveAudioFile)
        menu.push_back (menuItem (clipSaveAudioId, "Save clip as audio file..."));

    menu.push_back (command (clipFollowTempoId, "Follow project tempo (stretch the whole clip)", c.onFollowTempo,
                             audio.getAutoTempo()));
    menu.push_back (command (clipFitToTempoId, "Fit this clip to the song tempo (detect)...", c.onFitToSongTempo));
    menu.push_back (
        command (clipSetSongTempoId, "Set the song tempo from this clip (detect)...", c.onSetSongTempoFromClip));

    if (c.onEvenOut)
        menu.push_back (menuItem (clipEvenOutId, "Even out (tap along)..."));

    // Both follow submenus below use these two values. The clip has one auto-pitch mode at a time,
    // so at most one of them shows as on.
    const auto root = audio.getLoopInfo().getRootNote();
    const bool autoPitch = audio.getAutoPitch();

    if (c.onFollowChordTrack)
        menu.push_back (followMenu (autoPitch && audio.getAutoPitchMode() == engine::AutoPitchMode::chordTrack, root,
                                    clipChordLoopFirstId, clipChordFollowOffId,
                                    "Moves the loop to every chord on the chord track.", "Ignores the key track.",
                                    "Off (don't follow the chords)", "Follow chord track (on, loop in ",
                                    "Follow chord track (moves with every chord)"));

    if (c.onAudioAction)
        menu.push_back (clipEffectsMenu (audio));

    if (c.onWarpMarkerAction)
    {
        // A menuMarker of 0 or less gives no delete item.
        if (c.gesture.menuMarker >= 1)
            menu.push_back (menuItem (clipDeleteMarkerId, "Delete this warp marker"));

        menu.push_back (warpMenu (audio, c.isWarpEditMode()));
    }

    if (c.onFollowSongKey)
        menu.push_back (
            followMenu (autoPitch && audio.getAutoPitchMode() == engine::AutoPitchMode::keyTrack, root,
                        clipKeyLoopFirstId, clipKeyFollowOffId, "Moves the loop to the song key on the key track,",
                        "and again at each key change. Ignores the chords.", "Off (stay in the loop's own key)",
                        "Follow song key (on, loop in ", "Follow song key (moves only at key changes)"));

    // The stretch mode tells whether the clip already uses Melodyne. Both branches offer editing
    // through the same callback but under different ids, so the two cases can be told apart.
    if (audio.getTimeStretchMode() == engine::TimeStretcher::melodyne)
    {
        menu.push_back (command (clipMelodyneEditId, "Edit in Melodyne (ARA)", c.onEditInMelodyne));
        menu.push_back (command (clipMelodyneToMidiId, "Melodyne -> new MIDI clip", c.onMelodyneToMidi));
        menu.push_back (command (clipRemoveMelodyneId, "Remove Melodyne", c.onRemoveMelodyne));
    }
    else
    {
        menu.push_back (command (clipEditInMelodyneId, "Edit in Melodyne (ARA)...", c.onEditInMelodyne));
    }
}

// Adds either the takes and the unpack command or a note on how to get takes. A clip that is not a
// wave clip is treated as one without takes.
void addTakes (HeaderMenu& menu, engine::Clip& clip)
{
    auto* wave = dynamic_cast<engine::WaveAudioClip*> (&clip);
    const auto takes = wave != nullptr ? wave->getTakeDescriptions() : juce::StringArray();

    if (takes.isEmpty())
    {
        menu.push_back (note ("No takes - loop-record over a region to create them"));
        return;
    }

    HeaderMenu entries;
    // wave can't be null here: without a wave clip the list is empty and the method has returned.
    const auto current = wave->getCurrentTake();

    // Ids count from 0 and names from 1, so index 0 is "Take 1".
    for (int j = 0; j < takes.size(); ++j)
        entries.push_back (menuItem (clipTakeFirstId + j, "Take " + juce::String (j + 1), true, j == current));

    menu.push_back (menuSubmenu ("Takes (" + juce::String (takes.size()) + ")", std::move (entries)));
    menu.push_back (menuItem (clipUnpackTakesId, "Unpack takes to tracks"));
}
} // namespace

// Guesses whether a clip holds drums. Channel 10, the General MIDI drum channel, settles it at
// once; otherwise about four fifths of the notes must lie in 35 to 81, the General MIDI percussion
// keys.
bool looksLikeDrums (const engine::MidiClip& clip)
{
    const auto& list = clip.getSequence();

    if (list.getMidiChannel() == 10)
        return true;

    const auto& notes = list.getNotes();

    // Without this an empty clip would pass the test at the end, as 0 >= 0.
    if (notes.isEmpty())
        return false;

    int inRange = 0;

    for (auto* n : notes)
        if (n->getNoteNumber() >= 35 && n->getNoteNumber() <= 81)
            ++inRange;

    // The limit is rounded down: 10 notes need 8 in range, 7 notes need 5 (from 5.6).
    return inRange >= (int)std::floor (0.8 * notes.size());
}

// Accepts any whole number, not just 0 to 11, and names it without an octave.
juce::String clipNoteName (int pitchClass)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The remainder of a negative number is negative in C++, so 12 is added and the remainder
    // taken again: -1 becomes 11, which is B, and 14 becomes 2, which is D.
    return names[((pitchClass % 12) + 12) % 12];
}

// The sign is always shown and the singular is used on both sides of zero: "+1 semitone", "-1
// semitone", "-3 semitones".
juce::String clipPitchItemText (int semitones)
{
    if (semitones == 0)
        return "0  (original pitch)";

    return juce::String (semitones > 0 ? "+" : "") + juce::String (semitones) +
           (std::abs (semitones) == 1 ? " semitone" : " semitones");
}

// Returns the text for the menu, or an empty string when warping is allowed; callers test for
// empty. The first match wins, so if several reasons apply the user sees the next one after
// clearing the first.
juce::String warpBlockedReason (const engine::AudioClipBase& audio)
{
    // The effects are asked for through a non-const reference; here they are only read.
    auto& clip = const_cast<engine::AudioClipBase&> (audio);

    if (audio.getAutoTempo())
        return "Off while the clip follows the project tempo - untick Follow project tempo";
    if (audio.getIsReversed())
        return "Not on a reversed clip";
    if (audio.isLooping())
        return "Not on a looped clip";
    // Effects of every type count here, including those that clipEffectsMenu does not list.
    if (!clip.getClipEffects()->getEffects().empty())
        return "Not while the clip has an effect on it";

    return {};
}

HeaderMenu buildClipMenu (const ClipComponent& c)
{
    auto& clip = c.getClip();
    HeaderMenu menu{command (clipUndoId, "Undo", c.onUndo), command (clipRedoId, "Redo", c.onRedo), menuSeparator(),
                    command (clipSplitAtPlayheadId, "Split at Playhead", c.onSplitAtPlayhead)};

    // Without the callback the answer is false and the edge splits are left out.
    if (zell::askSlot (c.hasRangeSelection, false))
    {
        menu.push_back (command (clipSplitLeftEdgeId, "Split at left edge", c.onSplitAtLeftEdge));
        menu.push_back (command (clipSplitRightEdgeId, "Split at right edge", c.onSplitAtRightEdge));
        menu.push_back (command (clipSplitBothEdgesId, "Split at both edges", c.onSplitAtBothEdges));
    }

    menu.push_back (command (clipGlueSelectedId, "Glue selected clips", c.onGlueSelected));
    menu.push_back (command (clipGlueLeftId, "Glue with left neighbour", c.onGlueWithLeft));
    menu.push_back (command (clipGlueRightId, "Glue with right neighbour", c.onGlueWithRight));
    menu.push_back (command (clipBounceId, "Bounce selected to new track", c.onBounceSelected));

    auto* midi = dynamic_cast<engine::MidiClip*> (&clip);
    auto* audio = c.getAudioClip();

    // Each block is added by its own test on the clip, so a clip that is neither MIDI nor audio
    // gets just the common commands.
    if (midi != nullptr)
        addMidiBlock (menu, c, *midi);

    // Asks for a wave clip in particular, which is narrower than the audio clip tested next.
    if (c.onSendRegionToComp && dynamic_cast<engine::WaveAudioClip*> (&clip) != nullptr)
        menu.push_back (menuItem (clipSendToCompId, "Send region to Comp track"));

    if (audio != nullptr)
        addAudioBlock (menu, c, *audio);

    menu.push_back (menuSeparator());
    menu.push_back (command (clipCopyId, "Copy", c.onCopy));
    menu.push_back (command (clipCutId, "Cut", c.onCut));
    menu.push_back (command (clipPasteId, "Paste", c.onPaste));
    menu.push_back (command (clipPasteToNewTrackId, "Paste to new track", c.onPasteToNewTrack));
    menu.push_back (command (clipDuplicateId, "Duplicate", c.onDuplicate));

    HeaderMenu copies;
    // The offset is the index into clipDuplicateCounts, not the number of copies, and the table
    // needs at least as many entries as this loop has turns.
    for (int i = 0; i < 5; ++i)
        copies.push_back (menuItem (clipDuplicateFirstId + i, juce::String (clipDuplicateCounts[i]) + " copies"));
    menu.push_back (menuSubmenu ("Duplicate multiple", std::move (copies), (bool)c.onDuplicateMultiple));

    menu.push_back (menuSeparator());
    menu.push_back (command (clipDeleteId, "Delete", c.onDelete));
    menu.push_back (command (clipCloseGapId, "Close gap (ripple delete)", c.onCloseGap));
    menu.push_back (menuSeparator());
    addTakes (menu, clip);
    return menu;
}
} // namespace zell
