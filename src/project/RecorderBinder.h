#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AudioRecorder;
class DockingRoot;
class ProjectManager;

/** Wires the recorder to the main window's panels: the transport bar's record, stop, MIDI replace, keyboard-follows
    and monitor commands, the mixer's arm buttons and reordered strips, and the recorder's own reports of a
    processed recording and of the audio takes it kept. Message thread only. */
class RecorderBinder
{
public:
    /** mainWindow guards what is posted for later; takesSinceSave collects the audio files of the kept takes. */
    RecorderBinder (juce::Component& mainWindow, DockingRoot&, ProjectManager&, AudioRecorder&,
                    juce::Array<juce::File>& takesSinceSave);

    /** Fills the transport bar's onStop, isMidiRecordReplace, onMidiRecordReplace,
        isKeyboardFollowingSelection, onToggleKeyboardFollowsSelection and onMonitorAllInputs, the mixer's
        onArmChanged, isTrackArmed and onTracksReordered, and the recorder's onRecordingProcessed and
        onAudioTakesKept. */
    void fillSlots();

    /** Record: starts a recording, or while one runs ends it (a drop-in on the fly keeps playing). */
    void recordCommand();

private:
    juce::Component& mainWindow;
    DockingRoot& dockingRoot;
    ProjectManager& projectManager;
    AudioRecorder& recorder;
    juce::Array<juce::File>& takesSinceSave;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecorderBinder)
};
