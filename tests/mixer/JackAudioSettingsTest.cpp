#include "engine/devices/DeviceTestSupport.h"
#include "tracks/ClipComponentTestSupport.h"

#include "app/EngineStartup.h"
#include "mixer/AudioDeviceSettingsPanel.h"
#include "tracks/AudioRecorder.h"

// A device type chosen in Audio & Input Settings is kept in the engine's "Settings.xml" and opened at the next start;
// the choice starts from JACK on the tests' server (tools/test starts one with the dummy back end).
namespace
{
using namespace engine::test;

/** python's xml.etree on the engine's settings file: the stored device setup's type and output, as "TYPE|OUTPUT". */
const char* const storedDevice = R"(
import sys, xml.etree.ElementTree as ET
value = [v for v in ET.parse(sys.argv[1]).getroot().iter('VALUE') if v.get('name') == 'audiosettings'][0]
setup = ET.fromstring(value.get('val')) if value.get('val') else value[0]
assert setup.tag == 'DEVICESETUP', setup.tag
print(setup.get('deviceType') + '|' + setup.get('audioOutputDeviceName', ''))
)";

struct JackAudioSettings : public cliptest::GuiFirst, public NullDeviceFixture
{
    void SetUp() override
    {
        if (!jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<ScopedJackTestLock>();
    }

    /** The selector's device type box: the combo box that offers "Null". */
    static juce::ComboBox* typeBox (juce::Component& c)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            for (int i = 0; i < box->getNumItems(); ++i)
                if (box->getItemText (i) == "Null")
                    return box;

        for (auto* child : c.getChildren())
            if (auto* found = typeBox (*child))
                return found;

        return nullptr;
    }

    juce::File settingsXml() { return engine.getPropertyStorage().getAppPrefsFolder().getChildFile ("Settings.xml"); }

    std::unique_ptr<ScopedJackTestLock> jackLock;
};

TEST_F (JackAudioSettings, NullChosenInThePanelIsStoredAndOpenedAtTheNextStart)
{
    const auto before = portsBeforeOpening();
    devices.initialise (2, 2);
    ASSERT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();

    AudioRecorder recorder (engine);
    auto panel = std::make_unique<AudioDeviceSettingsPanel> (engine, recorder);
    panel->setSize (430, 500);
    auto* box = typeBox (panel->getDeviceSelector());
    ASSERT_NE (box, nullptr);
    juce::StringArray types;
    for (int i = 0; i < box->getNumItems(); ++i)
        types.add (box->getItemText (i));
    ASSERT_TRUE (types.contains ("JACK")) << types.joinIntoString (", ");
    EXPECT_EQ (box->getText(), "JACK");

    box->setSelectedItemIndex (types.indexOf ("Null"), juce::sendNotificationSync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (devices.deviceManager.getCurrentAudioDeviceType(), "Null");
    EXPECT_EQ (devices.getCurrentDeviceTypeName(), "Null");

    juce::String output;
    ASSERT_EQ (runPython (storedDevice, {settingsXml().getFullPathName()}, output), 0) << output;
    EXPECT_EQ (output.trim().upToFirstOccurrenceOf ("|", false, false), "Null") << output;
    panel = nullptr;
    devices.closeDevices();

    // The next start opens what was stored, and the start's driver fall-back leaves a chosen Null alone.
    engine::Engine next (std::make_unique<FolderStorage> (folder), nullptr, std::make_unique<HeadlessBehaviour>());
    next.getDeviceManager().initialise (2, 2);
    zell::applyAudioDriverFallback (next);
    EXPECT_EQ (next.getDeviceManager().getCurrentDeviceTypeName(), "Null") << next.getDeviceManager().getLastError();
    next.getDeviceManager().closeDevices();
}
} // namespace
