/*
 * Connects a clip component's menu callbacks to the panel's music tools. wireMusicToolCallbacks
 * gives each callback a lambda that passes the component or its clip to the matching method, and
 * the small name functions turn action numbers into the text shown. Only melodyneToMidi and
 * removeMelodyne change the engine's clip; both check the clip's type first and refresh the panel
 * afterwards.
 */
#include "app/NotAvailable.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "platform/CallSlot.h"
#include "timeline/TimelinePanel.h"

// The music tools the clip menu reaches. Those not built yet answer with a toast naming the command as the menu
// offered it; the Melodyne entries work on the engine's ARA stand-in.

namespace
{
// Asks the clip's real type, so any kind derived from AudioClipBase counts, wave clips included.
bool isAudio (const ClipComponent& component)
{
    return dynamic_cast<const engine::AudioClipBase*> (&component.getClip()) != nullptr;
}

// Actions count from 1, so 3 gives names[2], "Tape stop". Zero, negative or larger numbers fall
// back to the general name.
juce::String audioActionName (int action)
{
    static const char* const names[] = {"Reverse clip", "Clip pitch",   "Tape stop",        "Tape start",
                                        "Remove fades", "Clip effects", "Open clip effect", "Remove clip effect"};
    // The JUCE check lets 0 through, so the second test is what keeps names[-1] from being read.
    // The limit of 8 has to follow the length of the table.
    return juce::isPositiveAndNotGreaterThan (action, 8) && action > 0 ? names[action - 1] : "Audio action";
}

// Counts from 1 in the same way, with four names: 2 gives "Warp markers at the detected beats".
juce::String warpActionName (int action)
{
    static const char* const names[] = {"Edit warp markers", "Warp markers at the detected beats",
                                        "Snap warp markers to the grid", "Remove all warp markers"};
    return juce::isPositiveAndNotGreaterThan (action, 4) && action > 0 ? names[action - 1] : "Warp markers";
}

// The destination is tested first, so for Riffmill the number of beats has no effect on the name.
// Otherwise the limits are 4 and 2 beats: 4.0 is per bar, 3.0 still per half-bar and 1.0 per beat.
juce::String detectChordsName (TimelinePanel::ChordDestination destination, double beatsPerChord)
{
    if (destination == TimelinePanel::ChordDestination::riffmill)
        return "Detect chords -> Riffmill";

    return beatsPerChord >= 4.0 ? "Detect chords per bar"
                                : beatsPerChord >= 2.0 ? "Detect chords per half-bar" : "Detect chords per beat";
}
} // namespace

void TimelinePanel::exportAudioClipToFile (engine::AudioClipBase&)
{
    zell::sayNotAvailableYet ("Save clip as audio file");
}

void TimelinePanel::detectChordsInClip (engine::MidiClip&, ChordDestination destination, double beatsPerChord)
{
    zell::sayNotAvailableYet (detectChordsName (destination, beatsPerChord));
}

void TimelinePanel::detectKeyFromClips (ClipComponent&) { zell::sayNotAvailableYet ("Detect key"); }

void TimelinePanel::conformClipToChords (engine::MidiClip&) { zell::sayNotAvailableYet ("Conform to chord track"); }

void TimelinePanel::exportMidiClipToFile (engine::MidiClip&) { zell::sayNotAvailableYet ("Save clip as MIDI file"); }

void TimelinePanel::explodeNotesToTracks (ClipComponent&) { zell::sayNotAvailableYet ("Explode notes to tracks"); }

void TimelinePanel::mergeMidiClipsToNewTrack (ClipComponent&)
{
    zell::sayNotAvailableYet ("Merge MIDI clips to a new track");
}

void TimelinePanel::insertDrumFill (ClipComponent&, const juce::String& fillName)
{
    // An empty fill name stands for a random fill and is shown as such.
    zell::sayNotAvailableYet ("Insert drum fill (" + (fillName.isEmpty() ? juce::String ("Random") : fillName) + ")");
}

// For a clip that is not audio nothing happens, not even a toast; the two tempo tools below behave
// the same way.
void TimelinePanel::editClipWithMelodyne (ClipComponent& component)
{
    if (isAudio (component))
        zell::sayNotAvailableYet ("Edit in Melodyne");
}

void TimelinePanel::detectClipTempoAndFollow (ClipComponent& component)
{
    if (isAudio (component))
        zell::sayNotAvailableYet ("Fit this clip to the song tempo");
}

void TimelinePanel::setProjectTempoFromClip (ClipComponent& component)
{
    if (isAudio (component))
        zell::sayNotAvailableYet ("Set the song tempo from this clip");
}

void TimelinePanel::startEvenOut (ClipComponent&, double) { zell::sayNotAvailableYet ("Even out"); }

