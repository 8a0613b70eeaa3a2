/*
 * Brings audio and MIDI files into the song, whether dropped on the panel, passed in by a caller
 * or picked in a file chooser. Drops and caller imports meet in filesDropped, which works out a
 * place, imports file by file and then reports and rebuilds once. Along the way the helpers leave
 * results in shared members: the marker and chord counts for the message, and pendingTempo for the
 * tempo map. These are settled after the loop, so one drop of many files gives one message and at
 * most one tempo change. Files from the chooser take a separate path that lays them end to end on
 * one track.
 */
#include "TimelinePanel.h"

#include "app/NotAvailable.h"
#include "app/Settings.h"
#include "app/Toast.h"
#include "engine/audio/AudioFile.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerClip.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "project/ProjectFolders.h"
#include "riffmill/model/ChordMidi.h"
#include "timeline/AudioFileImport.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/FileDrops.h"
#include "timeline/MidiFileImport.h"
#include "timeline/MidiTempoMapEdits.h"

namespace
{
constexpr double rulerBottom = 32.0; // a drop above it lands at the view's left edge
// In seconds: markers less than 5 ms apart count as the same one.
constexpr double sameMarkerTime = 0.005;

// Lets addBandInABoxMarkers tell a marker still bearing an import's name from one that has been
// renamed since.
bool isOwnPartName (const juce::String& name)
{
    return name == "Part a" || name == "Part b" || name == "Ending";
}

bool anyAudioTrackHasClips (const engine::Edit& edit)
{
    for (auto* track : edit.getAudioTracks())
        if (!track->getClips().isEmpty())
            return true;

    return false;
}
} // namespace

//==============================================================================
bool TimelinePanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept the drag; filesDropped skips the others.
    for (const auto& path : files)
        if (zell::isTimelineAudioFile (juce::File (path)) || zell::isTimelineMidiFile (juce::File (path)))
            return true;

    return false;
}

void TimelinePanel::fileDragEnter (const juce::StringArray&, int, int)
{
    setFileDropHighlighted (true);
}

void TimelinePanel::fileDragExit (const juce::StringArray&)
{
    setFileDropHighlighted (false);
}

bool TimelinePanel::isInterestedInDragSource (const SourceDetails& details)
{
    // An internal drag carries the file's path as its description. Any other description names no
    // existing file and is refused.
    const juce::File file (details.description.toString());
    return file.existsAsFile() && (zell::isTimelineAudioFile (file) || zell::isTimelineMidiFile (file));
}

void TimelinePanel::itemDragEnter (const SourceDetails&)
{
    setFileDropHighlighted (true);
}

void TimelinePanel::itemDragExit (const SourceDetails&)
{
    setFileDropHighlighted (false);
}

void TimelinePanel::itemDropped (const SourceDetails& details)
{
    setFileDropHighlighted (false);
    const juce::File file (details.description.toString());

    if (file.existsAsFile())
        filesDropped ({file.getFullPathName()}, details.localPosition.x, details.localPosition.y);
}

