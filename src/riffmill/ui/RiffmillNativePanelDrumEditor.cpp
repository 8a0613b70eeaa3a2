/*
 * Connects the panel to a drum pattern editor window that is built on opening if there is none and
 * destroyed after closing. The editor talks back through the callbacks that wireDrumEditor sets.
 * Saving and deleting change the user's drum list in libraryState, then pass through
 * afterDrumLibraryChange, which writes the list, refreshes the lane and reports in the editor. For
 * preview and live update the step lists are turned into MIDI at the song's tempo and meter. The
 * window may be absent when code here runs, so users of getDrumEditorWindow check for null.
 */
#include "app/NotAvailable.h"
#include "app/WindowFunctions.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternsByName.h"
#include "riffmill/patterns/DrumPatternMidi.h"
#include "riffmill/patterns/LibraryFiles.h"
#include "riffmill/ui/DrumPatternEditorWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"

namespace
{
// Saving, deleting and refreshing must use the same index, since it picks the lane whose pattern
// name is changed.
constexpr int drumLane = 5;

using Steps = std::vector<int>;

using riffmill::stepListOf;
using riffmill::stepsOf;
} // namespace

DrumPatternEditorWindow* RiffmillNativePanel::getDrumEditorWindow() const noexcept
{
    return editorWindows.drum.get();
}

void RiffmillNativePanel::openDrumPatternEditor()
{
    // A window that still exists is reused, so the owner and the callbacks are set once for each
    // window built.
    if (editorWindows.drum == nullptr)
    {
        editorWindows.drum = std::make_unique<DrumPatternEditorWindow>();

        // The owner can be set only when the panel already sits inside a window on the desktop.
        if (auto* top = getTopLevelComponent(); top != nullptr && top->isOnDesktop())
            zell::setOwnerWindow (*editorWindows.drum, *top);

        wireDrumEditor (editorWindows.drum->getPanel());
        editorWindows.drum->onClose = [this] { closeDrumEditorDeferred(); };
    }

    auto& editor = editorWindows.drum->getPanel();
    // This runs on every open, even when the window is already showing, so the editor gets the
    // song's present meter each time.
    editor.startBlank();
    editor.setMeter (state.song.beatsPerBar, state.song.compound);
    // Recording takes its hits from the pads' capture; without it Record would loop and catch nothing.
    zell::offerButton (editor.getRecordButton(), onDrumPadCapture && takeRecordedHits);
    editorWindows.drum->setVisible (true);
    editorWindows.drum->toFront (true);
}

void RiffmillNativePanel::openLaneEditor (const juce::String& editItemId)
{
    // An id outside these five does nothing. canOpenLaneEditor repeats the list, so a new editor
    // has to be added to both.
    if (editItemId == "__editdrums__")
        openDrumPatternEditor();
    else if (editItemId == "__editguitar__")
        openGuitarPatternEditor();
    else if (editItemId == "__editbass__")
        openBassPatternEditor();
    else if (editItemId == "__editpiano__")
        openPianoPatternEditor();
    else if (editItemId == "__editmelody__")
        openMelodyPatternEditor();
}

bool RiffmillNativePanel::canOpenLaneEditor (const juce::String& editItemId) const
{
    return editItemId == "__editdrums__" || editItemId == "__editguitar__" || editItemId == "__editbass__"
           || editItemId == "__editpiano__" || editItemId == "__editmelody__";
}

void RiffmillNativePanel::closeDrumEditorDeferred()
{
    // Capture and playback are told to stop at once; only the destruction of the window waits.
    zell::callSlot (onDrumPadCapture, false);
    zell::callSlot (onStopAllPlayback);

    // The close button's callback is still running in the window: it goes on a later turn.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)]
        {
            // The panel may be deleted before the queued call runs.
            if (safe == nullptr)
                return;

            // Taking the pointer out first leaves the member null while the window is being
            // destroyed. If two closes were queued, the second finds null and does nothing.
            auto closing = std::move (safe->editorWindows.drum);
            closing.reset();
        });
}

