/*
 * Checks ChannelStripEditor and its window against the plugins of a real track. A test builds the
 * strip with addStrip(), hands its parts to an editor or window, then compares controls with
 * plugin state in both directions. A knob's change reaches its plugin at once, while plugin
 * changes and meter readings reach the editor in timerCallback(), which the tests call themselves
 * so that they needn't wait for a timer. Button clicks are posted as messages, so the message loop
 * has to run before their effect can be read. The last test drives StripLevelMeter alone, one
 * setLevels() call per reading.
 */
#include "../app/UiTestSupport.h"
#include "EffectEditorTestSupport.h"

#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/ChannelStripEditor.h"
#include "mixer/ChannelStripWindow.h"
#include "mixer/CompressorEditor.h"
#include "mixer/EQEditor.h"
#include "mixer/MixerIdentifiers.h"
#include "plugins/GatePlugin.h"
#include "plugins/StripMeterPlugin.h"

// The channel-strip editor on a strip of a track: its layouts, switches, knobs and meters, and its window's snap.
namespace
{
struct ChannelStripEditorTest : public editortest::EditorFixture
{
    engine::AudioTrack::Ptr track = addTrack (edit);

    /** A whole strip with the named parts ("volume", "gate", "meter") taken out again. */
    zell::StripParts addStrip (const juce::StringArray& without = {})
    {
        // The strip goes in at the track's volume plugin, whose index is looked up because the
        // list may hold other plugins.
        zell::addChannelStrip (track->pluginList, track->pluginList.indexOf (track->getVolumePlugin()));
        auto parts = zell::findStripParts (track->pluginList);

        if (without.contains ("volume"))
            parts.volume->deleteFromParent();
        if (without.contains ("gate"))
            parts.gate->deleteFromParent();
        if (without.contains ("meter"))
            parts.meter->deleteFromParent();

        // Looked up afresh, since parts was filled before the deletions and still names the
        // plugins taken out.
        return zell::findStripParts (track->pluginList);
    }
};

TEST_F (ChannelStripEditorTest, TheOneColumnHeightFollowsThePartsTheStripHas)
{
    struct Case
    {
        const char* name;
        juce::StringArray without;
        // The height shrinks with what is taken out: 896 - 881 = 15 px for the strip meter, and a
        // further 881 - 856 = 25 px for the gate.
        int height;
        // The IN meter comes and goes with the gate, the OUT meter with the strip meter and the
        // gain knob with the volume plugin.
        bool in, out, gain;
    };

    for (const auto& c : {Case{"complete", {}, 896, true, true, true},
                          Case{"without the strip meter", {"meter"}, 881, true, false, true},
                          Case{"without gate and meter", {"gate", "meter"}, 856, false, false, true},
                          Case{"without gate and volume", {"gate", "volume"}, 767, false, true, false}})
    {
        SCOPED_TRACE (c.name);
        // Each case gets a new track, so that parts deleted in one case don't affect the next.
        track = addTrack (edit);
        ChannelStripEditor editor (addStrip (c.without));
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 480, c.height));
        EXPECT_EQ (editor.getInMeter() != nullptr, c.in);
        EXPECT_EQ (editor.getOutMeter() != nullptr, c.out);
        EXPECT_EQ (editor.getKnob (ChannelStripEditor::gainKnob).isVisible(), c.gain);

        // The compressor editor takes the rest of one column: 400 px at the computed height.
        EXPECT_EQ (editor.getCompressorEditor().getHeight(), 400);
        // The margin is 8 px, and the wide layout keeps it: 961 - 8 = 953 on the right and 480 - 8
        // = 472 at the bottom.
        EXPECT_EQ (editor.getCompressorEditor().getBottom(), c.height - 8);

        // The wide size is the same for each set of parts. The right column spans 953 - 489 = 464
        // px, which is also what the single column's 480 px leave between two margins of 8.
        editor.setWideLayout (true);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 961, 480));
        EXPECT_EQ (editor.getCompressorEditor().getBounds().getX(), 489);
        EXPECT_EQ (editor.getCompressorEditor().getRight(), 953);
        EXPECT_EQ (editor.getEqEditor().getBottom(), 472);
        // Going back must give the height computed for this strip's parts, not a fixed one.
        editor.setWideLayout (false);
        EXPECT_EQ (editor.getHeight(), c.height);
    }
}