//==============================================================================
void TimelinePanel::filesDropped (const juce::StringArray& files, int x, int y)
{
    setFileDropHighlighted (false);

    if (edit == nullptr)
    {
        repaint();
        return;
    }

    // Both values belong to this one drop and must be set before the loop: the first clip inserted
    // would make an empty song look filled, and a map left from an earlier drop could win over
    // this one's.
    pendingTempo = {};
    songEmptyBeforeDrop = !anyAudioTrackHasClips (*edit);
    edit->getUndoManager().beginNewTransaction (zell::dropUndoName (files));

    // A MIDI file on the chord lane gives chords from its notes; anything else dropped with it is left out.
    if (forcedDropTime < 0.0 && x >= view.headerWidth && edit->getChordTrack() != nullptr && isInChordLane (y) &&
        zell::isTimelineMidiFile (juce::File (files[0])))
    {
        readChordsFromDroppedMidi (juce::File (files[0]), x);
        repaint();
        return;
    }

    const auto geometry = getGeometry();
    // Gathers all that placeFileDrop needs to choose a time and a track. A forced time of zero or
    // more comes from importFileAt; a negative one means the pointer decides.
    zell::FileDropView where;
    where.forcedTime = forcedDropTime;
    where.forcedTrack = forcedDropTrack;
    where.overHeaders = x < view.headerWidth;
    where.overRuler = y < rulerBottom;
    where.aboveRows = y < getTopAreaHeight();
    where.leftEdgeTime = snapToGrid (geometry.xToTime (view.headerWidth));
    where.pointerTime = snapToGrid (geometry.xToTime (x));
    where.rowIndex = trackIndexAtY (y);
    where.rowTracks = rowTracks();
    where.timelineTracks = zell::getTimelineTracks (*edit);
    const auto place = zell::placeFileDrop (where);

    // Both change as the loop runs: preceding moves on to the newest track so that further tracks
    // follow in file order, and audioTarget serves once.
    auto* preceding = place.preceding;
    auto* audioTarget = place.audioTarget;

    for (const auto& path : files)
    {
        const juce::File file (path);

        if (zell::isTimelineMidiFile (file))
        {
            importMidiFile (file, place.time, preceding, place.rowTrack);
            continue;
        }

        if (!zell::isTimelineAudioFile (file))
            continue;

        // The clip plays the file returned here, which may lie elsewhere than the dropped one, but
        // takes its name from the dropped file.
        const auto use = importAudioIntoSongFolder (file);
        const auto length = engine::AudioFile (engine, use).getLength();

        // A length of zero means the audio could not be read, so the file is passed over before a
        // track is made for it.
        if (length <= 0.0)
            continue;

        // The exchange hands the target track to the first readable audio file and leaves null for
        // the rest. Three files dropped on an audio row thus use that row's track once and two new
        // tracks, all starting at the same time.
        engine::AudioTrack* track = std::exchange (audioTarget, nullptr);

        if (track == nullptr)
        {
            auto made = edit->insertNewAudioTrack ({nullptr, preceding});

            if (made == nullptr)
                continue;

            track = made.get();
            preceding = track;
        }

        auto clip = track->insertWaveClip (file.getFileNameWithoutExtension(), use.getFullPathName(),
                                           {{place.time, place.time + length}, 0.0}, false);

        // A Band-in-a-Box recording brings its parts and tempo in a MIDI file beside it.
        const auto companion = riffmill::scanMidiFilesForChords (file, length);
        juce::Array<std::pair<double, juce::String>> sections;

        // Part times count from the start of the recording: a part at 4.5 s in a file dropped at
        // 10 s gets its marker at 14.5 s.
        for (const auto& part : companion.parts)
            sections.add ({place.time + part.seconds, part.name});

        addBandInABoxMarkers (sections, place.time);

        if (!companion.tempoMap.tempos.isEmpty() || !companion.tempoMap.timeSigs.isEmpty())
        {
            keepPendingTempoMap (companion.tempoMap, edit->tempoSequence.toBeats (place.time), file.getFileName());

            // Remembered so that offerPendingTempoMap can stop these clips following the tempo
            // before it applies the map.
            if (clip != nullptr)
                pendingTempo.clips.add (clip->itemID);
        }
    }

    juce::StringArray report;

    if (markersAddedByDrop >= 1)
        report.add (juce::String (markersAddedByDrop) + " section markers from Band-in-a-Box added.");

    if (chordsPlacedByDrop > 0)
        report.add (juce::String (chordsPlacedByDrop) + " chords from Band-in-a-Box put on the chord lane.");

    if (!report.isEmpty())
        showSectionToast (report.joinIntoString (" "));

    // Cleared once reported, so the next drop counts from zero.
    markersAddedByDrop = chordsPlacedByDrop = 0;
    // Runs after the loop, when the fullest map of all the files is known, and before the rebuild,
    // so the rows are drawn with the tempo the song ends up with.
    offerPendingTempoMap();
    rebuildComponents();
    repaint();
}

