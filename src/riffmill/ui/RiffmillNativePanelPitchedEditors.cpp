#include "app/WindowFunctions.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternsByName.h"
#include "riffmill/patterns/LibraryFiles.h"
#include "riffmill/patterns/PitchedPatternMidi.h"
#include "riffmill/ui/PitchedPatternEditorWindows.h"
#include "riffmill/ui/RiffmillNativePanel.h"

namespace
{
constexpr int bassLane = 1, guitarLane = 3;

using List = juce::Array<int>;

/** Gives the pattern of that exact name these values, or appends it. */
template <typename Pattern>
void storePattern (juce::Array<Pattern>& patterns, List Pattern::*values, const juce::String& name, const List& steps,
                   const List& stored)
{
    for (auto& pattern : patterns)
        if (pattern.name == name)
        {
            pattern.steps = steps;
            pattern.*values = stored;
            return;
        }

    Pattern added;
    added.name = name;
    added.steps = steps;
    added.*values = stored;
    patterns.add (added);
}

template <typename Pattern>
juce::StringArray patternNames (const juce::Array<Pattern>& patterns)
{
    juce::StringArray names;

    for (const auto& pattern : patterns)
        names.add (pattern.name);

    return names;
}

template <typename Pattern>
void removePatterns (juce::Array<Pattern>& patterns, const juce::String& name)
{
    patterns.removeIf ([&name] (const Pattern& pattern) { return pattern.name == name; });
}

/** Makes the window of a pitched editor on first use, owned by the panel's own window. */
template <typename Window>
Window& windowFor (std::unique_ptr<Window>& slot, juce::Component& owner, bool& made)
{
    made = slot == nullptr;

    if (made)
    {
        slot = std::make_unique<Window>();

        if (auto* top = owner.getTopLevelComponent(); top != nullptr && top->isOnDesktop())
            zell::setOwnerWindow (*slot, *top);
    }

    return *slot;
}
} // namespace

GuitarPatternEditorWindow* RiffmillNativePanel::getGuitarEditorWindow() const noexcept
{
    return editorWindows.guitar.get();
}

BassPatternEditorWindow* RiffmillNativePanel::getBassEditorWindow() const noexcept
{
    return editorWindows.bass.get();
}

void RiffmillNativePanel::openGuitarPatternEditor()
{
    bool made = false;
    auto& window = windowFor (editorWindows.guitar, *this, made);

    if (made)
    {
        wireGuitarEditor (window.getPanel());
        window.onClose = [this] { closeGuitarEditorDeferred(); };
    }

    window.getPanel().startBlank();
    window.getPanel().setMeter (state.song.beatsPerBar, state.song.compound);
    window.setVisible (true);
    window.toFront (true);
}

void RiffmillNativePanel::openBassPatternEditor()
{
    bool made = false;
    auto& window = windowFor (editorWindows.bass, *this, made);

    if (made)
    {
        wireBassEditor (window.getPanel());
        window.onClose = [this] { closeBassEditorDeferred(); };
    }

    window.getPanel().startBlank();
    window.getPanel().setMeter (state.song.beatsPerBar, state.song.compound);
    window.setVisible (true);
    window.toFront (true);
}

void RiffmillNativePanel::closeGuitarEditorDeferred()
{
    zell::callSlot (onStopAllPlayback);

    // The close button's callback is still running in the window: it goes on a later turn.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)]
        {
            if (safe != nullptr)
                auto closing = std::move (safe->editorWindows.guitar);
        });
}

void RiffmillNativePanel::closeBassEditorDeferred()
{
    zell::callSlot (onStopAllPlayback);

    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)]
        {
            if (safe != nullptr)
                auto closing = std::move (safe->editorWindows.bass);
        });
}

void RiffmillNativePanel::tellPitchedEditorsMeter()
{
    if (auto* window = getGuitarEditorWindow())
        window->getPanel().setMeter (state.song.beatsPerBar, state.song.compound);

    if (auto* window = getBassEditorWindow())
        window->getPanel().setMeter (state.song.beatsPerBar, state.song.compound);
}