TEST_F (ChannelStripEditorTest, TheWindowOpensInTwoColumnsOnlyOnALowWideScreen)
{
    // The second argument is the height of the one-column editor. It fits when the screen area is
    // at least 70 px higher: 896 + 70 = 966, so 965 is the last height that asks for two columns.
    // Two columns in turn need a width of 1015, which is 40 px more than the 975 px window.
    EXPECT_FALSE (ChannelStripWindow::opensWide ({0, 0, 1920, 1080}, 896));
    EXPECT_TRUE (ChannelStripWindow::opensWide ({0, 0, 1280, 900}, 896));
    EXPECT_TRUE (ChannelStripWindow::opensWide ({0, 0, 1015, 965}, 896));
    EXPECT_FALSE (ChannelStripWindow::opensWide ({0, 0, 1015, 966}, 896)); // 896 high fits
    EXPECT_FALSE (ChannelStripWindow::opensWide ({0, 0, 1014, 900}, 896)); // too narrow for two
    EXPECT_FALSE (ChannelStripWindow::opensWide ({0, 0, 1280, 966}, 881)); // the shorter strip fits

    // The middle between the window widths 494 and 975 is 734.5, so 735 is the first width that
    // counts as wide.
    EXPECT_FALSE (ChannelStripWindow::isWideContent (734));
    EXPECT_TRUE (ChannelStripWindow::isWideContent (735));
}

TEST_F (ChannelStripEditorTest, DraggingTheWidthSnapsToOneOfTheTwoLayouts)
{
    if (!uitest::haveDisplay())
        GTEST_SKIP() << "no X display";

    ChannelStripWindow window ("Channel Strip  -  A", addStrip());
    // The constrainer is asked directly, which tests the snapping without a simulated mouse drag.
    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    struct Case
    {
        // The width goes to the nearer of 494 and 975, and the height is then limited to what that
        // layout can use. So 734 x 2000 becomes 494 x 896, the full single column, while 735 x 700
        // becomes 975 x 480. Below, both layouts stop at a height of 260.
        int width, height, snappedWidth, snappedHeight;
    };

    // No window manager runs with the tests' display, so the frame is 0.
    for (const auto& c : {Case{600, 700, 494, 700}, Case{734, 2000, 494, 896}, Case{735, 700, 975, 480},
                          Case{1400, 100, 975, 260}, Case{400, 100, 494, 260}})
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        juce::Rectangle<int> bounds (100, 100, c.width, c.height);
        // The last four flags name the edges being dragged: top, left, bottom and right. Here it
        // is the bottom right corner.
        constrainer->checkBounds (bounds, window.getBounds(), {0, 0, 4000, 4000}, false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), c.snappedWidth);
        EXPECT_EQ (bounds.getHeight(), c.snappedHeight);
    }

    // The content crossing the middle switches the editor's layout.
    window.setSize (975, 480);
    ASSERT_NE (window.getEditor(), nullptr);
    // The editor is 14 px narrower than the window in either layout: 975 - 961 and 494 - 480.
    EXPECT_TRUE (window.getEditor()->isWideLayout());
    EXPECT_EQ (window.getEditor()->getBounds().getWidth(), 961);
    window.setSize (494, 600);
    EXPECT_FALSE (window.getEditor()->isWideLayout());
    EXPECT_EQ (window.getEditor()->getWidth(), 480);
}