void TimelinePanel::readChordsFromDroppedMidi (const juce::File& file, int x)
{
    const auto name = file.getFileName();
    juce::MidiFile midi;

    if (riffmill::readMidiFile (file, midi, true).failed())
    {
        showSectionToast ("Couldn't read " + name + " as a MIDI file.");
        return;
    }

    // In a MIDI file header a positive time format is ticks per quarter note and a negative one is
    // SMPTE frames. Without ticks per quarter, the notes have no position in beats.
    if (midi.getTimeFormat() <= 0)
    {
        showSectionToast (name + " uses SMPTE time - export it with beats (PPQ).");
        return;
    }

    const auto notes = zell::notesForChords (midi);

    if (notes.isEmpty())
    {
        showSectionToast (name + " has no notes to read chords from.");
        return;
    }

    const auto barBeats = zell::beatsPerBarInQuarters (edit->tempoSequence);
    const auto dropBeat = edit->tempoSequence.toBeats (juce::jmax (0.0, getGeometry().xToTime (x)));
    const auto [startBeat, endBeat] = zell::chordReadSpan (notes, dropBeat, barBeats);

    // The detector is a callback set from outside, so it may be empty.
    if (!placeDetectedChords)
    {
        zell::sayNotAvailableYet ("Chords from a MIDI file");
        return;
    }

    edit->getUndoManager().beginNewTransaction ("Chords from " + name);

    // Half a bar goes in as the last argument: 2.0 quarter notes in 4/4, 1.5 in 3/4. The result
    // counts the chords placed, and zero or less means none were found.
    if (placeDetectedChords (notes, startBeat, endBeat, false, barBeats / 2.0) <= 0)
    {
        showSectionToast ("No chords found in " + name + ".");
        return;
    }

    // The map that comes with the chord reading is preferred. If it has neither tempos nor time
    // signatures, the one in the MIDI data already parsed is used instead.
    auto map = riffmill::readChordsFromMidiFile (file).tempoMap;

    if (map.tempos.isEmpty() && map.timeSigs.isEmpty())
        map = zell::readMidiTempoMap (midi);

    keepPendingTempoMap (map, startBeat, name);
    offerPendingTempoMap();
}

// preceding is both input and output: it says where new tracks go and comes back changed, so the
// next file in the same drop lands after them. It stays as it was if the file could not be read.
void TimelinePanel::importMidiFile (const juce::File& file, double timeSeconds, engine::Track*& preceding,
                                    engine::AudioTrack* rowTrack)
{
    if (edit == nullptr)
        return;

    zell::MidiImportRequest request;
    request.timeSeconds = timeSeconds;
    request.preceding = preceding;
    request.rowTrack = rowTrack;
    request.applyTempo = applyTempoOnImport;
    const auto made = zell::importMidiFile (*edit, file, request);

    if (!made.read)
        return;

    preceding = made.preceding;

    // importFileAt has the tempo applied during the import itself. For other imports it is held
    // back until the whole drop has been read.
    if (!request.applyTempo)
        keepPendingTempoMap (made.tempoMap, made.startBeat, file.getFileName());

    addBandInABoxMarkers (made.sections, made.clipStart);

    if (made.chords.isArray())
        chordsPlacedByDrop = zell::placeChordsOnChordTrack (*edit, made.chords);

    // The sound font is looked for beside the executable. The warning object is shared for the run
    // and decides whether a message is due, and the box is asynchronous so that the import is not
    // held up.
    const auto gm = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("gm.sf2");

    if (zell::MissingSoundFontWarning::forThisRun().isDue (made.newTracks.size(), gm))
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                zell::MissingSoundFontWarning::title,
                                                zell::MissingSoundFontWarning::message);
}

juce::File TimelinePanel::importAudioIntoSongFolder (const juce::File& source)
{
    if (edit == nullptr)
        return source;

    // The engine's edit file lies in the song's "Recordings"; an untitled song records into the default folder.
    const auto editFile = edit->getEditFile();
    const auto recordings = editFile == juce::File() ? zell::defaultRecordingsFolder() : editFile.getParentDirectory();
    // With the edit file in Songs/A/Recordings, the song folder is Songs/A. The default folder
    // stands for itself, since going up one level would leave it.
    const auto songFolder = recordings == zell::defaultRecordingsFolder() ? recordings : recordings.getParentDirectory();
    return zell::importAudioIntoSongFolder (songFolder, source);
}

// The point 0, 0 lies above rulerBottom, so the file is placed as a drop on the ruler.
void TimelinePanel::importFile (const juce::File& file)
{
    if (file.getFullPathName().isNotEmpty() && !file.isDirectory())
        filesDropped ({file.getFullPathName()}, 0, 0);
}

