/*
 * Measures, draws and runs the big master meter and the window that holds it. A timer tick reads
 * the current edit's master volume and levels into the fader, readout and meter, then raises the
 * held peak and the clip latch, which stay until a click on either area. Fader moves and typed
 * values travel the other way, into the volume plugin. The layout and scale functions are free of
 * component state and take plain rectangles and sizes.
 */
#include "mixer/MasterMeterWindow.h"

#include "app/Settings.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/FaderFollow.h"
#include "mixer/MasterPanelRules.h"
#include "mixer/MonoCheckProcessor.h"
#include "platform/CallSlot.h"

#include <cmath>

namespace
{
const juce::Colour background (0xff15171c), lightText (0xffeceef2), dimText (0xff97a0ab), notch (0xff121317),
    monoOff (0xff3b414d), monoOn (0xffe08a1e);
const char* const stateName = "mastermeter";
} // namespace

namespace zell::mixer
{
// Cuts each part from what the earlier cuts left, so the order of the lines sets the sizes. For
// 260 x 480 the inner area is 240 x 460: clip 38 high, mono 34, peak 41, then a 60 px fader
// column, a 34 px scale and a meter of 138 x 325.
MasterMeterLayout masterMeterLayout (juce::Rectangle<int> bounds)
{
    MasterMeterLayout l;
    auto area = bounds.reduced (10);
    l.clip = area.removeFromTop (std::max (26, area.getHeight() / 12));
    area.removeFromTop (8);
    l.mono = area.removeFromBottom (juce::jlimit (28, 60, area.getHeight() / 12));
    area.removeFromBottom (8);
    l.peak = area.removeFromBottom (std::max (34, area.getHeight() / 9));
    area.removeFromBottom (6);
    auto column = area.removeFromRight (juce::jlimit (40, 120, area.getWidth() / 4));
    l.readout = column.removeFromBottom (18);
    l.fader = column;
    area.removeFromRight (8);
    l.scale = area.removeFromLeft (juce::jlimit (30, 90, area.getWidth() / 5));
    l.meter = area;
    return l;
}

float meterScaleFontHeight (int meterHeight)
{
    return juce::jlimit (10.5f, 30.0f, (float)meterHeight / 28.0f);
}

std::vector<MeterScaleMark> meterScaleMarks (juce::Rectangle<int> scale, juce::Rectangle<int> meter, int labelHeight)
{
    std::vector<MeterScaleMark> marks;

    if (meter.getHeight() <= 50 || scale.getWidth() < 14)
        return marks;

    // The scale runs over the meter's height less 2 px at each end, with -60 dB at the bottom and
    // +6 dB at the top.
    const auto bottom = meter.getY() + meter.getHeight() - 2;
    const auto span = meter.getHeight() - 4;
    // Holds the last label inside the column; the max keeps the limits in order when the column is
    // shorter than a label.
    const auto lowest = std::max (scale.getY(), scale.getBottom() - labelHeight);

    // The order is a priority, since a mark gives way to those already placed. With a 100 px meter
    // at y 0 and 13 px labels, 0 dB gets label top 5 and -12 dB gets 22, but -6 dB would get 13,
    // only 8 px from the first, and is skipped.
    for (const auto db : {0, -12, -24, -48, -6, 6, -3, -9, -18, -36})
    {
        // The 66 is the span from -60 to +6 dB: 0 dB lies 60/66 of the way up, or 87 px of a 96 px
        // span.
        const auto y = bottom - juce::roundToInt ((float)span * juce::jlimit (0.0f, 1.0f, (float)(db + 60) / 66.0f));
        const auto top = juce::jlimit (scale.getY(), lowest, y - labelHeight / 2);
        const auto crowded = std::any_of (marks.begin(), marks.end(),
                                          [&] (const MeterScaleMark& m) { return std::abs (m.labelTop - top) < labelHeight; });

        if (!crowded)
            marks.push_back ({db, y, top});
    }

    return marks;
}

juce::String meterPeakText (float peakDb)
{
    return peakText (peakDb) + (peakDb > -60.0f ? " dB" : "");
}
} // namespace zell::mixer