void TimelinePanel::setLoopFollowsChordTrack (ClipComponent&, int)
{
    zell::sayNotAvailableYet ("Follow chord track");
}

void TimelinePanel::setLoopFollowsSongKey (ClipComponent&, int) { zell::sayNotAvailableYet ("Follow song key"); }

void TimelinePanel::applyClipAudioAction (ClipComponent&, int action, int)
{
    zell::sayNotAvailableYet (audioActionName (action));
}

void TimelinePanel::editWarpMarkers (ClipComponent&, int action) { zell::sayNotAvailableYet (warpActionName (action)); }

void TimelinePanel::melodyneToMidi (engine::Clip& clip)
{
    auto* audio = dynamic_cast<engine::AudioClipBase*> (&clip);

    // The cast gives null for a MIDI clip, so that test has to come before the stretch mode is
    // read. An audio clip in any other stretch mode is left alone.
    if (audio == nullptr || audio->getTimeStretchMode() != engine::TimeStretcher::melodyne)
        return;

    // The engine's conversion inserts the MIDI clip itself, or says that the plugin found no notes.
    if (audio->getARAPlayer() != nullptr)
        audio->convertARANotesToMidiClip();

    // The refresh and the callback follow whether or not the clip had an ARA player.
    refreshAsync();
    zell::callSlot (onTracksChanged);
}

void TimelinePanel::removeMelodyne (engine::Clip& clip)
{
    auto* audio = dynamic_cast<engine::AudioClipBase*> (&clip);

    // A clip already taken out of its edit is left untouched.
    if (edit == nullptr || audio == nullptr || !audio->isPartOfEdit())
        return;

    // The ARA stand-in opens no plugin window for the clip, so there is none to close.
    audio->setTimeStretchMode (engine::TimeStretcher::disabled);
    // The stretch mode is switched off before the ARA side is released, and playback restarts only
    // after both, so it resumes with the clip's new state.
    audio->releaseARA();
    edit->restartPlayback();
    refreshAsync();
}

// The lambdas hold the component as a plain pointer and are stored in that same component, so the
// pointer lasts as long as they do. They also hold the panel, which therefore has to outlive the
// component or at least its last callback.
void TimelinePanel::wireMusicToolCallbacks (ClipComponent& component)
{
    auto* c = &component;
    component.onExplodeNotes = [this, c] { explodeNotesToTracks (*c); };
    component.onMergeMidiClips = [this, c] { mergeMidiClipsToNewTrack (*c); };
    component.onInsertDrumFill = [this, c] (const juce::String& name) { insertDrumFill (*c, name); };
    component.onEditInMelodyne = [this, c] { editClipWithMelodyne (*c); };
    // The clip is asked for when the callback runs, unlike the wave and midi pointers below, which
    // are fixed at wiring time and rely on the component keeping the same clip.
    component.onMelodyneToMidi = [this, c] { melodyneToMidi (c->getClip()); };
    component.onRemoveMelodyne = [this, c] { removeMelodyne (c->getClip()); };
    component.onFitToSongTempo = [this, c] { detectClipTempoAndFollow (*c); };
    component.onSetSongTempoFromClip = [this, c] { setProjectTempoFromClip (*c); };
    component.onEvenOut = [this, c] (double position) { startEvenOut (*c, position); };
    component.onFollowChordTrack = [this, c] (int key) { setLoopFollowsChordTrack (*c, key); };
    component.onFollowSongKey = [this, c] (int key) { setLoopFollowsSongKey (*c, key); };
    component.onAudioAction = [this, c] (int action, int value) { applyClipAudioAction (*c, action, value); };
    component.onWarpMarkerAction = [this, c] (int action) { editWarpMarkers (*c, action); };

    // Set for wave clips only; on other clips this method leaves the callback as it was.
    if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (&component.getClip()))
        component.onSaveAudioFile = [this, wave] { exportAudioClipToFile (*wave); };

    if (auto* midi = dynamic_cast<engine::MidiClip*> (&component.getClip()))
    {
        // The number of beats per chord comes from the menu here, while the Riffmill variant
        // passes a fixed 2.0.
        component.onDetectChords = [this, midi] (double beats)
        { detectChordsInClip (*midi, ChordDestination::chordTrack, beats); };
        component.onDetectChordsToRiffmill = [this, midi]
        { detectChordsInClip (*midi, ChordDestination::riffmill, 2.0); };
        // Key detection takes the component, not the clip, though it is wired for MIDI clips only.
        component.onDetectKey = [this, c] { detectKeyFromClips (*c); };
        component.onConformToChords = [this, midi] { conformClipToChords (*midi); };
        component.onSaveMidiFile = [this, midi] { exportMidiClipToFile (*midi); };
    }
}
