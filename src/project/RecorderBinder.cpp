/*
 * Connects the transport bar, the mixer and the recorder by filling their callback slots with
 * lambdas that forward to the recorder, the timeline or the mixer. Commands and state queries go
 * from the panels to the recorder; its reports come back as a timeline refresh and as files added
 * to the caller's list. The lambdas capture this, so the binder must outlive every call through
 * them.
 */
#include "project/RecorderBinder.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "project/DockingRoot.h"
#include "project/ProjectManager.h"
#include "tracks/AudioRecorder.h"

RecorderBinder::RecorderBinder (juce::Component& window, DockingRoot& root, ProjectManager& manager,
                                AudioRecorder& recorderToUse, juce::Array<juce::File>& takes)
    : mainWindow (window)
    , dockingRoot (root)
    , projectManager (manager)
    , recorder (recorderToUse)
    , takesSinceSave (takes)
{
}

void RecorderBinder::fillSlots()
{
    auto& transportBar = dockingRoot.getTransportBar();
    transportBar.onStop = [this] { recorder.stopRecording (false); };
    transportBar.isMidiRecordReplace = [this] { return recorder.isMidiRecordReplace(); };
    transportBar.onMidiRecordReplace = [this] (bool replace) { recorder.setMidiRecordReplace (replace); };
    transportBar.isKeyboardFollowingSelection = [this] { return recorder.isKeyboardFollowingSelection(); };
    transportBar.onToggleKeyboardFollowsSelection = [this]
    { recorder.setKeyboardFollowsSelection (!recorder.isKeyboardFollowingSelection()); };
    transportBar.onMonitorAllInputs = [this] (bool on) { recorder.setMonitorAllInputs (on); };
    recorder.onRecordingProcessed = [this] { dockingRoot.getTimeline().refreshAsync(); };
    // Appends without clearing: two files from one recording and one from the next leave three in
    // the caller's array.
    recorder.onAudioTakesKept = [this] (const juce::Array<juce::File>& files) { takesSinceSave.addArray (files); };

    auto& mixer = dockingRoot.getMixerPanel();
    mixer.onArmChanged = [this] (engine::AudioTrack& track, bool armed) { recorder.setTrackArmed (track, armed); };
    mixer.isTrackArmed = [this] (engine::AudioTrack& track)
    { return recorder.getArmedTrackIds().contains (track.itemID.toString()); };
    mixer.onTracksReordered = [this]
    {
        dockingRoot.getTimeline().refreshAsync();

        // The strips are remade once the change has settled, never inside the strip's own mouse handler.
        juce::MessageManager::callAsync (
            [this, safeWindow = juce::Component::SafePointer<juce::Component> (&mainWindow)]
            {
                // The window is tested first, since this may be gone with it. The edit is asked
                // for now, not captured, so a project closed or switched meanwhile leaves no stale
                // pointer.
                if (safeWindow != nullptr && projectManager.getEdit() != nullptr)
                    dockingRoot.getMixerPanel().setEdit (projectManager.getEdit());
            });
    };
}

void RecorderBinder::recordCommand()
{
    const auto* edit = projectManager.getEdit();

    // Without an edit this falls through to startRecording. The true here differs from the Stop
    // slot's false.
    if (edit != nullptr && edit->getTransport().isRecording())
        recorder.stopRecording (true);
    else
        recorder.startRecording();
}