MasterMeterComponent::MasterMeterComponent (engine::Engine& engineToUse)
    : engine (engineToUse)
{
    addAndMakeVisible (meter);

    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The zero interval leaves the fader continuous, without steps.
    fader.setRange (zell::DbReadout::minimumDb, zell::DbReadout::maximumDb, 0.0);
    fader.setValue (0.0, juce::dontSendNotification);
    fader.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::ctrlModifier);
    fader.setTooltip ("Master volume (dB) - the same fader as the mixer's master. Double-click or Ctrl+click for 0 dB.");
    fader.onValueChange = [this]
    {
        if (auto* volume = getMasterVolume())
            volume->setVolumeDb ((float)fader.getValue());
    };
    addAndMakeVisible (fader);

    // A typed value goes through the fader with a synchronous notification, so it gets the fader's
    // range and reaches the plugin through the same callback as a drag.
    readout.onValueTyped = [this] (float db) { fader.setValue (db, juce::sendNotificationSync); };
    addAndMakeVisible (readout);

    monoButton.setClickingTogglesState (true);
    monoButton.setToggleState (zell::MonoCheckProcessor::isOn (engine), juce::dontSendNotification);
    monoButton.setTooltip ("Hear the whole mix in mono, to check nothing disappears on a phone or one speaker. "
                           "Listening only: exports and the saved song stay stereo. Turns off when this window closes.");
    // The button has already toggled when onClick runs, so its state is the one asked for.
    monoButton.onClick = [this] { setMonoCheck (engine, monoButton.getToggleState()); };
    monoButton.setColour (juce::TextButton::buttonColourId, monoOff);
    monoButton.setColour (juce::TextButton::buttonOnColourId, monoOn);
    monoButton.setColour (juce::TextButton::textColourOffId, lightText);
    monoButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    addAndMakeVisible (monoButton);

    setSize (260, 480);
    startTimer (33);
}

MasterMeterComponent::~MasterMeterComponent()
{
    // Listening in mono must not outlast the component, which holds the button that turns it off.
    setMonoCheck (engine, false);
    stopTimer();
    levels.detach();
}

void MasterMeterComponent::setMonoCheck (engine::Engine& e, bool on)
{
    zell::MonoCheckProcessor::setOn (e, on);
}

engine::VolumeAndPanPlugin* MasterMeterComponent::getMasterVolume() const
{
    // Asked afresh on each call instead of being kept, so a change of edit is picked up without a
    // stale pointer.
    auto* edit = zell::askSlot (getEdit, static_cast<engine::Edit*> (nullptr));
    return edit != nullptr ? edit->getMasterVolumePlugin() : nullptr;
}

void MasterMeterComponent::refresh()
{
    auto* volume = getMasterVolume();
    fader.setEnabled (volume != nullptr);

    if (volume != nullptr)
        zell::mixer::followVolumePlugin (*volume, fader, nullptr);

    // Read from the fader after it has followed the plugin, so both show the same value in one
    // tick.
    readout.setDb (fader.getValue());

    // A check turned off elsewhere shows off.
    if (const auto on = zell::MonoCheckProcessor::isOn (engine); monoButton.getToggleState() != on)
        monoButton.setToggleState (on, juce::dontSendNotification);

    // Without levels to follow the meter is cleared, while the peak and the clip latch keep what
    // they last held.
    if (!levels.follow (zell::askSlot (getEdit, static_cast<engine::Edit*> (nullptr))))
    {
        meter.reset();
        return;
    }

    const auto left = levels.read (0);
    const auto right = levels.read (1);
    meter.setLevels (left, right);

    const auto loudest = std::max (left, right);
    auto changed = false;

    // A rise of 0.05 dB or less is passed over, which spares repaints the one-decimal text would
    // hardly show: with the peak at -3.00, a level of -2.97 changes nothing and -2.90 is taken.
    if (loudest > peak + 0.05f)
    {
        peak = loudest;
        changed = true;
    }

    // Latches at 0 dB exactly as well as above it, and repaints just on the tick that sets it.
    if (loudest >= 0.0f && !clipLatched)
    {
        clipLatched = true;
        changed = true;
    }

    if (changed)
        repaint();
}

