/*
 * Opens and closes the fill pattern editor window and links its panel to the user's fill library
 * and to playback. The window is built and wired on the first opening and deleted on a later turn
 * of the message loop when closed. The editor deals in plain step vectors, which are converted to
 * and from the library's step lists here. A deletion changes the list in memory, writes it out and
 * then reports the result in the editor if it is still open.
 */
#include "app/WindowFunctions.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternsByName.h"
#include "riffmill/patterns/FillBarReader.h"
#include "riffmill/patterns/LibraryFiles.h"
#include "riffmill/patterns/PatternLibraries.h"
#include "riffmill/ui/FillPatternEditorWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"

namespace
{
using Steps = std::vector<int>;
using riffmill::stepListOf;
} // namespace

FillPatternEditorWindow* RiffmillNativePanel::getFillEditorWindow() const noexcept
{
    return editorWindows.fill.get();
}

void RiffmillNativePanel::openFillPatternEditor()
{
    if (editorWindows.fill == nullptr)
    {
        editorWindows.fill = std::make_unique<FillPatternEditorWindow>();

        // An owner is set only when the panel sits inside a real desktop window.
        if (auto* top = getTopLevelComponent(); top != nullptr && top->isOnDesktop())
            zell::setOwnerWindow (*editorWindows.fill, *top);

        wireFillEditor (editorWindows.fill->getPanel());
        editorWindows.fill->onClose = [this] { closeFillEditorDeferred(); };
    }

    // Runs on each call, so asking for the editor while it is already open starts it blank again.
    editorWindows.fill->getPanel().startBlank();
    editorWindows.fill->setVisible (true);
    editorWindows.fill->toFront (true);
}

void RiffmillNativePanel::closeFillEditorDeferred()
{
    // Playback stops at once, while the window itself waits for the later turn.
    zell::callSlot (onStopAllPlayback);

    // The close button's callback is still running in the window: it goes on a later turn.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)]
        {
            // The panel may have been deleted before this turn came, and the SafePointer is then
            // null.
            if (safe == nullptr)
                return;

            // Moving the pointer out first leaves the member null while the window is being
            // destroyed, so getFillEditorWindow cannot return a half-destroyed window. If two
            // closes were queued, the second finds nothing to delete.
            auto closing = std::move (safe->editorWindows.fill);
            closing.reset();
        });
}

void RiffmillNativePanel::previewFillPattern (const Steps& snare, const Steps& tomHi, const Steps& tomMid,
                                              const Steps& tomLo, const Steps& crash)
{
    stopPreview (riffmill::fillPatternToMidi (
        {stepListOf (snare), stepListOf (tomHi), stepListOf (tomMid), stepListOf (tomLo), stepListOf (crash)},
        (double)state.song.bpm));
}

void RiffmillNativePanel::afterFillLibraryChange (const juce::String& name, const juce::Result& written,
                                                  const juce::String& doneText)
{
    // A preview or song mode may be using the fill that has just changed, so the music is prepared
    // again.
    if (previewState.playing || zell::askSlot (isSongModePlaying, false))
        scheduleRePreview();

    if (auto* window = getFillEditorWindow())
    {
        auto& editor = window->getPanel();
        editor.refreshStartFrom();
        editor.getStatusLabel().setText (written.wasOk() ? doneText + " \"" + name + "\"."
                                                         : riffmill::couldNotSaveText (name, written),
                                         juce::dontSendNotification);
    }
}

juce::Result RiffmillNativePanel::deleteUserFillPattern (const juce::String& name)
{
    auto& fills = libraryState.user.fills;

    // Walks backwards so that a removal does not shift entries still to be visited. All entries
    // with the name go: from A, B, B, deleting B removes index 2, then index 1, and keeps A.
    for (int i = fills.size(); --i >= 0;)
        if (fills.getReference (i).name == name)
            fills.remove (i);

    // The list in memory has already changed here, whether or not the write succeeds. The result
    // is therefore both shown in the editor and returned.
    const auto written = saveUserFillPatterns();
    afterFillLibraryChange (name, written, "Deleted");
    return written;
}

void RiffmillNativePanel::wireFillEditor (FillPatternEditorPanel& editor)
{
    editor.onSave = [this] (const juce::String& name, const Steps& snare, const Steps& tomHi, const Steps& tomMid,
                            const Steps& tomLo, const Steps& crash, const Steps& sideStick, const Steps& crashBell)
    {
        storeUserFillPattern (name, stepListOf (snare), stepListOf (tomHi), stepListOf (tomMid), stepListOf (tomLo),
                              stepListOf (crash), stepListOf (sideStick), stepListOf (crashBell));
    };
    editor.onDelete = [this] (const juce::String& name) { deleteUserFillPattern (name); };
    editor.onClose = [this] { closeFillEditorDeferred(); };
    editor.onListNames = [this]
    {
        juce::StringArray names;

        for (const auto& fill : libraryState.user.fills)
            names.add (fill.name);

        return names;
    };
    editor.onLoad = [] (const juce::String& name, Steps& snare, Steps& tomHi, Steps& tomMid, Steps& tomLo,
                        Steps& crash, Steps& sideStick, Steps& crashBell)
    {
        // The seven lists and the outputs array below follow the same order: snare, three toms,
        // crash, side stick, crash bell. They share one type, so the compiler would not notice a
        // swap.
        riffmill::StepList lists[7];
        const auto found =
            riffmill::fillPatternByName (name, lists[0], lists[1], lists[2], lists[3], lists[4], lists[5], lists[6]);
        Steps* outputs[] = {&snare, &tomHi, &tomMid, &tomLo, &crash, &sideStick, &crashBell};

        // The outputs are overwritten even when the name was not found, so the caller has to go by
        // the returned flag.
        for (size_t i = 0; i < 7; ++i)
            *outputs[i] = riffmill::stepsOf (lists[i]);

        return found;
    };
    // The two unnamed lists are the side stick and crash bell. previewFillPattern takes five
    // voices, so these two are not heard in a preview.
    editor.onPreview = [this] (const Steps& snare, const Steps& tomHi, const Steps& tomMid, const Steps& tomLo,
                               const Steps& crash, const Steps&, const Steps&)
    { previewFillPattern (snare, tomHi, tomMid, tomLo, crash); };
    editor.onStop = [this]
    {
        // Stop also turns band looping off, whereas closing the editor only stops playback.
        zell::callSlot (onStopAllPlayback);
        zell::callSlot (onSetBandLooping, false);
    };
    editor.onTempo = [this] { return (double)state.song.bpm; };
}
