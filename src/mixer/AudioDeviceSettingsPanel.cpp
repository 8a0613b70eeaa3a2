/*
 * Lays out and runs a settings page for audio and MIDI devices, joining JUCE's device selector to
 * controls that act through the recorder and the stored settings. The constructor fills each
 * control from its stored or current value before it starts listening for device changes. The MIDI
 * rows are thrown away and rebuilt whenever the page comes into view, and each rebuild ends in a
 * layout pass, since the number of rows decides how the height is shared. A click on a MIDI row
 * goes to the recorder first and reaches the device directly only while no project is open.
 */
#include "mixer/AudioDeviceSettingsPanel.h"

#include "app/Settings.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "platform/CallSlot.h"
#include "tracks/AudioRecorder.h"

namespace
{
const juce::Colour background (0xff2b2f38), lightText (0xffeceef2), dimText (0xff97a0ab);
// Shared by the section height and the row layout, which must agree for the list to fit its
// viewport.
constexpr int rowHeight = 26;
} // namespace

namespace zell::settingspanel
{
int midiSectionHeight (int numInputs, int panelHeight)
{
    const auto rows = std::max (1, numInputs);
    // The list part stops growing at 150 px and 44 px are added for the texts, with at least 90 in
    // all but never more than the panel has. One row gives 26 + 44 = 70, raised to 90; two give
    // 96; six would need 156, so they get 150 + 44 = 194 and scroll.
    return std::max (0, std::min (panelHeight, std::max (90, std::min (rowHeight * rows, 150) + 44)));
}

void setMidiInputSwitch (engine::Engine& engine, AudioRecorder& recorder, const juce::String& identifier, bool on)
{
    // The recorder stores the list and applies it to an open project that is not recording.
    recorder.setMidiInputEnabled (identifier, on);

    // Without a project the port is let go (or taken) here, so that another program can have it now.
    if (recorder.getEdit() == nullptr)
        if (auto* device = engine.getDeviceManager().findMidiInputDevice (identifier))
            device->setEnabled (on);
}
} // namespace zell::settingspanel

AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (engine::Engine& engineToUse, AudioRecorder& recorderToUse)
    : engine (engineToUse), recorder (recorderToUse)
{
    whyButton.setTooltip ("Checks what could stop Zellbox being heard - the device, the system's output and volume, "
                          "mute and solo, instruments and plugins - and says how to fix it.");
    whyButton.onClick = [this] { zell::callSlot (onWhyNoSound); };
    addAndMakeVisible (whyButton);

    // Up to two inputs and two outputs, shown as stereo pairs. The selector's own MIDI options are
    // off because the rows below take their place.
    deviceSelector = std::make_unique<juce::AudioDeviceSelectorComponent> (
        engine.getDeviceManager().deviceManager, 0, 2, 0, 2, false, false, true, false);
    deviceSelector->setItemHeight (24);
    // The false leaves ownership with deviceSelector, so the viewport must not delete it.
    deviceViewport.setViewedComponent (deviceSelector.get(), false);
    deviceViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (deviceViewport);

    // Following the system's default output exists on Windows only; here the choice is kept for a Windows start.
    followSwitch.setButtonText ("Follow the computer's default output (Windows Audio only - no effect on Linux)");
    followSwitch.setColour (juce::ToggleButton::textColourId, lightText);
    followSwitch.setToggleState (zell::settings::getBool ("followDefaultOutput", false), juce::dontSendNotification);
    followSwitch.onClick = [this] { zell::settings::setBool ("followDefaultOutput", followSwitch.getToggleState()); };
    addAndMakeVisible (followSwitch);

    boostLabel.setText ("Recording boost", juce::dontSendNotification);
    boostLabel.setColour (juce::Label::textColourId, lightText);
    addAndMakeVisible (boostLabel);

    boostSlider.setSliderStyle (juce::Slider::LinearBar);
    boostSlider.setRange (0.0, 24.0, 1.0);
    boostSlider.setTextValueSuffix (" dB");
    boostSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 20);
    // Set after the range, so the slider holds the value to whole steps from 0 to 24, and
    // silently, so showing the boost does not store it again.
    boostSlider.setValue (recorder.getRecordingBoost(), juce::dontSendNotification);
    boostSlider.setTooltip (
        "Extra gain on what you record, for a quiet microphone - a USB mic already at full volume in the system's "
        "mixer can still record low. Raise it until the track's meter reaches about -10 to -6 dB when you sing or "
        "play loudest. It boosts the background noise too, so turn up the mic's own gain knob first if it has one. "
        "0 dB = no boost.");
    boostSlider.onValueChange = [this] { setRecordingBoost(); };
    addAndMakeVisible (boostSlider);

    midiHeading.setText ("MIDI inputs", juce::dontSendNotification);
    midiHeading.setFont (juce::Font (15.0f, juce::Font::bold));
    midiHeading.setColour (juce::Label::textColourId, lightText);
    addAndMakeVisible (midiHeading);

    midiHint.setText ("Switch a controller off to stop Zellbox opening its port (frees it for other apps). New "
                      "devices default to on.",
                      juce::dontSendNotification);
    midiHint.setFont (juce::Font (12.0f, juce::Font::plain));
    midiHint.setColour (juce::Label::textColourId, dimText);
    midiHint.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (midiHint);

    midiViewport.setViewedComponent (&midiContent, false);
    midiViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (midiViewport);

    // The destructor must undo this registration, because the device manager belongs to the engine
    // and keeps a plain pointer to the panel.
    engine.getDeviceManager().deviceManager.addChangeListener (this);
    rebuildMidiList();
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    engine.getDeviceManager().deviceManager.removeChangeListener (this);
    deviceViewport.setViewedComponent (nullptr, false);
    midiViewport.setViewedComponent (nullptr, false);
}