void RiffmillNativePanel::tellEditorsMeter()
{
    if (auto* window = getDrumEditorWindow())
        window->getPanel().setMeter (state.song.beatsPerBar, state.song.compound);

    tellPitchedEditorsMeter();

    // The editors not built yet take it through the hook.
    zell::callSlot (onPatternEditorMeter, state.song.beatsPerBar, state.song.compound);
}

// Adds the song's tempo and beats per bar, so preview and live update build their MIDI from the
// same song settings.
juce::MemoryBlock RiffmillNativePanel::drumPatternToMidi (const Steps& kick, const Steps& snare, const Steps& hat,
                                                          const Steps& openHat, const Steps& ride,
                                                          const Steps& sideStick, const Steps& rideBell,
                                                          const std::map<int, Steps>& percussion)
{
    return riffmill::drumPatternToMidi (kick, snare, hat, openHat, ride, sideStick, rideBell, percussion,
                                        state.song.bpm, state.song.beatsPerBar);
}

void RiffmillNativePanel::afterDrumLibraryChange (const juce::String& name, const juce::String& doneText)
{
    // The write comes first because its result decides the text shown below. The lane is refreshed
    // even if the write fails, since the list in memory has already changed.
    const auto written = saveUserDrumPatterns();
    refreshLanePatterns (drumLane);

    if (previewState.playing || zell::askSlot (isSongModePlaying, false))
        scheduleRePreview();

    if (auto* window = getDrumEditorWindow())
    {
        auto& editor = window->getPanel();
        editor.refreshStartFrom();
        editor.getStatusLabel().setText (written.wasOk() ? doneText + " \"" + name + "\"."
                                                         : riffmill::couldNotSaveText (name, written),
                                         juce::dontSendNotification);
    }
}

void RiffmillNativePanel::saveDrumPattern (const juce::String& name, const Steps& kick, const Steps& snare,
                                           const Steps& hat, const Steps& openHat, const Steps& ride,
                                           const Steps& sideStick, const Steps& rideBell)
{
    // The save callback carries just the seven main rows, so the percussion is read from the open
    // editor. Without a window the map stays empty.
    std::map<int, Steps> percussion;

    if (auto* window = getDrumEditorWindow())
        percussion = window->getPanel().percussionSteps();

    auto& patterns = libraryState.user.drums;
    riffmill::UserDrumPattern* target = nullptr;

    // Saving under a name that exists overwrites the first entry with that name instead of adding
    // a second one.
    for (auto& pattern : patterns)
        if (pattern.name == name)
        {
            target = &pattern;
            break;
        }

    if (target == nullptr)
    {
        patterns.add ({});
        // The pointer is taken after the add, because growing the array can move its elements.
        // Another add before the last use of target could leave it dangling.
        target = &patterns.getReference (patterns.size() - 1);
        target->name = name;
    }

    target->kick = stepListOf (kick);
    target->snare = stepListOf (snare);
    target->hat = stepListOf (hat);
    target->openHat = stepListOf (openHat);
    target->ride = stepListOf (ride);
    target->sideStick = stepListOf (sideStick);
    target->rideBell = stepListOf (rideBell);
    // Cleared first, so a percussion note that the editor no longer has does not survive from the
    // previous save.
    target->perc.clear();

    for (const auto& [note, steps] : percussion)
        target->perc[note] = stepListOf (steps);

    // The lane takes the name before the refresh inside afterDrumLibraryChange runs.
    lanePatternRef (drumLane) = name;
    afterDrumLibraryChange (name, "Saved");
}

void RiffmillNativePanel::deleteDrumPattern (const juce::String& name)
{
    auto& patterns = libraryState.user.drums;

    // Walks backwards so that a removal does not shift entries still to be visited. With matches
    // at 1 and 2 of three, index 2 goes first and index 1 still points at the other match.
    for (int i = patterns.size(); --i >= 0;)
        if (patterns.getReference (i).name == name)
            patterns.remove (i);

    // A lane still naming the deleted pattern is emptied before the lists are refreshed.
    if (lanePatternRef (drumLane) == name)
    {
        lanePatternRef (drumLane) = {};
        refreshAutoLaneLabels();
    }

    afterDrumLibraryChange (name, "Deleted");
}