void RiffmillNativePanel::afterPitchedLibraryChange (int lane, const juce::Result& written,
                                                     PitchedPatternEditorPanel* editor, const juce::String& name,
                                                     const juce::String& doneText)
{
    refreshLanePatterns (lane);
    selectLanePattern (lane);

    if (previewState.playing || zell::askSlot (isSongModePlaying, false))
        scheduleRePreview();

    if (editor != nullptr)
    {
        editor->refreshStartFrom();
        editor->setStatus (written.wasOk() ? doneText + " \"" + name + "\"." : riffmill::couldNotSaveText (name, written));
    }
}

void RiffmillNativePanel::wireGuitarEditor (GuitarPatternEditorPanel& editor)
{
    const auto openEditor = [this]() -> PitchedPatternEditorPanel*
    {
        auto* window = getGuitarEditorWindow();
        return window != nullptr ? &window->getPanel() : nullptr;
    };

    editor.onListNames = [this] { return patternNames (libraryState.user.guitars); };
    editor.onLoad = [] (const juce::String& name, List& steps, List& voices)
    { return riffmill::guitarPatternByName (name, steps, voices); };
    editor.onSave = [this, openEditor] (const juce::String& name, const List& steps, const List& voices)
    {
        storePattern (libraryState.user.guitars, &riffmill::UserGuitarPattern::voices, name, steps, voices);
        const auto written = saveUserGuitarPatterns();
        lanePatternRef (guitarLane) = name;
        afterPitchedLibraryChange (guitarLane, written, openEditor(), name, "Saved");
    };
    editor.onDelete = [this, openEditor] (const juce::String& name)
    {
        removePatterns (libraryState.user.guitars, name);

        if (lanePatternRef (guitarLane) == name)
            lanePatternRef (guitarLane) = {};

        const auto written = saveUserGuitarPatterns();
        afterPitchedLibraryChange (guitarLane, written, openEditor(), name, "Deleted");
        refreshAutoLaneLabels();
    };
    editor.onPreview = [this] (const List& steps, const List& voices)
    {
        stopPreview (riffmill::guitarPatternToMidi (steps, voices, state.song.bpm, state.song.beatsPerBar,
                                                    state.song.compound));
    };
    editor.onStop = [this]
    {
        zell::callSlot (onStopAllPlayback);
        zell::callSlot (onSetBandLooping, false);
    };
    editor.onClose = [this] { closeGuitarEditorDeferred(); };
}

void RiffmillNativePanel::wireBassEditor (BassPatternEditorPanel& editor)
{
    const auto openEditor = [this]() -> PitchedPatternEditorPanel*
    {
        auto* window = getBassEditorWindow();
        return window != nullptr ? &window->getPanel() : nullptr;
    };

    editor.onListNames = [this] { return patternNames (libraryState.user.basses); };
    editor.onLoad = [] (const juce::String& name, List& steps, List& degs)
    { return riffmill::bassPatternByName (name, steps, degs); };
    editor.onSave = [this, openEditor] (const juce::String& name, const List& steps, const List& degs)
    {
        storePattern (libraryState.user.basses, &riffmill::UserBassPattern::degs, name, steps, degs);
        const auto written = saveUserBassPatterns();
        lanePatternRef (bassLane) = name;
        afterPitchedLibraryChange (bassLane, written, openEditor(), name, "Saved");
    };
    editor.onDelete = [this, openEditor] (const juce::String& name)
    {
        removePatterns (libraryState.user.basses, name);

        if (lanePatternRef (bassLane) == name)
            lanePatternRef (bassLane) = {};

        const auto written = saveUserBassPatterns();
        afterPitchedLibraryChange (bassLane, written, openEditor(), name, "Deleted");
        refreshAutoLaneLabels();
    };
    editor.onPreview = [this] (const List& steps, const List& degs)
    { stopPreview (riffmill::bassPatternToMidi (steps, degs, state.song.bpm, state.song.beatsPerBar)); };
    editor.onStop = [this]
    {
        zell::callSlot (onStopAllPlayback);
        zell::callSlot (onSetBandLooping, false);
    };
    editor.onClose = [this] { closeBassEditorDeferred(); };
}
