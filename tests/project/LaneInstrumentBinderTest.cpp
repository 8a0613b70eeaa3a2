#include "../engine/EngineTestSupport.h"
#include "../riffmill/model/ModelTestHost.h"
#include "../riffmill/patterns/EngineLibraries.h"
#include "../riffmill/ui/LaneInstrumentTestFormat.h"

#include "app/Toast.h"
#include "engine/PluginManager.h"
#include "project/LaneInstrumentBinder.h"
#include "project/LaneSoundMenus.h"
#include "riffmill/band/ChordInputListener.h"
#include "riffmill/band/LaneInstrumentState.h"
#include "riffmill/ui/LaneInstrumentWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include <gtest/gtest.h>

using laneinstrumenttest::TestFormat;
using laneinstrumenttest::TestInstrument;

namespace
{
/** A windowless Riffmill panel whose rig lanes play the test format's instruments, and the binder on it. */
class LaneInstrumentBinderTest : public engine::test::EngineFixture
{
protected:
    LaneInstrumentBinderTest()
    {
        auto& plugins = engine.getPluginManager();
        plugins.pluginFormatManager.addFormat (new TestFormat());

        for (const auto& d : {tester, other, broken})
            plugins.knownPluginList.addType (d);

        binder.fillPanelSlots (*panel);
    }

    ~LaneInstrumentBinderTest() override
    {
        // A box left open goes while the display is still there.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        librarytest::clearEngineLibraries();
    }

    BandLane& lane (int index) { return panel->getLibraryState().bandRig.lanes[index]; }

    void playOn (int index, const juce::PluginDescription& d, const juce::String& state = {}, int program = -1)
    {
        lane (index).kind = BandLane::vstInstrumentKind;
        lane (index).pluginId = d.createIdentifierString();
        lane (index).pluginName = d.name;
        lane (index).pluginState = state;
        lane (index).pluginProgram = program;
    }

    TestInstrument& openInstrument() { return *dynamic_cast<TestInstrument*> (binder.getWindow()->instrument.get()); }