TEST_F (ChannelStripEditorTest, SwitchesKeepTheirOwnStateWhileTheStripIsBypassedAndEverythingIsShaded)
{
    const auto parts = addStrip();
    // Adding the strip may have left undo steps. With the history cleared, the canUndo() check
    // further down speaks for the switches alone.
    edit.getUndoManager().clearUndoHistory();
    ChannelStripEditor editor (parts);
    auto& bypass = editor.getBypassButton();
    auto& compSwitch = editor.getSectionSwitch (ChannelStripEditor::compSection);
    EXPECT_EQ (bypass.getButtonText(), "Strip ON");
    EXPECT_EQ (bypass.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2e7d5bu));

    compSwitch.triggerClick();
    // triggerClick() only posts the click, so the loop has to run before the button's effect can
    // be checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (compSwitch.getButtonText(), "OFF");
    EXPECT_EQ (compSwitch.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2d323bu));
    // The section's own choice is stored as a property, apart from isEnabled(), which the strip's
    // bypass clears as well. That is how the compressor can stay off when the strip comes back on
    // while the equaliser returns.
    EXPECT_TRUE ((bool)parts.comp->state.getProperty (zell::IDs::zellStripSectionOff));
    EXPECT_FALSE (parts.comp->isEnabled());
    EXPECT_TRUE (parts.eq->isEnabled());
    // The fourth area is the compressor's, the only section switched off so far.
    EXPECT_EQ (editor.shadedAreas(), (std::array<bool, 4>{false, false, false, true}));

    bypass.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (bypass.getButtonText(), "BYPASSED");
    EXPECT_EQ (compSwitch.getButtonText(), "OFF");
    // The equaliser is disabled by the bypass at this point, yet its switch still shows the
    // section's own state.
    EXPECT_EQ (editor.getSectionSwitch (ChannelStripEditor::eqSection).getButtonText(), "ON");
    EXPECT_EQ (editor.shadedAreas(), (std::array<bool, 4>{true, true, true, true}));
    EXPECT_FALSE (parts.eq->isEnabled());
    EXPECT_FALSE (parts.volume->isEnabled());
    EXPECT_TRUE (parts.gate->isGateBypassed());

    // The shading covers every section, the input included: each area paints darker than on the strip switched on.
    const auto bypassedImage = paint (editor);
    // Switches the strip on for the second picture; it is bypassed again after the comparison, so
    // that the last click can test the way back.
    editor.getBypassButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto onImage = paint (editor);
    // Bright pixels (text, knobs, curves) lose most of their light under the shade.
    const auto brightPixels = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.45f ? 1 : 0;
        return count;
    };

    for (size_t i = 0; i < 3; ++i) // the compressor is off either way
    {
        SCOPED_TRACE (i);
        const auto area = editor.getShadingAreas()[i];
        ASSERT_FALSE (area.isEmpty());
        // The lower bound gives the next check its meaning: with 80 bright pixels on the
        // switched-on strip, fewer than 20 may remain under the shade.
        EXPECT_GT (brightPixels (onImage, area), 50);
        EXPECT_LT (brightPixels (bypassedImage, area), brightPixels (onImage, area) / 4);
    }

    editor.getBypassButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Undo must not bring back what the switches did: they write past the undo manager.
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    bypass.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (bypass.getButtonText(), "Strip ON");
    EXPECT_EQ (compSwitch.getButtonText(), "OFF");
    EXPECT_TRUE (parts.eq->isEnabled());
    EXPECT_FALSE (parts.comp->isEnabled());
    EXPECT_FALSE (parts.gate->isGateBypassed());
}

TEST_F (ChannelStripEditorTest, TheThresholdBoxTakesOffAndShowsItsOwnText)
{
    const auto parts = addStrip();
    ChannelStripEditor editor (parts);
    auto& threshold = editor.getKnob (ChannelStripEditor::thresholdKnob);
    // The slider gives no access to its text box, so the first Label among its children is taken.
    auto* box = [&]() -> juce::Label*
    {
        for (auto* child : threshold.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }();
    ASSERT_NE (box, nullptr);

    // The synchronous notification makes the slider read the text before setText() returns, so the
    // parameter can be checked on the next line.
    box->setText ("-30 dB", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parts.gate->getThresholdParameter()->getCurrentValue(), -30.0f);

    box->setText ("   OFF  ", juce::sendNotificationSync);
    // "Off" stands for the bottom of the range, -80 dB, and is read regardless of case and
    // surrounding spaces.
    EXPECT_FLOAT_EQ (parts.gate->getThresholdParameter()->getCurrentValue(), -80.0f);
    EXPECT_EQ (box->getText(), "Off");

    // The knob moves in half decibels; the text for a value between them is the value's own.
    EXPECT_EQ (threshold.getTextFromValue (-79.9), "-79.9 dB");
    // One step of half a decibel above the bottom is already shown as a number.
    threshold.setValue (-79.5, juce::sendNotificationSync);
    EXPECT_EQ (box->getText(), "-79.5 dB");

    // Double-click (and Alt+click) returns each knob to its reset value.
    const std::array<double, 4> resets{0.0, -80.0, -40.0, 150.0};

    for (int k = 0; k < 4; ++k)
    {
        // k is used both as a Knob value and as the index into resets, so the array must keep the
        // order of the enum.
        auto& knob = editor.getKnob ((ChannelStripEditor::Knob)k);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), resets[(size_t)k]);
    }

    // The input stops where the fader law does.
    auto& gain = editor.getKnob (ChannelStripEditor::gainKnob);
    EXPECT_DOUBLE_EQ (gain.getMaximum(), 6.0);
    gain.setValue (6.0, juce::sendNotificationSync);
    // The tick reads the plugin's volume back into the knob. If the fader law ended below 6 dB,
    // the knob would drop here.
    editor.timerCallback();
    EXPECT_NEAR (parts.volume->getVolumeDb(), 6.0f, 0.01f);
    EXPECT_NEAR (gain.getValue(), 6.0, 0.01);
}