void TimelinePanel::importFileAt (const juce::File& file, double timeSeconds)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;

    // Clamped because a negative value would mean that no time is forced. These three members
    // steer the filesDropped call below and are put back straight after it; otherwise the next
    // real drop would ignore the pointer.
    forcedDropTime = juce::jmax (0.0, timeSeconds);
    forcedDropTrack = currentTrack;
    applyTempoOnImport = true;
    // The tracks are listed before and after, and the difference is what the import made. If it
    // used only existing tracks, the selection stays as it is.
    const auto before = edit != nullptr ? zell::getTimelineTracks (*edit) : juce::Array<engine::AudioTrack*>();

    filesDropped ({file.getFullPathName()}, 0, 0);

    forcedDropTime = -1.0;
    forcedDropTrack = nullptr;
    applyTempoOnImport = false;

    if (edit == nullptr)
        return;

    juce::Array<engine::AudioTrack*> made;

    for (auto* track : zell::getTimelineTracks (*edit))
        if (!before.contains (track))
            made.add (track);

    if (!made.isEmpty())
        selectTracks (made);
}

//==============================================================================
void TimelinePanel::chooseAudioToInsertOn (engine::AudioTrack& track)
{
    if (edit == nullptr)
        return;

    if (zell::trackHasSynth (track))
    {
        showSectionToast ("That track plays an instrument, so audio put on it would not be heard. Choose an audio "
                          "track.");
        return;
    }

    // The track may be deleted while the chooser is open, so its ID is kept and looked up again
    // instead of holding a pointer. The playhead is read now, so moving it meanwhile does not
    // shift the insertion.
    const auto trackId = track.itemID;
    const auto time = edit->getTransport().getPosition();
    // Held in a member because the chooser must outlive this function until its callback has run.
    insertAudioChooser = std::make_unique<juce::FileChooser> ("Insert audio on \"" + track.getName() + "\"",
                                                              zell::settings::lastBrowseFolder(),
                                                              "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg;*.m4a");
    insertAudioChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
            juce::FileBrowserComponent::canSelectMultipleItems,
        [safe = juce::Component::SafePointer<TimelinePanel> (this), trackId, time] (const juce::FileChooser& chooser)
        {
            const auto chosen = chooser.getResults();

            // The panel or its edit may be gone by the time the chooser answers, and a cancelled
            // chooser gives an empty list.
            if (safe == nullptr || safe->edit == nullptr || chosen.isEmpty())
                return;

            zell::settings::rememberBrowseFolder (chosen.getFirst().getParentDirectory());

            // If the track no longer exists, the loop ends without a match and nothing is
            // inserted.
            for (auto* candidate : safe->edit->getAudioTracks())
                if (candidate->itemID == trackId)
                {
                    safe->insertAudioFiles (*candidate, chosen, time);
                    return;
                }
        });
}

// Places the files one after another, unlike filesDropped, which starts them all at one time.
// Files of 3 s and 5 s inserted at 10 s take up 10 to 13 s and 13 to 18 s.
void TimelinePanel::insertAudioFiles (engine::AudioTrack& track, const juce::Array<juce::File>& files,
                                      double timeSeconds)
{
    if (edit == nullptr)
        return;

    edit->getUndoManager().beginNewTransaction ("Insert audio file");
    auto start = juce::jmax (0.0, timeSeconds);
    int made = 0;

    for (const auto& file : files)
    {
        if (!file.existsAsFile() || !zell::isTimelineAudioFile (file))
            continue;

        const auto use = importAudioIntoSongFolder (file);
        const auto length = engine::AudioFile (engine, use).getLength();

        if (length <= 0.0)
            continue;

        if (track.insertWaveClip (file.getFileNameWithoutExtension(), use.getFullPathName(),
                                  {{start, start + length}, 0.0}, false) != nullptr)
        {
            // Moves on only after a successful insert, so a skipped file leaves no gap.
            start += length;
            ++made;
        }
    }

    if (made == 0)
    {
        showSectionToast ("Couldn't read that audio file.");
        return;
    }

    rebuildComponents();
    repaint();
}

