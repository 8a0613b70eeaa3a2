/*
 * Drives the audio settings panel as a user would, by moving its slider and switches with
 * synchronous notifications, then checks both the stored settings and the engine's devices. The
 * fixture starts the recorder first and lays the panel over its engine. The layout test at the end
 * needs neither, since it calls the height calculation directly.
 */
#include "tracks/RecorderTestSupport.h"

#include "engine/devices/WaveInputDevice.h"
#include "mixer/AudioDeviceSettingsPanel.h"

namespace
{
// Base classes are constructed from left to right, so listing this one first has JUCE's GUI
// running before the recorder fixture is built and until after it is destroyed.
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** The panel over the recorder's engine on the Null device, with two virtual MIDI inputs. */
struct SettingsPanelTest : public GuiFirst, public recordertest::RecorderFixture
{
    std::unique_ptr<AudioDeviceSettingsPanel> panel;

    void SetUp() override
    {
        startRecorder();
        panel = std::make_unique<AudioDeviceSettingsPanel> (engine, *recorder);
        panel->setSize (430, 500);
    }

    void TearDown() override { panel = nullptr; }

    // Finds a switch by its visible text. The panel keeps ownership, and null means there is no
    // such input.
    juce::ToggleButton* switchFor (const juce::String& name)
    {
        for (auto* s : panel->getMidiSwitches())
            if (s->getButtonText() == name)
                return s;
        return nullptr;
    }

    // Searches the selector's children depth first for the box offering "Null", which tells it
    // from any other combo box there. The lambda calls itself, hence the std::function captured by
    // reference.
    juce::ComboBox* typeBox()
    {
        std::function<juce::ComboBox*(juce::Component&)> find = [&find] (juce::Component& c) -> juce::ComboBox*
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
                for (int i = 0; i < box->getNumItems(); ++i)
                    if (box->getItemText (i) == "Null")
                        return box;
            for (auto* child : c.getChildren())
                if (auto* found = find (*child))
                    return found;
            return nullptr;
        };
        return find (panel->getDeviceSelector());
    }
};

TEST_F (SettingsPanelTest, TheSelectorListsJackAndNull)
{
    auto* box = typeBox();
    ASSERT_NE (box, nullptr);
    juce::StringArray items;
    for (int i = 0; i < box->getNumItems(); ++i)
        items.add (box->getItemText (i));
    EXPECT_TRUE (items.contains ("JACK")) << items.joinIntoString (",");
    EXPECT_TRUE (items.contains ("Null")) << items.joinIntoString (",");

    box->setSelectedItemIndex (items.indexOf ("Null"), juce::sendNotificationSync);
    // Gives messages queued by the change time to be handled before the device type is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (engine.getDeviceManager().deviceManager.getCurrentAudioDeviceType(), "Null");
}

TEST_F (SettingsPanelTest, TheBoostStoresAndAppliesEveryStep)
{
    auto& devices = engine.getDeviceManager();
    ASSERT_GT (devices.getNumWaveInputDevices(), 0);
    auto& slider = panel->getBoostSlider();
    EXPECT_EQ (slider.getValue(), 0.0);

    for (int db = 1; db <= 12; ++db)
    {
        slider.setValue (db, juce::sendNotificationSync);
        // The fallback of -1 lies outside the values tried, so a setting that was not stored
        // cannot pass.
        EXPECT_EQ (zell::settings::getDouble ("inputBoostDb", -1.0), (double)db);
        for (int i = 0; i < devices.getNumWaveInputDevices(); ++i)
            EXPECT_FLOAT_EQ (devices.getWaveInputDevice (i)->getRecordAdjustmentDb(), (float)db) << i;
    }

    // A value beyond the slider's range is held at its top, 24 dB.
    slider.setValue (30.0, juce::sendNotificationSync);
    EXPECT_EQ (slider.getValue(), 24.0);
}

TEST_F (SettingsPanelTest, AMidiSwitchIsStoredOnceAndReachesTheEngineWithoutAProject)
{
    auto* row = switchFor ("Keys B");
    ASSERT_NE (row, nullptr);
    ASSERT_NE (switchFor ("Keys A"), nullptr);
    const auto id = keysB->getDeviceID();
    const auto disabled = [] { return zell::settings::getString ("midiInputsDisabled", {}); };
    // With no edit loaded, the switches must still reach the engine's devices.
    recorder->setEdit (nullptr);

    row->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (disabled(), id);
    EXPECT_FALSE (keysB->isEnabled());
    EXPECT_TRUE (keysA->isEnabled());

    // Switched off twice, listed once.
    zell::settingspanel::setMidiInputSwitch (engine, *recorder, id, false);
    EXPECT_EQ (disabled(), id);

    row->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (disabled(), "");
    EXPECT_TRUE (keysB->isEnabled());

    // A panel made later shows what was stored.
    row->setToggleState (false, juce::sendNotificationSync);
    AudioDeviceSettingsPanel later (engine, *recorder);
    for (auto* s : later.getMidiSwitches())
        EXPECT_EQ (s->getToggleState(), s->getButtonText() != "Keys B") << s->getButtonText();
}

TEST (AudioSettingsPanelLayout, TheMidiSectionGrowsWithItsRowsUpTo194)
{
    // The listed heights fit 44 plus 26 a row, kept between 90 and 194: two rows give 96, five
    // give 174, and six would give 200 but stop at 194.
    for (const auto [inputs, height] : {std::pair{0, 90}, {1, 90}, {2, 96}, {5, 174}, {6, 194}, {9, 194}})
        EXPECT_EQ (zell::settingspanel::midiSectionHeight (inputs, 500), height) << inputs;

    // The space available, the second argument, wins even over the minimum of 90.
    EXPECT_EQ (zell::settingspanel::midiSectionHeight (6, 60), 60);
}
} // namespace