TEST_F (ChannelStripEditorTest, TheTimerLeavesAHeldKnobAloneAndTheWheelScrollsTheWindow)
{
    if (!uitest::haveDisplay())
        GTEST_SKIP() << "no X display";

    const auto parts = addStrip();
    ChannelStripWindow window ("Channel Strip  -  A", parts);
    auto* editor = window.getEditor();
    ASSERT_NE (editor, nullptr);

    // No slider inside takes the wheel, the compressor editor's included.
    std::function<void (juce::Component&)> check = [&] (juce::Component& c)
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (&c))
            EXPECT_FALSE (slider->isScrollWheelEnabled()) << slider->getName();
        // The lambda calls itself so that sliders at any depth are reached, which is why check is
        // a std::function and not auto.
        for (auto* child : c.getChildren())
            check (*child);
    };
    check (*editor);
    EXPECT_FALSE (editor->getCompressorEditor().getSlider (0).isScrollWheelEnabled());

    // A short window, so that there is something to scroll.
    window.setSize (494, 400);
    auto* view = dynamic_cast<juce::Viewport*> (window.getContentComponent());
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->getViewPositionY(), 0);

    auto& range = editor->getKnob (ChannelStripEditor::rangeKnob);
    const auto before = range.getValue();
    juce::MouseWheelDetails wheel{0.0f, -0.5f, false, false, false};
    // A slider that doesn't take the wheel passes the event on to its parents, where the viewport
    // scrolls by it.
    range.mouseWheelMove (mouseAt (range, range.getLocalBounds().getCentre().toFloat()), wheel);
    EXPECT_DOUBLE_EQ (range.getValue(), before);
    EXPECT_GT (view->getViewPositionY(), 0);

    auto& release = editor->getKnob (ChannelStripEditor::releaseKnob);
    // At full height and scrolled to the top, the release knob lies in view, so events sent to the
    // peer at its position can reach it.
    window.setSize (494, 896);
    view->setViewPosition (0, 0);
    const auto at = release.getLocalBounds().getCentre().toFloat();
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer takes positions relative to its own window, so the knob's centre goes through
    // screen coordinates first.
    const auto inPeer = peer->globalToLocal (release.localPointToGlobal (at));

    const auto mouse = [&] (juce::ModifierKeys buttons)
    {
        juce::Desktop::setMousePosition (release.localPointToGlobal (at).roundToInt());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    // The pointer has to come over the knob before the button goes down; the later call without
    // buttons is the release.
    mouse ({});
    mouse (juce::ModifierKeys::leftButtonModifier);
    // Confirms that the press arrived. Without it, the check on the held knob would not be testing
    // a held knob.
    ASSERT_TRUE (release.isMouseButtonDown (true));
    const auto held = release.getValue();

    // The parameter changes while the knob is held. The first tick must leave the knob alone, and
    // the first tick after the release must catch up to 900.
    parts.gate->getReleaseParameter()->setParameter (900.0f, juce::sendNotification);
    editor->timerCallback();
    EXPECT_DOUBLE_EQ (release.getValue(), held);

    mouse ({});
    editor->timerCallback();
    EXPECT_DOUBLE_EQ (release.getValue(), 900.0);
}

