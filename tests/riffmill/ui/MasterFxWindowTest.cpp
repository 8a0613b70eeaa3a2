/*
 * Checks the master effects editor against a player and a settings file on disk. A change to a
 * control goes both to player.masterFx and to the file, and the tests read the two separately. The
 * player is the state shared with the band mix, which refreshes from it on a timer, whereas the
 * editor takes its values only when it is constructed. The last test covers how the window's
 * height follows the display.
 */
#include "app/Settings.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/ui/BandMixComponent.h"
#include "riffmill/ui/MasterFxWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "../../engine/EngineTestSupport.h"
#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace
{
/** Every VALUE of a settings file as "name=val" lines, read by Python's own XML reader. */
const char* const settingsValues = R"(
import sys, xml.etree.ElementTree as ET
for v in ET.parse(sys.argv[1]).getroot().findall('VALUE'):
    print('%s=%s' % (v.get('name'), v.get('val')))
)";

/** A master effects editor on a player, over a settings file of the test's own (the one before is put back). */
class MasterFxEditorTest : public engine::test::EngineFixture
{
protected:
    MasterFxEditorTest()
    {
        if (settingsFile.existsAsFile())
            kept = settingsFile.loadFileAsString();

        settingsFile.deleteFile();
    }

    // An unset value means that there was no file before, so the one the test made is removed
    // rather than left behind empty.
    ~MasterFxEditorTest() override
    {
        if (kept.has_value())
            settingsFile.replaceWithText (*kept);
        else
            settingsFile.deleteFile();
    }

    // Reads the file through a separate process, so a value found here has really been written out
    // and is not just held in memory. A failing script fails the test and shows its output.
    juce::StringArray storedSettings()
    {
        juce::String output;
        EXPECT_EQ (engine::test::runPython (settingsValues, {settingsFile.getFullPathName()}, output), 0) << output;
        return juce::StringArray::fromLines (output.trim());
    }

    // Members are destroyed in reverse order, so JUCE's GUI state outlives the player. The engine
    // handed to the player belongs to the base class, which is built earlier still.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File settingsFile = zell::settings::settingsFile();
    std::optional<juce::String> kept;
    SongPreviewPlayer player{engine};
};
} // namespace

TEST_F (MasterFxEditorTest, AFreshPlayerShowsEveryDefaultWithItsText)
{
    MasterFxComponent editor (player);
    EXPECT_EQ (editor.getWidth(), 360);
    EXPECT_EQ (editor.getHeight(), 730);
    EXPECT_EQ (editor.getTitle().getText(),
               juce::String (juce::CharPointer_UTF8 ("Master FX  \xe2\x80\x94  arranger band")));

    for (int section = 0; section < MasterFxComponent::numSections; ++section)
    {
        EXPECT_FALSE (editor.getOnToggle (section).getToggleState());
        EXPECT_EQ (editor.getOnToggle (section).getButtonText(), "On");
    }

    // The rows follow the slider index, which is what identifies a slider: "Mix" occurs twice, at
    // 8 and at 11. Rows 3 and 6, Threshold and Time, are the ones the next test moves.
    struct Case
    {
        const char* name;
        double value, minimum, maximum;
        const char* text;
    } const cases[] = {
        {"Low", 0, -12, 12, "0.0 dB"},     {"Mid", 0, -12, 12, "0.0 dB"},
        {"High", 0, -12, 12, "0.0 dB"},    {"Threshold", -18, -60, 0, "-18.0 dB"},
        {"Ratio", 3, 1, 20, "3.0:1"},      {"Makeup", 0, 0, 24, "0.0 dB"},
        {"Time", 300, 20, 1200, "300 ms"}, {"Feedback", 0.35, 0, 0.95, "0.35"},
        {"Mix", 0.25, 0, 1, "0.25"},       {"Size", 0.5, 0, 1, "0.50"},
        {"Damping", 0.5, 0, 1, "0.50"},    {"Mix", 0.28, 0, 1, "0.28"},
    };

    for (int i = 0; i < 12; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        auto& slider = editor.getSlider (i);
        EXPECT_EQ (editor.getSliderLabel (i).getText(), c.name);
        // A value that has passed through a float is not exact: the float nearest to 0.35 is about
        // 6e-9 away, well inside this tolerance.
        EXPECT_NEAR (slider.getValue(), c.value, 1e-6);
        EXPECT_EQ (slider.getMinimum(), c.minimum);
        EXPECT_NEAR (slider.getMaximum(), c.maximum, 1e-9);
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), c.text);
        EXPECT_FALSE (slider.isScrollWheelEnabled());
    }
}

