/*
 * Carries a rendered band into an edit in an order the steps depend on. The MIDI is written to a
 * file and imported, and the tracks this made are found by comparing track ids with those noted
 * beforehand. Lane sounds and mixes go on next, then the feature recordings get their tracks, and
 * all new tracks are marked with band keys before the merge with the earlier band compares those
 * keys. The sketch, chords, song key and section markers follow, with positions in beats counted
 * from the send's start.
 */
#include "project/BandPlacement.h"

#include "engine/audio/AudioFile.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/PitchSequence.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "platform/CallSlot.h"
#include "platform/WholeFileWriter.h"
#include "project/BandPlacementRules.h"
#include "project/BandTracks.h"
#include "project/MainWindowRules.h"
#include "project/SketchKeyMove.h"
#include "riffmill/ui/BandSendToProject.h"
#include "timeline/AudioFileImport.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/MidiFileImport.h"
#include "timeline/TimelineDrawing.h"

namespace
{
// Serves as the point after which new tracks are inserted. Tracks nested inside others are not
// considered, and the result is null when the top level has no audio track.
engine::AudioTrack* lastTopLevelAudioTrack (const engine::Edit& edit)
{
    engine::AudioTrack* last = nullptr;

    for (auto* track : edit.getTopLevelTracks())
        if (auto* audio = dynamic_cast<engine::AudioTrack*> (track))
            last = audio;

    return last;
}

/** The ids of the edit's audio tracks: kept by id, since a track deleted meanwhile may leave its address to another. */
juce::Array<engine::EditItemID> audioTrackIds (const engine::Edit& edit)
{
    juce::Array<engine::EditItemID> ids;

    for (auto* track : edit.getAudioTracks())
        ids.add (track->itemID);

    return ids;
}

// Gives the tracks in the edit's order. Asking again with the same ids after a merge leaves out
// the new tracks that the merge has deleted.
juce::Array<engine::AudioTrack*> tracksNotIn (const engine::Edit& edit, const juce::Array<engine::EditItemID>& before)
{
    juce::Array<engine::AudioTrack*> added;

    for (auto* track : edit.getAudioTracks())
        if (!before.contains (track->itemID))
            added.add (track);

    return added;
}

/** The feature recordings the band's MIDI names, each on a new "Feature " track after the last; the number of clips
    made. A reference is taken only when it names a regular file, by its full path, that opens as audio. */
int placeFeatureAudio (engine::Edit& edit, const riffmill::Bed& bed, double timeBaseBeats, const juce::File& songFolder)
{
    int made = 0;
    auto& tempo = edit.tempoSequence;

    for (const auto& reference : zell::readFeatureReferences (bed.midiData))
    {
        if (!zell::isSafeFeatureSource (reference.path))
            continue;

        const juce::File source (reference.path);

        // Tested before the import below, so a file that does not open as audio is not copied into
        // the song folder.
        if (!engine::AudioFile (edit.engine, source).isValid())
            continue;

        const auto copy = zell::importAudioIntoSongFolder (songFolder, source);
        // The beat counts from the send's start, while the nudge is in seconds and so is added
        // after the conversion. With the send at beat 4 and the reference at beat 8, a steady 120
        // bpm puts beat 12 at 6.0 s, and a nudge of -0.02 makes it 5.98 s. A start below 0 is
        // raised to 0 where it is used.
        const auto start = tempo.toTime (reference.beat + timeBaseBeats) + reference.nudgeSeconds;
        const auto sourceTempo = zell::featureSourceTempo (reference, tempo.getBpmAt (juce::jmax (0.0, start)));
        auto track = edit.insertNewAudioTrack ({nullptr, lastTopLevelAudioTrack (edit)});

        if (track == nullptr)
            continue;

        track->setName ("Feature " + juce::String (reference.slot) + " - " + reference.clipName);

        if (zell::insertAudioClipAt (*track, copy, reference.clipName, juce::jmax (0.0, start),
                                     reference.fileOffsetSeconds, sourceTempo) == nullptr)
        {
            // Without its clip the new track would stay behind empty.
            edit.deleteTrack (track.get());
            continue;
        }

        if (auto* volume = track->getVolumePlugin())
            volume->setVolumeDb (zell::featureVolumeDecibels (reference.level));

        ++made;
    }

    return made;
}

/** Replaces (1) the earlier band's tracks of the keys sent, or adds (2) the new tracks' clips to the earlier
    tracks of their keys; true when any track was deleted or clip moved. */
bool mergeWithEarlierBand (engine::Edit& edit, int sendMode, const juce::Array<engine::AudioTrack*>& earlier,
                           const juce::Array<engine::AudioTrack*>& added)
{
    bool changed = false;

    if (sendMode == 1)
    {
        // The keys of this send decide what is deleted, so an earlier track whose key was not sent
        // again stays. Sending just a bass, for example, removes the earlier tracks that share the
        // bass's key and no others.
        juce::StringArray keys;

        for (auto* track : added)
            keys.addIfNotAlreadyThere (zell::bandKeyOf (*track));

        for (auto* track : earlier)
            if (keys.contains (zell::bandKeyOf (*track)))
            {
                edit.deleteTrack (track);
                changed = true;
            }
    }
    else if (sendMode == 2)
    {
        for (auto* track : added)
        {
            const auto key = zell::bandKeyOf (*track);
            engine::AudioTrack* partner = nullptr;

            // The loop runs to the end, so the last earlier track with the key becomes the
            // partner. A new track that finds none stays as a track of its own.
            for (auto* candidate : earlier)
                if (zell::bandKeyOf (*candidate) == key)
                    partner = candidate;

            if (partner == nullptr)
                continue;

            partner->state.setProperty (zell::IDs::zellRiffmillBand, key, nullptr);

            for (auto* clip : track->getClips())
                clip->moveTo (*partner);

            // The clips have to be moved out first, or they would be deleted with the track.
            edit.deleteTrack (track);
            changed = true;
        }
    }

    return changed;
}

/** A song key never chosen takes the band's key, when the key table knows its name. */
void setKeyNeverChosen (engine::Edit& edit, const riffmill::Bed& bed)
{
    auto& keys = edit.pitchSequence;
    auto* first = keys.getNumPitches() > 0 ? keys.getPitch (0) : nullptr;

    if (first == nullptr || zell::isSongKeySet (keys))
        return;

    const auto key = zell::keyOfName (bed.key);

    if (!key)
        return;

    auto* undo = &edit.getUndoManager();
    // The key's semitone is placed in the octave from 60: C (0) gives 60 and B (11) gives 71.
    first->setPitch (juce::jlimit (0, 127, key->semitone + 60), undo);
    first->setScale ((int)(bed.minor ? engine::ScaleType::minor : engine::ScaleType::major), undo);
    first->setSharp (key->sharps, undo);
    first->state.setProperty (zell::songKeySetProperty, true, undo);
}

/** The band's sections as markers, replacing the markers of earlier sends; numbered on from the highest. */
int placeSectionMarkers (engine::Edit& edit, const riffmill::Bed& bed, double timeBaseBeats)
{
    // A band without sections returns before the removal below, so the markers of an earlier send
    // stay.
    if (bed.sectionMarks.isEmpty())
        return 0;

    auto& markers = edit.getMarkerManager();

    for (auto* marker : markers.getMarkers())
        if ((bool)marker->state.getProperty (zell::IDs::zellRMMarker, false))
            marker->removeFromParent();

    int made = 0;

    for (const auto& mark : bed.sectionMarks)
    {
        // The highest number is looked up again for each mark, since the marker made in the last
        // round has raised it. If the highest marker left is 4, the new ones become 5, 6 and so
        // on; with no markers left they start at 1.
        int number = 0;

        for (auto* marker : markers.getMarkers())
            number = juce::jmax (number, marker->getMarkerID());

        auto marker = markers.createMarker (juce::jmax (1, number + 1),
                                            edit.tempoSequence.toTime (timeBaseBeats + mark.startBeat), 0.0);

        if (marker == nullptr)
            continue;

        marker->setName (mark.id);
        marker->state.setProperty (zell::IDs::zellRMMarker, true, nullptr);
        ++made;
    }

    return made;
}
} // namespace

