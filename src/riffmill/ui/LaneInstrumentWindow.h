#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace engine
{
class Engine;
} // namespace engine

/** A band lane's VST3 instrument on its own, so the user can pick its sound: a private instance of it, played by a
    juce::AudioProcessorPlayer of its own that is a callback of the engine's device manager (the device sums it
    with the project and the band), shown in its editor (or a generic one) above a hint and an on-screen keyboard.
    MIDI reaches it through the player's collector: from the keyboard here, from the computer keys while the
    keyboard has the focus, and from whatever the owner forwards there (a MIDI keyboard).

    The window shows itself when made and never closes itself: its close button calls onClose. The owner keeps
    the instrument's sound from instrument, laneIndex and description before deleting it. Message thread; the
    player runs on the audio thread. */
class LaneInstrumentWindow : public juce::DocumentWindow
{
public:
    /** Makes the instance through the engine's format manager at the device's rate and block size (44100 Hz and
        512 without a device), gives it the saved program, then the saved state (juce::MemoryBlock's base-64
        form), starts the player and shows the window. An instance that cannot be made still opens the window,
        with the error and the keyboard disabled. */
    LaneInstrumentWindow (engine::Engine&, const juce::PluginDescription&, int laneIndex, const juce::String& laneName,
                          const juce::String& savedState, int savedProgram);

    /** Every note off on all 16 channels, the player leaves the device, then the editor and the instance go. */
    ~LaneInstrumentWindow() override;

    void closeButtonPressed() override;

    /** The close button; filled by the owner. */
    std::function<void()> onClose;

    engine::Engine& engine;
    const juce::PluginDescription description;
    const int laneIndex;
    /** The private instance; null when it did not open. */
    std::unique_ptr<juce::AudioPluginInstance> instrument;
    juce::AudioProcessorPlayer player;
    juce::MidiKeyboardState keyboardState;

    /** The editor (or the generic one) above the hint and the keyboard; it takes the editor's size by the size rule
        whenever the editor resizes itself, and the window follows. */
    class Content : public juce::Component, private juce::ComponentListener
    {
    public:
        Content (LaneInstrumentWindow&, const juce::String& error);
        ~Content() override;

        void resized() override;

        juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
        juce::Label& getHint() noexcept { return hint; }
        juce::MidiKeyboardComponent& getKeyboard() noexcept { return keyboard; }

    private:
        LaneInstrumentWindow& window;
        juce::Label hint;
        juce::MidiKeyboardComponent keyboard;
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void takeEditorSize();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    Content& getContent() noexcept { return *content; }

private:
    std::unique_ptr<Content> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaneInstrumentWindow)
};