TEST_F (MasterFxEditorTest, AChangeReachesThePlayerAndTheSettingsFileAtOnce)
{
    MasterFxComponent editor (player);

    // Toggle 2 belongs to the delay. The click is posted, so the loop has to run before the player
    // is checked.
    editor.getOnToggle (2).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (player.masterFx.load().delayOn);
    // Either spelling of the number counts, since only the value matters.
    EXPECT_TRUE (storedSettings().contains ("arrangerDelayOn=1.0") || storedSettings().contains ("arrangerDelayOn=1"))
        << storedSettings().joinIntoString ("\n");

    // A synchronous notification runs the change handler inside setValue, so no message loop is
    // needed. 450 and -24.5 are exact as floats, which allows the equality checks.
    editor.getSlider (6).setValue (450, juce::sendNotificationSync);
    EXPECT_EQ (player.masterFx.load().delayTime, 450.0f);
    editor.getSlider (3).setValue (-24.5, juce::sendNotificationSync);
    EXPECT_EQ (player.masterFx.load().compThresh, -24.5f);

    const auto stored = storedSettings();
    EXPECT_TRUE (stored.contains ("arrangerDelayTime=450.0") || stored.contains ("arrangerDelayTime=450"))
        << stored.joinIntoString ("\n");
    EXPECT_TRUE (stored.contains ("arrangerCompThresh=-24.5")) << stored.joinIntoString ("\n");

    editor.getOnToggle (2).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (player.masterFx.load().delayOn);
    // The fallback of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ (zell::settings::getDouble ("arrangerDelayOn", -1), 0.0);
}

TEST_F (MasterFxEditorTest, ItsDelaySwitchLightsTheBandMixWhileTheBandMixLeavesItAlone)
{
    riffmill::test::ModelTestHost host;
    RiffmillNativePanel panel;
    BandMixComponent bandMix (panel, player, {});
    MasterFxComponent masterFx (player);

    masterFx.getOnToggle (2).triggerClick();
    // Long enough for the posted click to be handled and for a timed refresh of the band mix to
    // follow it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (BandMixComponent::refreshIntervalMs + 100);
    EXPECT_TRUE (bandMix.getMasterToggle (2).getToggleState());

    // The other direction: the band mix switches the delay off in the player, but the open editor
    // goes on showing it as on.
    bandMix.getMasterToggle (2).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (BandMixComponent::refreshIntervalMs + 100);
    EXPECT_FALSE (player.masterFx.load().delayOn);
    EXPECT_TRUE (masterFx.getOnToggle (2).getToggleState()) << "this window reads the player only when made";
}

TEST_F (MasterFxEditorTest, TheWindowFollowsTheDisplaysUsableHeight)
{
    struct Case
    {
        // The heights agree with 70 pixels off the usable height, held between 260 and 730: 700
        // gives 630, 300 would give 230 and is raised to 260, and 1200 would give 1130 and is
        // capped at the editor's full 730.
        int usable, height;
    } const cases[] = {{700, 630}, {300, 260}, {1200, 730}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.usable);
        MasterFxWindow window (player, c.usable);
        EXPECT_EQ (window.getName(), "Master FX");
        auto* view = window.getContentComponent();
        ASSERT_NE (view, nullptr);
        // The view is 14 pixels wider than the 360-pixel editor, whatever the height.
        EXPECT_EQ (view->getWidth(), 374);
        EXPECT_EQ (view->getHeight(), c.height);
        EXPECT_EQ (window.getConstrainer()->getMinimumHeight(), 260);
        EXPECT_EQ (window.getConstrainer()->getMaximumHeight(), 730);
        EXPECT_EQ (window.getConstrainer()->getMaximumWidth(), 374);
    }
}
