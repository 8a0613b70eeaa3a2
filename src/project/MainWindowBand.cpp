/*
 * Puts a bed from the Riffmill panel into the open edit as tracks, or only writes it to a MIDI
 * file in the temp folder when no edit is open. The panel's rig, mix and sketch are gathered into
 * one send, the placement builds the tracks while a callback gives each lane track its sound, and
 * then the sketch, timeline and mixer are brought in step with the edit. Problems met on the way
 * are collected and told once the placing is done.
 */
#include "project/MainWindow.h"

#include "app/DataFolder.h"
#include "app/Toast.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "plugins/SoundFontCache.h"
#include "project/BandLaneSound.h"
#include "project/BandPlacement.h"
#include "project/ProjectFolders.h"
#include "riffmill/model/Song.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "timeline/MidiFileImport.h"

void MainWindow::placeBandInProject (const riffmill::Bed& bed, int sendMode, int keyChoice)
{
    auto* panel = riffmillBinder->getPanel();

    if (panel == nullptr)
        return;

    // The band takes the sound just chosen in an open lane instrument window.
    riffmillBinder->getLaneInstruments().keepLaneInstrumentState();

    BandPlacement::Send send;
    send.bed = bed;
    send.rig = panel->getLibraryState().bandRig;
    send.bandMix = panel->currentSong().bandMix;
    send.sketchJson = panel->sketchToJson();
    send.sendMode = sendMode;
    send.keyChoice = keyChoice;

    const auto midiFile = BandPlacement::midiFileIn (zell::tempFolder());
    auto* edit = projectManager.getEdit();
    // Stays false when there is no edit, so the missing sound font is not asked about after a
    // plain MIDI file.
    bool silent = false;

    if (edit == nullptr)
    {
        BandPlacement::writeMidiFile (bed, midiFile);
    }
    else
    {
        // A project that was never saved has no file and so no folder of its own; the default
        // recordings folder stands in for it.
        const auto projectFile = projectManager.getProjectFile();
        const auto songFolder =
            projectFile != juce::File() ? projectFile.getParentDirectory() : zell::defaultRecordingsFolder();
        // Each new lane track takes its lane's instrument and effects; what could not be made is told at the end.
        BandPlacement placement;
        juce::StringArray soundProblems;
        // Holds soundProblems by reference and the edit by plain pointer, so it must run only
        // while this block does; placement is a local for that reason.
        placement.onLaneTrack =
            [edit, &soundProblems] (engine::AudioTrack& track, int lane, const BandPlacement::Send& sent)
        { soundProblems.addArray (zell::applyBandLaneToTrack (*edit, track, sent.rig.lanes[lane])); };
        const auto result = placement.place (*edit, send, edit->getTransport().getPosition(), songFolder, midiFile);

        if (!soundProblems.isEmpty())
        {
            juce::Logger::writeToLog ("Send to Zellbox, lane sounds: " + soundProblems.joinIntoString (" "));
            zell::Toast::showOnHost (soundProblems.joinIntoString (" "), 6000);
        }

        if (result.problem.isNotEmpty())
        {
            juce::Logger::writeToLog ("Send to Zellbox: " + result.problem);
            zell::Toast::showOnHost (result.problem, 4000);
        }

        // The sketch now stored in the project is the one on screen.
        sketchChanged();

        auto& timeline = dockingRoot->getTimeline();
        timeline.rebuildComponents();
        timeline.selectTracks (result.newTracks);

        // The chord track is only ever switched on here: a send without chords leaves the setting
        // as the user had it.
        if (result.chords > 0)
            timeline.setShowChordTrack (true);

        timeline.repaint();

        if (result.keyMove.toast.isNotEmpty())
        {
            zell::Toast::showOnHost (result.keyMove.toast, 2200);

            // A key move can have something to tell without having moved a note; then the toast is
            // enough.
            if (result.keyMove.notesMoved > 0)
                timeline.refreshAfterKeyMove (result.keyMove.notesMoved);
        }

        auto& mixer = dockingRoot->getMixerPanel();
        mixer.setEdit (edit);
        mixer.rebuildStrips();
        juce::Logger::writeToLog ("Send to Zellbox: " + juce::String (result.newTracks.size()) + " new tracks, " +
                                  juce::String (result.featureClips) + " feature clips, " +
                                  juce::String (result.markers) + " markers, " + juce::String (result.chords) +
                                  " chords");

        // Only the answer is kept here. The box itself waits until the window has come to the
        // front and taken the focus below, so that neither step disturbs it.
        silent = zell::MissingSoundFontWarning::forThisRun().isDue (
            result.importedParts, zell::SoundFontCache::getInstance().getDefaultFontFile());
    }

    toFront (true);
    grabKeyboardFocus();

    if (silent)
        questions->showProblem (this, zell::MissingSoundFontWarning::title, zell::MissingSoundFontWarning::message);
}
