#pragma once

#include "engine/EditItemID.h"
#include "engine/plugins/MidiMessageArray.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <vector>

namespace engine
{
class AudioTrack;
class Edit;
class Engine;
class InputDeviceInstance;
class LevelMeasurer;
class MidiClip;
} // namespace engine

/** The program's single recording controller, made once for the engine by the main window and bound by it to the
    open edit. It keeps which tracks are armed and which input each records from, configures the engine's input
    devices, routes them to the armed tracks, lets the live MIDI keyboard follow the selected track and re-applies all
    of it when devices come and go. It starts and stops recordings, and 1500 ms after each stop tidies what that
    recording made: doubled MIDI notes, the tempo of new audio, take tracks for audio recorded over older clips, and
    a word when the new audio came in too quiet.

    Routing is device state, not song state: nothing here goes through the undo manager. Arm state, input choices
    and the selected, keyboard and monitored tracks are kept as item IDs across edits; IDs of tracks that no longer
    exist are never matched (item IDs are unique across open edits).

    Threads: message thread only; the quiet-take check reads its files on a short-lived thread of its own. */
class AudioRecorder : private juce::Timer, private juce::ChangeListener
{
public:
    explicit AudioRecorder (engine::Engine&);
    ~AudioRecorder() override;

    engine::Engine& engine;

    /** The edit the recorder works on, or none; the owner calls applyInputSettings after binding one. */
    void setEdit (engine::Edit*);
    engine::Edit* getEdit() const noexcept { return edit; }

    //==================================================================================================================
    /** An input as menus offer it. */
    struct InputPair
    {
        juce::String identifier, name;
    };

    /** A MIDI input with the user's on/off switch. */
    struct MidiInputState
    {
        juce::String identifier, name;
        bool enabled = true;
    };

    bool isTrackArmed (const engine::AudioTrack&) const;
    void setTrackArmed (engine::AudioTrack&, bool armed);
    const juce::StringArray& getArmedTrackIds() const noexcept { return armedTrackIds; }

    /** The chosen input's identifier; empty means automatic (audio) or every enabled input (MIDI). */
    juce::String getMidiInputFor (const engine::AudioTrack&) const;
    juce::String getAudioInputFor (const engine::AudioTrack&) const;
    void setMidiInputFor (engine::AudioTrack&, const juce::String& identifier);
    void setAudioInputFor (engine::AudioTrack&, const juce::String& identifier);

    std::vector<InputPair> getEnabledMidiInputs() const;
    std::vector<InputPair> getEnabledAudioInputs() const;
    std::vector<MidiInputState> getMidiInputStates() const;

    /** The meter of the first physical audio input feeding the track, or null. */
    engine::LevelMeasurer* inputLevelMeasurerFor (const engine::AudioTrack&) const;

    //==================================================================================================================
    /** Switches a MIDI input on or off for good (saved at once) and re-applies the inputs unless recording. */
    void setMidiInputEnabled (const juce::String& identifier, bool enabled);
    const juce::StringArray& getMidiInputsDisabled() const noexcept { return midiInputsDisabled; }

    /** The gain in dB every audio input records with; saved at once. */
    void setRecordingBoost (float dB);
    float getRecordingBoost() const noexcept { return inputBoostDb; }

    /** Whether a MIDI recording replaces what lies under it (else it is merged in); saved at once. */
    void setMidiRecordReplace (bool replace);
    bool isMidiRecordReplace() const noexcept { return midiRecordReplace; }

    /** Whether the live MIDI keyboard plays the selected track while no instrument track is armed; saved at once. */
    void setKeyboardFollowsSelection (bool);
    bool isKeyboardFollowingSelection() const noexcept { return keyboardFollowsSelection; }

    /** The timeline's selected track changed: the keyboard follows it, silencing the notes held on the old one. */
    void setSelectedTrack (engine::AudioTrack*);

    /** The one track whose input is heard without arming, or none. */
    void setMonitoredTrack (engine::AudioTrack&, bool on);
    bool isTrackMonitored (const engine::AudioTrack&) const;
    void setMonitorAllInputs (bool);
    bool isMonitoringAllInputs() const noexcept { return monitorAllInputs; }

    /** Switches the monitoring of every MIDI input off (while the chord listener listens) or back on. */
    void setMidiMonitoringMuted (bool);
    bool isMidiMonitoringMuted() const noexcept { return midiMonitoringMuted; }

    /** Offers audio inputs as stereo pairs instead of mono channels; forgets the audio input choices. */
    void setStereoInputPairs (bool);
    bool isStereoInputPairs() const noexcept { return stereoInputPairs; }

    //==================================================================================================================
    /** Configures the engine's input devices from the recorder's settings and routes them. Nothing without an edit. */
    void applyInputSettings();

    /** Merge (overdub) or replace, on every MIDI input. */
    void applyMidiRecordMode();

    /** Routes the inputs to the armed tracks, the monitored track and the keyboard track. Nothing without an edit. */
    void routeInputsToArmedTracks();