// The callbacks capture this directly because the editor lives in a window that the panel owns.
void RiffmillNativePanel::wireDrumEditor (DrumPatternEditorPanel& editor)
{
    editor.onSave = [this] (const juce::String& name, const Steps& kick, const Steps& snare, const Steps& hat,
                            const Steps& openHat, const Steps& ride, const Steps& sideStick, const Steps& rideBell)
    { saveDrumPattern (name, kick, snare, hat, openHat, ride, sideStick, rideBell); };
    editor.onDelete = [this] (const juce::String& name) { deleteDrumPattern (name); };
    editor.onClose = [this] { closeDrumEditorDeferred(); };
    editor.onListNames = [this]
    {
        juce::StringArray names;

        for (const auto& pattern : libraryState.user.drums)
            names.add (pattern.name);

        return names;
    };
    editor.onLoad = [] (const juce::String& name, Steps& kick, Steps& snare, Steps& hat, Steps& openHat, Steps& ride,
                        Steps& sideStick, Steps& rideBell)
    {
        // The order of these lists must match the outputs array below: lists[3], for example, is
        // filled as the open hat and copied to openHat.
        riffmill::StepList lists[7];
        const auto found =
            riffmill::drumGrooveByName (name, lists[0], lists[1], lists[2], lists[3], lists[4], lists[5], lists[6]);
        Steps* outputs[] = {&kick, &snare, &hat, &openHat, &ride, &sideStick, &rideBell};

        // The outputs are overwritten whether or not the name was found; the returned flag tells
        // the two cases apart.
        for (size_t i = 0; i < 7; ++i)
            *outputs[i] = stepsOf (lists[i]);

        return found;
    };
    editor.onPreview = [this] (const Steps& kick, const Steps& snare, const Steps& hat, const Steps& openHat,
                               const Steps& ride, const Steps& sideStick, const Steps& rideBell)
    {
        std::map<int, Steps> percussion;

        if (auto* window = getDrumEditorWindow())
            percussion = window->getPanel().percussionSteps();

        stopPreview (drumPatternToMidi (kick, snare, hat, openHat, ride, sideStick, rideBell, percussion));
    };
    editor.onStop = [this]
    {
        zell::callSlot (onStopAllPlayback);
        zell::callSlot (onSetBandLooping, false);
    };
    editor.onTempo = [this] { return (double)state.song.bpm; };
    editor.onLoadPercussion = [] (const juce::String& name, std::map<int, Steps>& out)
    {
        std::map<int, riffmill::StepList> found;
        const auto known = riffmill::drumGroovePercussion (name, found);
        // Notes from an earlier load are dropped even when the name is unknown.
        out.clear();

        for (const auto& [note, steps] : found)
            out[note] = stepsOf (steps);

        return known;
    };
    editor.onRecord = [this] (bool on) { zell::callSlot (onDrumPadCapture, on); };
    editor.onTakeRecordedHits = [this] { return zell::askSlot (takeRecordedHits, std::vector<RMRecordedHit>()); };
    editor.onLiveUpdate = [this]
    {
        auto* window = getDrumEditorWindow();

        // Without a slot to take the MIDI there is no point in reading the grid and building it.
        if (window == nullptr || !onQueueBandMidi)
            return;

        auto& drums = window->getPanel();
        Steps kick, snare, hat, openHat, ride, sideStick, rideBell;
        // This callback has no arguments, so the current steps are read from the grid itself.
        drums.readMainGrid (kick, snare, hat, openHat, ride, sideStick, rideBell);
        onQueueBandMidi (
            drumPatternToMidi (kick, snare, hat, openHat, ride, sideStick, rideBell, drums.percussionSteps()));
    };
}