void MasterMeterComponent::resized()
{
    // Kept as a member because the clip, peak and scale areas are painted here and have no
    // component of their own; paint and mouseDown look them up in it.
    layout = zell::mixer::masterMeterLayout (getLocalBounds());
    monoButton.setBounds (layout.mono);
    fader.setBounds (layout.fader);
    readout.setBounds (layout.readout);
    meter.setBounds (layout.meter);
}

void MasterMeterComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);

    g.setColour (clipLatched ? juce::Colour (0xffff2a2a) : juce::Colour (0xff2a0b0b));
    g.fillRoundedRectangle (layout.clip.toFloat(), 6.0f);
    g.setColour (clipLatched ? juce::Colours::white : juce::Colour (0xff7a4040));
    g.setFont (juce::Font (juce::jlimit (12.0f, 48.0f, (float)layout.clip.getHeight() * 0.55f), juce::Font::bold));
    g.drawText ("CLIP", layout.clip, juce::Justification::centred, false);

    const auto fontHeight = zell::mixer::meterScaleFontHeight (layout.meter.getHeight());
    // Rounded up so the text is not cut: a font height of 10.5 gives 12.08, hence 13 px.
    const auto labelHeight = (int)std::ceil (fontHeight * 1.15f);
    g.setFont (juce::Font (fontHeight, juce::Font::plain));

    for (const auto& mark : zell::mixer::meterScaleMarks (layout.scale, layout.meter, labelHeight))
    {
        g.setColour (mark.db == 0 ? dimText : notch);
        // The tick fills the column's last 5 px beside the meter, and the label ends 8 px before
        // the edge, leaving 3 px between them.
        g.fillRect (layout.scale.getRight() - 5, mark.y, 5, 1);
        g.setColour (mark.db == 0 ? lightText : dimText);
        g.drawText (mark.db > 0 ? "+" + juce::String (mark.db) : juce::String (mark.db), layout.scale.getX(),
                    mark.labelTop, layout.scale.getWidth() - 8, labelHeight, juce::Justification::centredRight, true);
    }

    g.setColour (peak >= 0.0f ? juce::Colour (0xffff4d4d) : lightText);
    g.setFont (juce::Font (juce::jlimit (14.0f, 96.0f, (float)layout.peak.getHeight() * 0.6f), juce::Font::bold));
    g.drawFittedText (zell::mixer::meterPeakText (peak), layout.peak, juce::Justification::centred, 1, 0.5f);
}

void MasterMeterComponent::mouseDown (const juce::MouseEvent& e)
{
    if (!layout.clip.contains (e.getPosition()) && !layout.peak.contains (e.getPosition()))
        return;

    clipLatched = false;
    // Far below the -60 dB floor, so the text shows no level until the next tick brings a higher
    // one.
    peak = -100.0f;
    // The meter holds clip flags of its own, which must be cleared together with the latch.
    meter.clipLeft = meter.clipRight = false;
    meter.repaint();
    repaint();
}

//==============================================================================
MasterMeterWindow::MasterMeterWindow (engine::Engine& engine, std::function<engine::Edit*()> editAccessor)
    : juce::DocumentWindow ("Master", background, juce::DocumentWindow::closeButton, true)
{
    auto* content = new MasterMeterComponent (engine);
    // Set before control returns to the message loop, so the content's timer cannot tick without
    // it.
    content->getEdit = std::move (editAccessor);
    setUsingNativeTitleBar (true);
    // The window takes ownership of the content and, through the true, sizes itself to the 260 x
    // 480 the content chose.
    setContentOwned (content, true);
    setResizable (true, false);
    setResizeLimits (170, 300, 4000, 4000);

    const auto state = zell::settings::restoreWindowState (stateName);

    // With no stored state, or one that cannot be parsed, the window is centred at the size it
    // took from its content.
    if (state.isEmpty() || !restoreWindowStateFromString (state))
        centreWithSize (getWidth(), getHeight());

    setVisible (true);
}

MasterMeterWindow::~MasterMeterWindow()
{
    zell::settings::saveWindowState (stateName, getWindowStateAsString());
    // Deletes the content, whose destructor switches the mono check off.
    clearContentComponent();
}

void MasterMeterWindow::closeButtonPressed()
{
    zell::callSlot (onClose);
}