    /** The open "Instrument not found" boxes. */
    static int notFoundBoxes()
    {
        int count = 0;

        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                count += alert->getName() == "Instrument not found";

        return count;
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::PluginDescription tester = TestFormat::describe ("Tester", "400x300"),
                                  other = TestFormat::describe ("Other", "none"),
                                  broken = TestFormat::describe ("Broken", "none");
    std::unique_ptr<RiffmillNativePanel> panel = std::make_unique<RiffmillNativePanel>();
    ChordInputListener chordInput;
    LaneInstrumentBinder binder{engine, chordInput, [this] { return panel.get(); }, [] { return nullptr; }};
};
} // namespace

// The lane menu's patch item opens the lane's instrument; its sound goes into the lane when the window closes, and
// opening another lane keeps the first lane's sound before its window goes.
TEST_F (LaneInstrumentBinderTest, TheChosenSoundIsKeptWhenTheWindowCloses)
{
    playOn (2, tester);
    playOn (1, other);
    ASSERT_TRUE (panel->onShowLaneVst);
    panel->onShowLaneVst (2);
    ASSERT_NE (binder.getWindow(), nullptr);
    EXPECT_EQ (binder.getWindow()->getName(), "Tester - Piano lane");
    EXPECT_EQ (binder.getWindow()->laneIndex, 2);

    // The listener plays the instrument while its window is open.
    chordInput.handleIncomingMidiMessage (
        nullptr,
        juce::MidiMessage::noteOn (1, 60, 0.5f).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    juce::MidiBuffer forwarded;
    binder.getWindow()->player.getMidiMessageCollector().removeNextBlockOfMessages (forwarded, 512);
    EXPECT_EQ (forwarded.getNumEvents(), 1);

    *openInstrument().tone = 0.9f;
    openInstrument().setCurrentProgram (1);
    binder.openLaneInstrument (1);
    EXPECT_EQ (lane (2).pluginProgram, 1);
    const auto kept = decodeSavedState (lane (2).pluginState);
    ASSERT_TRUE (kept.has_value());
    EXPECT_NEAR (juce::MemoryInputStream (*kept, false).readFloat(), 0.9f, 1e-6f);
    EXPECT_TRUE (host.dataFolder().getChildFile ("band_rig.json").loadFileAsString().contains (lane (2).pluginState));

    ASSERT_NE (binder.getWindow(), nullptr);
    EXPECT_EQ (binder.getWindow()->getName(), "Other - Bass lane");
    binder.closeLaneInstrumentWindow();
    EXPECT_EQ (binder.getWindow(), nullptr);
    EXPECT_EQ (lane (1).pluginProgram, 0);

    // Nothing reaches a closed window.
    chordInput.handleIncomingMidiMessage (
        nullptr,
        juce::MidiMessage::noteOn (1, 62, 0.5f).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
}

// A lane switched to another instrument while its window was open, and a window whose instance never opened, leave
// the lane as it is.
TEST_F (LaneInstrumentBinderTest, ClosingKeepsNothingForAnotherInstrumentOrAFailedOne)
{
    playOn (3, tester, {}, 2);
    binder.openLaneInstrument (3);
    ASSERT_NE (binder.getWindow(), nullptr);
    playOn (3, other, "kept", 1);
    binder.closeLaneInstrumentWindow();
    EXPECT_EQ (lane (3).pluginState, "kept");
    EXPECT_EQ (lane (3).pluginProgram, 1);

    playOn (4, broken, "4.AAAAAA", 2);
    binder.openLaneInstrument (4);
    ASSERT_NE (binder.getWindow(), nullptr);
    EXPECT_EQ (binder.getWindow()->instrument, nullptr);
    EXPECT_FALSE (binder.getWindow()->getContent().getKeyboard().isEnabled());
    binder.closeLaneInstrumentWindow();
    EXPECT_EQ (lane (4).pluginState, "4.AAAAAA");
    EXPECT_EQ (lane (4).pluginProgram, 2);
}

// An identifier the known list lacks says "Instrument not found" and opens nothing; a lane of another kind, or out
// of range, does nothing at all.
TEST_F (LaneInstrumentBinderTest, AMissingInstrumentIsNamedAndNothingOpens)
{
    playOn (1, tester);
    lane (1).pluginId = "ZellTestFormat-Gone-1-2";
    lane (1).pluginName = "Gone Synth";
    binder.openLaneInstrument (1);
    EXPECT_EQ (binder.getWindow(), nullptr);
    EXPECT_EQ (notFoundBoxes(), 1);

    for (const auto index : {0, -1, 6})
    {
        binder.openLaneInstrument (index);
        EXPECT_EQ (binder.getWindow(), nullptr);
    }

    EXPECT_EQ (notFoundBoxes(), 1);
}

// The close button posts the close: the window goes on the next message-loop step, unless another lane's window has
// opened meanwhile.
TEST_F (LaneInstrumentBinderTest, TheCloseButtonClosesItsOwnWindowOnly)
{
    playOn (1, tester);
    playOn (2, other);
    binder.openLaneInstrument (1);
    binder.getWindow()->closeButtonPressed();
    EXPECT_NE (binder.getWindow(), nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (binder.getWindow(), nullptr);

    binder.openLaneInstrument (1);
    binder.getWindow()->closeButtonPressed();
    binder.openLaneInstrument (2);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    ASSERT_NE (binder.getWindow(), nullptr);
    EXPECT_EQ (binder.getWindow()->laneIndex, 2);
}

namespace
{
/** python's json reading of a band_rig.json lane: kind, pluginName, pluginProgram, whether pluginState is empty and
    the fx slots as pluginId:name. */
juce::String rigLaneWithPython (const juce::File& rig, int lane)
{
    juce::String output;
    engine::test::runPython (R"(
import sys, json
lane = json.load(open(sys.argv[1]))['lanes'][int(sys.argv[2])]
print(lane['kind'], lane['pluginName'], lane['pluginProgram'], 'empty' if lane['pluginState'] == '' else 'state',
      ','.join(s['pluginId'] + ':' + s['name'] for s in lane['fx']), end='')
)",
                             {rig.getFullPathName(), juce::String (lane)}, output);
    return output;
}
} // namespace

// "VST instrument...": the chosen instrument becomes the lane's and its window opens; the same one again keeps the
// sound chosen there, another starts from its defaults; a dismissed menu changes nothing.
TEST_F (LaneInstrumentBinderTest, AChosenInstrumentBecomesTheLanesAndOpens)
{
    ASSERT_TRUE (panel->onChooseLaneVst);
    const juce::Array<juce::PluginDescription> instruments{tester, other};
    const auto rig = host.dataFolder().getChildFile ("band_rig.json");

    binder.applyLaneInstrumentChoice (1, instruments, 1);
    EXPECT_EQ (lane (1).pluginId, tester.createIdentifierString());
    EXPECT_EQ (rigLaneWithPython (rig, 1), "VSTi Tester -1 empty ");
    ASSERT_NE (binder.getWindow(), nullptr);
    EXPECT_EQ (binder.getWindow()->getName(), "Tester - Bass lane");

    openInstrument().setCurrentProgram (1);
    binder.closeLaneInstrumentWindow();
    EXPECT_EQ (rigLaneWithPython (rig, 1), "VSTi Tester 1 state ");

    binder.applyLaneInstrumentChoice (1, instruments, 1);
    EXPECT_EQ (rigLaneWithPython (rig, 1), "VSTi Tester 1 state ") << "the same instrument lost its sound";
    EXPECT_EQ (openInstrument().getCurrentProgram(), 1);

    binder.applyLaneInstrumentChoice (1, instruments, 2);
    EXPECT_EQ (rigLaneWithPython (rig, 1), "VSTi Other -1 empty ");
    EXPECT_EQ (binder.getWindow()->getName(), "Other - Bass lane");

    ASSERT_TRUE (rig.deleteFile());
    binder.applyLaneInstrumentChoice (1, instruments, 0);
    binder.applyLaneInstrumentChoice (1, instruments, 3);
    EXPECT_FALSE (rig.exists());
    EXPECT_EQ (lane (1).pluginName, "Other");
}

// "Effects...": every positive result saves the rig and marks the lane's button; a dismissed menu saves nothing.
TEST_F (LaneInstrumentBinderTest, EffectsChoicesAreSavedWithTheRig)
{
    ASSERT_TRUE (panel->onEditLaneEffects);
    const auto rig = host.dataFolder().getChildFile ("band_rig.json");
    const juce::Array<juce::PluginDescription> effects{TestFormat::describe ("Echo", "none")};

    binder.applyLaneEffectsChoice (2, effects, 4);
    binder.applyLaneEffectsChoice (2, effects, 1000);
    EXPECT_EQ (rigLaneWithPython (rig, 2), "GM  -1 empty 4bandEq:EQ," + effects[0].createIdentifierString() + ":Echo");
    EXPECT_TRUE (panel->getInstrumentButtons()[2]->getButtonText().endsWith (
        juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f"))))
        << panel->getInstrumentButtons()[2]->getButtonText();

    ASSERT_TRUE (rig.deleteFile());
    binder.applyLaneEffectsChoice (2, effects, 0);
    EXPECT_FALSE (rig.exists());
    binder.applyLaneEffectsChoice (2, effects, 9);
    EXPECT_EQ (rigLaneWithPython (rig, 2), "GM  -1 empty ");
}