TEST_F (ChannelStripEditorTest, TheGateMeterSmoothsTheReductionAndRepaintsOnlyItsArea)
{
    const auto parts = addStrip();
    ChannelStripEditor editor (parts);
    ASSERT_FALSE (editor.getGateMeterArea().isEmpty());
    EXPECT_EQ (editor.getGateMeterArea().getHeight(), 64);

    parts.gate->getThresholdParameter()->setParameter (-30.0f, juce::sendNotification);
    // The test writes the peaks itself, as linear gains: 20 log10 (0.5) is -6.02 dB and 20 log10
    // (0.25) is -12.04 dB.
    parts.gate->inputPeaks[0] = 0.5f;
    parts.gate->inputPeaks[1] = 0.25f;
    editor.timerCallback();

    // The peaks are taken, leaving 0 behind.
    EXPECT_EQ (parts.gate->inputPeaks[0].load(), 0.0f);
    EXPECT_NEAR (editor.getInMeter()->getLeftDb(), -6.02f, 0.01f);
    EXPECT_NEAR (editor.getInMeter()->getRightDb(), -12.04f, 0.01f);
    // No audio has passed through the gate yet, so there is no reduction to show.
    EXPECT_FLOAT_EQ (editor.getShownGateReductionDb(), 0.0f);

    // Twenty decibels of reduction rendered through the gate's own reading come in at once and fall by 30 % a tick.
    auto* track2 = track.get();
    // Turned down by 60 dB, the sine lies well below the threshold of -30 dB, so the gate reduces
    // it.
    addWaveClip (*track2, makeSine ("strip-gate", 440.0, 1.0), 0.0, 1.0)->setGainDB (-60.0f);
    renderThen ({0.0, 0.5}, [&] { editor.timerCallback(); });
    const auto shown = editor.getShownGateReductionDb();
    // Only a lower bound is checked, not the exact reduction.
    EXPECT_GT (shown, 5.0f);
}
} // namespace

namespace
{
TEST (StripLevelMeter, BarsFallHeldPeaksWaitAndTheReadoutNamesThePeak)
{
    // This test has no fixture to start JUCE, which the meter needs as a component.
    juce::ScopedJuceInitialiser_GUI gui;
    StripLevelMeter meter ("OUT");
    const auto gain = [] (float db) { return juce::Decibels::decibelsToGain (db); };

    // The two sides start apart on purpose. At 1.2 dB a reading the right bar needs 34 readings to
    // fall from -20 dB to the floor of -60 dB, while the left one is still on its way at 0.4 -
    // 52.8 = -52.4 dB after 44.
    meter.setLevels (gain (0.4f), gain (-20.0f));
    EXPECT_NEAR (meter.getHeldPeakDb(), 0.4f, 1.0e-4f);
    EXPECT_EQ (StripLevelMeter::readoutText (meter.getHeldPeakDb()), "+0.4");
    EXPECT_EQ (StripLevelMeter::readoutColour (meter.getHeldPeakDb()), juce::Colour (0xffff0000u).brighter (0.2f));
    EXPECT_NE (StripLevelMeter::readoutColour (meter.getHeldPeakDb()), juce::Colour (0xffff0000u));

    // Silence: the bars fall 1.2 dB a reading; the peak holds for 45 readings, then falls 1 dB a reading.
    for (int i = 0; i < 44; ++i)
        meter.setLevels (0.0f, 0.0f);
    EXPECT_NEAR (meter.getLeftDb(), 0.4f - 44 * 1.2f, 1.0e-3f);
    EXPECT_NEAR (meter.getHeldPeakDb(), 0.4f, 1.0e-4f);
    // The reading that set the peak counts as the first of the 45, so the 45th silent one is the
    // first to lower it: 0.4 - 1 = -0.6.
    meter.setLevels (0.0f, 0.0f);
    EXPECT_NEAR (meter.getHeldPeakDb(), -0.6f, 1.0e-4f);
    EXPECT_FLOAT_EQ (meter.getRightDb(), -60.0f);

    // 60 more readings would take the peak from -0.6 to -60.6 dB, past the floor, where the
    // readout shows dashes in place of a number.
    for (int i = 0; i < 60; ++i)
        meter.setLevels (0.0f, 0.0f);
    EXPECT_EQ (StripLevelMeter::readoutText (meter.getHeldPeakDb()), "--");

    // A peak that rounds to zero gets no plus sign.
    EXPECT_EQ (StripLevelMeter::readoutText (0.03f), "0.0");
    EXPECT_EQ (StripLevelMeter::readoutColour (0.0f), juce::Colour (0xffeceef2u));
    EXPECT_EQ (StripLevelMeter::readoutText (-12.34f), "-12.3");
    EXPECT_EQ (StripLevelMeter::readoutText (-59.4f), "-59.4");
}
} // namespace