//==============================================================================
void TimelinePanel::keepPendingTempoMap (const MidiTempoMap& map, double offsetBeats, const juce::String& fileName)
{
    // Several files in a drop may bring a map, and the one with the most entries is kept. Three
    // tempos and one time signature count 4: a later map with 3 or 4 entries is refused, one with
    // 5 replaces it.
    const auto richness = [] (const MidiTempoMap& m) { return m.tempos.size() + m.timeSigs.size(); };

    if (map.tempos.isEmpty() && map.timeSigs.isEmpty())
        return;

    if (!pendingTempo.isEmpty() && richness (pendingTempo.map) >= richness (map))
        return;

    // Set field by field so that the clip IDs already collected in pendingTempo survive a change
    // of map.
    pendingTempo.map = map;
    pendingTempo.offsetBeats = juce::jmax (0.0, offsetBeats);
    pendingTempo.fileName = fileName;
}

void TimelinePanel::offerPendingTempoMap()
{
    if (edit == nullptr || pendingTempo.isEmpty())
    {
        pendingTempo = {};
        return;
    }

    // Nothing to decide if the song already runs at the file's tempo, so the map is dropped.
    if (zell::tempoMapMatchesEdit (*edit, pendingTempo.map, pendingTempo.offsetBeats))
    {
        pendingTempo = {};
        return;
    }

    // A song that had no clips takes the file's tempo at once, inside the drop's undo step; any other keeps its
    // own until the user is asked.
    if (!songEmptyBeforeDrop)
        return;

    // Taken out first, so pendingTempo is already empty while the edit changes.
    const auto taken = std::exchange (pendingTempo, {});

    // Must come before the map is applied: the recordings were played at this tempo already, and
    // clips that followed it would be altered by the change. IDs that no longer lead to an audio
    // clip are skipped.
    for (const auto& id : taken.clips)
        if (auto* clip = dynamic_cast<engine::AudioClipBase*> (edit->findClipForID (id)))
            setClipFollowsTempo (*clip, false, 0.0);

    zell::applyTempoMapAt (*edit, taken.map, taken.offsetBeats);
}

void TimelinePanel::addBandInABoxMarkers (const juce::Array<std::pair<double, juce::String>>& parts,
                                          double importStartSeconds)
{
    if (edit == nullptr || parts.isEmpty())
        return;

    static const juce::Identifier stampKey ("zellBiabMarker");
    // The start in whole milliseconds, so 12.3456 s gives 12346. A repeated import at the same
    // place yields the same stamp and so finds its earlier markers.
    const auto stamp = juce::roundToInt (importStartSeconds * 1000.0);
    auto& markers = edit->getMarkerManager();
    // A marker is ours only with this import's stamp and one of the import's own names. Once
    // renamed, it is neither removed nor renamed here.
    const auto isOurs = [&] (engine::MarkerClip& marker)
    { return marker.state.hasProperty (stampKey) && (int)marker.state[stampKey] == stamp &&
             isOwnPartName (marker.getName()); };

    for (auto* marker : markers.getMarkers())
    {
        // First pass: markers of an earlier import that no longer match a part are removed. With a
        // part at 20 s, one at 20.003 s stays and one at 20.01 s goes.
        const auto nearAPart = std::any_of (parts.begin(), parts.end(), [marker] (const auto& part)
                                            { return std::abs (marker->getStart() - part.first) < sameMarkerTime; });

        if (isOurs (*marker) && !nearAPart)
            marker->removeFromParent();
    }

    // Second pass: each part gets a marker unless one is already there. An existing marker of ours
    // takes the new name, and any other is left alone, so repeated imports don't pile up
    // duplicates.
    for (const auto& [time, name] : parts)
    {
        engine::MarkerClip* found = nullptr;

        for (auto* marker : markers.getMarkers())
            if (std::abs (marker->getStart() - time) < sameMarkerTime)
                found = marker;

        if (found == nullptr)
        {
            if (auto made = markers.createMarker (markers.getNextUniqueID(), time))
            {
                made->setName (name);
                // Written without an undo manager, so the stamp adds no undo action of its own.
                made->state.setProperty (stampKey, stamp, nullptr);
                ++markersAddedByDrop;
            }
        }
        else if (isOurs (*found))
        {
            found->setName (name);
        }
    }
}