    /** Every audio input's name and object identity: a device the engine made anew changes it. */
    juce::String deviceSignature() const;

    //==================================================================================================================
    /** Checks that there is something to record onto and from, then records. Each refusal shows its alert. */
    void startRecording();

    /** Ends a running recording; with keepPlaying a recording begun while playing keeps playing from where it is. */
    void stopRecording (bool keepPlaying);

    /** Ends a running recording, then tidies every stopped recording at once instead of after the delay (take
        tracks and all, without the quiet-take notice): for a project about to be saved, replaced or left. Whether a
        running recording was ended with a take kept. */
    bool stopRecordingAndTidy();

    /** Reads how loud the current recording's new audio is, off the message thread, and says so when it is quiet. */
    void checkQuietTakes();

    /** Called at the end of each finishing sequence. */
    std::function<void()> onRecordingProcessed;

    /** Called at each stop with the files of the audio takes it kept, when there are any. */
    std::function<void (const juce::Array<juce::File>&)> onAudioTakesKept;

    /** Shows a refusal or a failed start; the default is an asynchronous warning alert window. */
    std::function<void (const juce::String& title, const juce::String& message)> showWarning;

    /** Shows the quiet-take notice; the default is the "Quiet recording" alert window with its two buttons. */
    std::function<void (const juce::String& message)> showQuietNotice;

    /** How long after a stop the finishing sequence runs: long enough for the engine's clips to be in place. */
    static constexpr int finishDelayMs = 1500;

    /** What one recording knows, taken at its start and its stop; its finishing sequence works on this alone, so a
        recording started before an earlier one has finished never mixes their clips. */
    struct Snapshot
    {
        int number = 0; // counts the recordings started
        engine::Edit* edit = nullptr;
        engine::EditItemID editID;
        juce::StringArray armedTrackIds, clipsBeforeRecording;
        double recordStartPosition = 0.0;

        /** The clips on the armed tracks the stop found that were not there at the start: this recording's. */
        juce::StringArray recordedClips;
    };

    /** The recording now running or last started. */
    const Snapshot& getCurrentRecording() const noexcept { return recording; }
    bool wasCountInOnAtStart() const noexcept { return countInAtStart; }

private:
    engine::Edit* edit = nullptr;
    juce::StringArray armedTrackIds;
    juce::StringPairArray audioInputChoice{true}, midiInputChoice{true};
    juce::StringArray midiInputsDisabled;
    float inputBoostDb = 0.0f;
    bool midiRecordReplace = false, keyboardFollowsSelection = true;
    juce::String selectedTrackId, keyboardTrackId, monitoredTrackId;
    bool keyboardRouted = false, monitorAllInputs = false, midiMonitoringMuted = false, stereoInputPairs = false;
    juce::String lastDeviceSignature;
    int seenMidiListChanges = 0;
    bool destroying = false;
    std::optional<engine::MPESourceID> keyboardSourceID;

    Snapshot recording;
    bool wasPlayingAtStart = false, countInAtStart = false;
    std::vector<Snapshot> untidied; // stopped recordings whose finishing sequence is still to come, oldest first

    /** While recording, looks four times a second for a file the engine could no longer write, and ends the
        recording then, so the take keeps what reached the disk and the transport does not go on as if recording. */
    struct WriteFailureWatch : public juce::Timer
    {
        explicit WriteFailureWatch (AudioRecorder& r)
            : recorder (r)
        {
        }
        void timerCallback() override;
        AudioRecorder& recorder;
    };
    WriteFailureWatch writeFailureWatch{*this};

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void routeAndRestart();
    engine::AudioTrack* findAudioTrack (const juce::String& itemID) const;
    void silenceKeyboardTrack();
    void finishRecording (const Snapshot&, bool checkQuiet);
    void tidyStoppedRecording (int number, bool checkQuiet);
    void checkQuietTakes (const Snapshot&);
    void showRefusal (const juce::String& title, const juce::String& message);

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioRecorder)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};

namespace zell
{
/** Whether the track records MIDI: a plugin of it is an instrument or takes MIDI. */
bool trackHasInstrument (const engine::AudioTrack&);

/** Why a recording cannot start, as an alert's title and message; none when it can. In order: no audio track, no
    audio or MIDI input instance, nothing armed. */
struct RecordingRefusal
{
    juce::String title, message;
};
std::optional<RecordingRefusal> recordingRefusal (engine::Edit&, const juce::StringArray& armedTrackIds);

/** Of notes of one pitch starting within 8 ms (at the first clip's tempo, taken as at least 20 BPM) of a kept one,
    across the clips, removes all but the first, then removes clips left without notes. Returns the notes removed. */
int removeDoubledNotes (engine::Edit&, const juce::Array<engine::MidiClip*>& clips);

/** The peak of the first two channels over the files in dB (-120 for silence, never lower); none when no file
    could be read. */
std::optional<float> peakLevelDbOfFiles (const juce::Array<juce::File>&);

/** The quiet-take notice for a level, empty when the take is loud enough (-12 dB or more). */
juce::String quietTakeMessage (float levelDb);
} // namespace zell