void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A device change is saved but does not refresh the MIDI rows; those wait for the next time
    // the panel is shown.
    engine.getDeviceManager().saveSettings();
}

void AudioDeviceSettingsPanel::setRecordingBoost()
{
    // The recorder keeps the boost, stores it and sets it on every audio input that differs.
    recorder.setRecordingBoost ((float)boostSlider.getValue());
}

void AudioDeviceSettingsPanel::rebuildMidiList()
{
    // Deletes the old rows, which also takes them out of midiContent. A row's click handler must
    // therefore not lead back here while it is still running.
    midiSwitches.clear();
    // Read only at a rebuild, so a callback assigned later enables the button the next time the
    // panel is shown.
    whyButton.setEnabled ((bool)onWhyNoSound);

    for (const auto& input : recorder.getMidiInputStates())
    {
        auto* row = midiSwitches.add (new juce::ToggleButton (input.name));
        row->setColour (juce::ToggleButton::textColourId, lightText);
        row->setToggleState (input.enabled, juce::dontSendNotification);
        // The identifier is copied because input ends with the loop pass; the row pointer stays
        // valid because the row owns this handler.
        row->onClick = [this, row, id = input.identifier]
        { zell::settingspanel::setMidiInputSwitch (engine, recorder, id, row->getToggleState()); };
        midiContent.addAndMakeVisible (row);
    }

    if (midiSwitches.isEmpty())
    {
        // The placeholder counts as a row, so the layout gives it space like a real input.
        auto* row = midiSwitches.add (new juce::ToggleButton ("No MIDI inputs detected"));
        row->setColour (juce::ToggleButton::textColourId, dimText);
        row->setEnabled (false);
        midiContent.addAndMakeVisible (row);
    }

    // Called directly because new rows have no bounds yet and the panel's own size has not
    // changed.
    resized();
}

void AudioDeviceSettingsPanel::visibilityChanged()
{
    // isShowing() also needs every parent to be visible, so nothing is rebuilt inside a hidden
    // window.
    if (isVisible() && isShowing())
        rebuildMidiList();
}

void AudioDeviceSettingsPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto inner = std::max (0, w - 16);
    auto r = getLocalBounds();

    // Heading and hint take 48 of the section: from two rows on the list scrolls by 4 px.
    midiSection = r.removeFromBottom (zell::settingspanel::midiSectionHeight (midiSwitches.size(), h));
    midiHeading.setBounds (8, midiSection.getY(), inner, 20);
    midiHint.setBounds (8, midiSection.getY() + 20, inner, 28);
    midiViewport.setBounds (4, midiSection.getY() + 48, std::max (0, w - 8), std::max (0, midiSection.getHeight() - 48));

    // Leaves room for the vertical scroll bar, as the horizontal one is off.
    const auto contentWidth = std::max (120, midiViewport.getWidth() - midiViewport.getScrollBarThickness());
    midiContent.setSize (contentWidth, std::max (rowHeight, rowHeight * midiSwitches.size()));

    for (int i = 0; i < midiSwitches.size(); ++i)
        midiSwitches.getUnchecked (i)->setBounds (4, rowHeight * i, contentWidth - 8, rowHeight);

    // Strips come off the top of what the MIDI section left, shrinking to nothing when it runs
    // out. At height 150 with two inputs, 54 px remain: the button strip takes 30, the follow
    // strip 24 and the boost strip 0.
    const auto strip = [&r] (int height) { return r.removeFromTop (std::min (height, r.getHeight())); };

    const auto whyStrip = strip (30);
    whyButton.setBounds (8, whyStrip.getY() + 3, std::min (220, inner), std::min (24, whyStrip.getHeight()));

    const auto followStrip = strip (26);
    followSwitch.setBounds (8, followStrip.getY() + 2, inner, std::min (22, followStrip.getHeight()));

    const auto boostStrip = strip (28);
    const auto labelWidth = std::min (118, inner);
    boostLabel.setBounds (8, boostStrip.getY() + 2, labelWidth, std::min (24, boostStrip.getHeight()));
    boostSlider.setBounds (8 + labelWidth, boostStrip.getY() + 2, inner - labelWidth,
                           std::min (24, boostStrip.getHeight()));
    strip (2);

    deviceViewport.setBounds (r);
    // Kept at least 560 high so that a short viewport scrolls the selector instead of squeezing
    // it.
    deviceSelector->setSize (std::max (120, w - deviceViewport.getScrollBarThickness()),
                             std::max (560, deviceViewport.getHeight()));
}

void AudioDeviceSettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (background);
}
