#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class AudioRecorder;

namespace engine
{
class Engine;
}

namespace zell::settingspanel
{
/** The MIDI section's height for this many inputs in a panel this high: 90 for none or one, growing by 26 a row
    and stopping at 194. */
int midiSectionHeight (int numInputs, int panelHeight);

/** Switches a MIDI input on or off through the recorder, which stores it and applies it to an open project that
    is not recording; with no project the engine's input follows at once. */
void setMidiInputSwitch (engine::Engine&, AudioRecorder&, const juce::String& identifier, bool on);
} // namespace zell::settingspanel

/** The content of the "Audio & Input Settings" window: the no-sound button, the default-output switch, the
    recording boost, the device selector and one switch per MIDI input. Every control acts at once. Message thread
    only. */
class AudioDeviceSettingsPanel : public juce::Component, private juce::ChangeListener
{
public:
    AudioDeviceSettingsPanel (engine::Engine&, AudioRecorder&);
    ~AudioDeviceSettingsPanel() override;

    /** Opens the no-sound check; the button is disabled while it is empty. */
    std::function<void()> onWhyNoSound;

    /** The boost slider's value to the recorder, the settings and every audio input. */
    void setRecordingBoost();

    /** One switch per MIDI input of the engine, or a greyed "No MIDI inputs detected". */
    void rebuildMidiList();

    juce::AudioDeviceSelectorComponent& getDeviceSelector() noexcept { return *deviceSelector; }
    juce::Slider& getBoostSlider() noexcept { return boostSlider; }
    juce::ToggleButton& getFollowSwitch() noexcept { return followSwitch; }
    juce::TextButton& getWhyButton() noexcept { return whyButton; }
    const juce::OwnedArray<juce::ToggleButton>& getMidiSwitches() const noexcept { return midiSwitches; }
    juce::Rectangle<int> getMidiSectionBounds() const noexcept { return midiSection; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

private:
    juce::TextButton whyButton{"Why is there no sound?"};
    engine::Engine& engine;
    AudioRecorder& recorder;
    juce::Viewport deviceViewport;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;
    juce::ToggleButton followSwitch;
    juce::Label boostLabel, midiHeading, midiHint;
    juce::Slider boostSlider;
    juce::Viewport midiViewport;
    juce::Component midiContent;
    juce::OwnedArray<juce::ToggleButton> midiSwitches;
    juce::Rectangle<int> midiSection;

    /** A device chosen here is kept in the engine's settings for the next start. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};