juce::File BandPlacement::midiFileIn (const juce::File& temporaryFolder)
{
    return temporaryFolder.getChildFile ("Zellbox_Riffmill").getChildFile ("Riffmill.mid");
}

bool BandPlacement::writeMidiFile (const riffmill::Bed& bed, const juce::File& midiFile)
{
    midiFile.getParentDirectory().createDirectory();
    return zell::platform::writeWholeFile (midiFile, bed.midiData.getData(), bed.midiData.getSize());
}

BandPlacement::Result BandPlacement::place (engine::Edit& edit, const Send& send, double timeSeconds,
                                            const juce::File& songFolder, const juce::File& midiFile) const
{
    Result result;
    // Leaving here, before the undo transaction begins, keeps a failed write from changing the
    // edit or its undo history.
    if (!writeMidiFile (send.bed, midiFile))
    {
        result.problem = "The band's MIDI could not be written to \"" + midiFile.getFullPathName() + "\".";
        return result;
    }

    auto& tempo = edit.tempoSequence;
    const auto time = juce::jmax (0.0, timeSeconds);
    const auto timeBase = juce::jmax (0.0, tempo.toBeats (time));
    const auto before = audioTrackIds (edit);
    // Collected before the import, so the tracks about to be made cannot be taken for the earlier
    // band. Mode 0 merges nothing and skips the search.
    const auto earlier = send.sendMode != 0 ? zell::findBandTracks (edit) : juce::Array<engine::AudioTrack*>();
    auto& undo = edit.getUndoManager();
    undo.beginNewTransaction ("Send to Zellbox");

    zell::MidiImportRequest request;
    request.timeSeconds = time;
    request.preceding = lastTopLevelAudioTrack (edit);
    request.mayBeChordFile = false; // the band's chords and sections are placed from the send below
    const auto import = zell::importMidiFile (edit, midiFile, request);
    // A problem with the import does not end the placing: it is passed on in the result, and the
    // recordings, chords, key and markers are still handled.
    result.problem = import.problem;
    result.importedParts = import.newTracks.size();

    // Each lane track takes its lane's sound, then the lane's mix from Riffmill unless the band is sent dry.
    for (auto* track : tracksNotIn (edit, before))
    {
        const auto lane = bandLaneIndex (track->getName());

        if (lane < 0 || lane >= riffmill::BandMix::numLanes)
            continue;

        zell::callSlot (onLaneTrack, *track, lane, send);

        if (send.bandMix.sendMix)
            applyBandMixToTrack (edit, *track, send.bandMix.lanes[lane], send.bandMix.reverbType,
                                 send.bandMix.reverbSize);
    }

    // Runs after the lane loop, so feature tracks get no lane sound or mix, and before the next
    // comparison of ids, so they are marked with band keys like the rest.
    result.featureClips = placeFeatureAudio (edit, send.bed, timeBase, songFolder);
    const auto added = tracksNotIn (edit, before);

    for (auto* track : added)
        track->state.setProperty (zell::IDs::zellRiffmillBand, zell::bandKeyForName (track->getName()), nullptr);

    // The merge stands on the left of the || so that it runs whatever the number of feature clips;
    // on the right it would be skipped as soon as one was placed.
    result.layoutChanged = mergeWithEarlierBand (edit, send.sendMode, earlier, added) || result.featureClips > 0;
    edit.state.setProperty (mainwindow::sketchKey, send.sketchJson, nullptr);

    if (!send.bed.chords.isEmpty())
    {
        juce::Array<juce::var> chords;

        for (const auto& chord : send.bed.chords)
        {
            // The var made from this pointer below shares ownership by reference count, so nothing
            // here deletes the object.
            auto* object = new juce::DynamicObject();
            object->setProperty ("name", chord.label);
            object->setProperty ("beat", timeBase + chord.startBeat);
            object->setProperty ("beats", chord.lengthBeats);
            chords.add (juce::var (object));
        }

        result.chords = zell::placeChordsOnChordTrack (edit, chords);
    }

    setKeyNeverChosen (edit, send.bed);
    result.keyMove = zell::moveKeyTrackToSketch (edit, send.bed.key, send.bed.minor, send.keyChoice);
    result.markers = placeSectionMarkers (edit, send.bed, timeBase);
    // Asked for afresh because the merge may have deleted some of the tracks that added still
    // points to.
    result.newTracks = tracksNotIn (edit, before);
    // Closes the step, so that the user's next change is not undone together with the send.
    undo.beginNewTransaction();
    return result;
}
