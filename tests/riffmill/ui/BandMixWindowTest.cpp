/*
 * Drives the band mix editor and its window with synthetic mouse events, typed text and button
 * clicks, then checks the song, the undo history, the player and the settings. An edit goes from a
 * slider into the panel's song, and the hook notes each one in a vector. Changes made straight in
 * the song reach the controls only through a refresh, asked for directly or run by the timer, so a
 * test that writes the song refreshes before it reads a slider. Slider events act at once, while
 * button clicks need the message loop to run first.
 */
#include "app/Settings.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/BandMixWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "../../engine/EngineTestSupport.h"
#include "../model/ModelTestHost.h"
#include "ChordPanelFixture.h"

#include <gtest/gtest.h>

namespace
{
/** Keeps the settings file as it was before the test and puts it back afterwards. */
struct SettingsKept
{
    SettingsKept()
    {
        if (file.existsAsFile())
            kept = file.loadFileAsString();

        // Deleted even when it was read, so that each test starts without stored settings.
        file.deleteFile();
    }

    ~SettingsKept()
    {
        // An optional, not an empty string, tells "no file" from "an empty file": an empty file is
        // written back empty, and a file that did not exist is removed again.
        if (kept.has_value())
            file.replaceWithText (*kept);
        else
            file.deleteFile();
    }

    juce::File file = zell::settings::settingsFile();
    std::optional<juce::String> kept;
};

// Builds a single-click event at x, in c's own coordinates, halfway down its height. The press
// position equals the current one and the event is not marked as dragged, so a drag has to be made
// of several of these events.
juce::MouseEvent mouseAt (juce::Component& c, float x, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (x, (float)c.getHeight() / 2.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, at, now, 1, false);
}

/** A band mix editor on a real panel whose band-mix hook records the bass low cut each time it runs. */
class BandMixEditorTest : public engine::test::EngineFixture
{
protected:
    BandMixEditorTest()
    {
        panel = std::make_unique<RiffmillNativePanel>();
        panel->onBandMixChanged = [this] { hooked.push_back (mix().lanes[1].lowCut); };
        editor = std::make_unique<BandMixComponent> (*panel, player, [this] { ++masterFxOpened; });
        // Drops whatever building the editor may have raised, so the tests count only their own
        // edits.
        hooked.clear();
    }

    ~BandMixEditorTest() override
    {
        // The editor was built on a reference to the panel, so it goes first.
        editor.reset();
        panel.reset();
    }

    riffmill::BandMix& mix() { return panel->getState().song.bandMix; }
    int undoSteps() { return panel->getSongState().history.undoCount(); }
    // Columns run in the order of LaneMix's fields: 0 low cut, 1 lows, 2 mids, 3 highs, 4
    // compression, 5 reverb.
    juce::Slider& slider (int lane, int column) { return editor->getRow (lane).sliders[column]; }

    /** A drag from one value to another over every step between, as the mouse does it. */
    void drag (juce::Slider& s, double from, double to, double step)
    {
        s.mouseDown (mouseAt (s, (float)s.getPositionOfValue (from)));

        // The step must carry the sign of the move: 300 to 0 needs -5. With the wrong sign the
        // loop ends at once and only the press and the release are sent.
        for (auto v = from + step; step > 0 ? v <= to : v >= to; v += step)
            s.mouseDrag (mouseAt (s, (float)s.getPositionOfValue (v)));

        s.mouseUp (mouseAt (s, (float)s.getPositionOfValue (to)));
    }

    // The slider does not hand out its value box, so it is looked up as the first Label among the
    // children; null when there is none.
    static juce::Label* textBoxOf (juce::Slider& s)
    {
        for (auto* child : s.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
                return box;

        return nullptr;
    }

    static void typeInto (juce::Slider& s, const juce::String& text)
    {
        // The synchronous notification makes the slider take the text before this returns. Without
        // a text box nothing is typed, and the caller's expectations fail instead.
        if (auto* box = textBoxOf (s))
            box->setText (text, juce::sendNotificationSync);
    }

    static void waitForRefresh()
    {
        // The timer fires only while messages are dispatched; the extra 100 ms leaves room for a
        // late tick.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (BandMixComponent::refreshIntervalMs + 100);
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    // Declared before the player, the panel and the editor, so it is destroyed after them: the
    // file is put back once they can no longer write to it.
    SettingsKept settings;
    SongPreviewPlayer player{engine};
    std::unique_ptr<RiffmillNativePanel> panel;
    std::unique_ptr<BandMixComponent> editor;
    std::vector<int> hooked;
    int masterFxOpened = 0;
};
} // namespace

TEST_F (BandMixEditorTest, ADragIsOneUndoStepWhileTheHookHearsEveryStep)
{
    const auto before = undoSteps();
    drag (slider (1, 0), 0, 300, 5);

    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (mix().lanes[1].lowCut, 300);
    // The press raises the hook with 0, then 300 / 5 = 60 moves raise it once each. The release at
    // 300 changes nothing and adds no call.
    ASSERT_EQ (hooked.size(), 61u) << "the press, then every value from 5 to 300";
    EXPECT_EQ (hooked.front(), 0);

    for (size_t i = 1; i < hooked.size(); ++i)
        EXPECT_EQ (hooked[i], (int)i * 5);

    EXPECT_FALSE (editor->isDragging());

    // One undo takes the whole drag back.
    panel->undo();
    EXPECT_EQ (mix().lanes[1].lowCut, 0);
}

TEST_F (BandMixEditorTest, APressRecordsOneStepAndATypedValueRecordsOneBeforeIt)
{
    auto& lows = slider (2, 1);
    auto before = undoSteps();
    lows.mouseDown (mouseAt (lows, (float)lows.getPositionOfValue (0)));
    lows.mouseUp (mouseAt (lows, (float)lows.getPositionOfValue (0)));
    EXPECT_EQ (undoSteps(), before + 1) << "a press without a change";
    EXPECT_EQ (hooked.size(), 1u);
    EXPECT_EQ (mix().lanes[2], riffmill::LaneMix());

    // Written past the history, so it adds no undo step; the refresh then brings the slider to 35,
    // and the count is taken afresh.
    mix().lanes[1].lowCut = 35;
    editor->refreshFromSong();
    before = undoSteps();
    typeInto (slider (1, 0), "120");
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (mix().lanes[1].lowCut, 120);
    EXPECT_EQ (hooked.back(), 120);

    panel->undo();
    EXPECT_EQ (mix().lanes[1].lowCut, 35) << "the step holds the value before the typed one";
}

TEST_F (BandMixEditorTest, TheTimerWaitsForADragAndARefreshLeavesAHeldSliderAlone)
{
    auto& lows = slider (0, 1);
    lows.mouseDown (mouseAt (lows, (float)lows.getPositionOfValue (0)));
    ASSERT_TRUE (editor->isDragging());

    // The song changes under the pressed slider and in another lane, to tell "nothing refreshed"
    // from "only the held slider skipped".
    mix().lanes[0].lows = 5;
    mix().lanes[3].highs = -4;
    editor->timerCallback();
    EXPECT_EQ (slider (3, 3).getValue(), 0.0) << "no refresh during a drag";

    lows.mouseUp (mouseAt (lows, (float)lows.getPositionOfValue (0)));
    // Stands in for the real mouse: the drag is over, but this one slider still counts as held.
    editor->isHeld = [&lows] (const juce::Component& c) { return &c == &lows; };
    editor->timerCallback();
    EXPECT_EQ (slider (3, 3).getValue(), -4.0);
    // The song holds 5 by now. The release did not write the slider's 0 over it, as the last
    // refresh below shows.
    EXPECT_EQ (lows.getValue(), 0.0) << "a held slider stays under the mouse";

    editor->isHeld = [] (const juce::Component&) { return false; };
    editor->refreshFromSong();
    EXPECT_EQ (lows.getValue(), 5.0);
}

TEST_F (BandMixEditorTest, AnUndoOrASketchLoadShowsWithinARefresh)
{
    typeInto (slider (4, 5), "40");
    ASSERT_EQ (mix().lanes[4].reverb, 40);
    panel->undo();
    waitForRefresh();
    EXPECT_EQ (slider (4, 5).getValue(), 0.0);

    riffmill::Song song;
    song.sections.add (chordtest::section ("Verse", {"C"}));
    song.bandMix.lanes[2].mids = -6;
    song.bandMix.reverbType = 3;
    // One flag drives two opposite toggles: false lights "send dry" and clears "bring mix".
    song.bandMix.sendMix = false;
    ASSERT_TRUE (panel->loadSketchJson (riffmill::sketchJsonText (song, {}, {}, {})));
    waitForRefresh();
    EXPECT_EQ (slider (2, 2).getValue(), -6.0);
    EXPECT_TRUE (editor->getReverbTypeButton (3).getToggleState());
    EXPECT_FALSE (editor->getReverbTypeButton (0).getToggleState());
    EXPECT_TRUE (editor->getSendDryToggle().getToggleState());
    EXPECT_FALSE (editor->getBringMixToggle().getToggleState());
}

TEST_F (BandMixEditorTest, ValueTextsAndDoubleClickToZero)
{
    struct Case
    {
        int column;
        double value;
        // Zero reads "Off" for low cut and compression but keeps its unit for gain and reverb, and
        // only a gain above zero gets a plus sign.
        const char* text;
    } const cases[] = {{0, 0, "Off"},  {0, 35, "35 Hz"}, {1, 3, "+3 dB"}, {2, -3, "-3 dB"},
                       {3, 0, "0 dB"}, {4, 0, "Off"},    {4, 40, "40%"},  {5, 0, "0%"}};

    // A fresh editor's boxes show the texts of 0 too.
    ASSERT_NE (textBoxOf (slider (0, 4)), nullptr);
    EXPECT_EQ (textBoxOf (slider (0, 4))->getText(), "Off");
    EXPECT_EQ (textBoxOf (slider (0, 5))->getText(), "0%");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto& s = slider (1, c.column);
        // Without a notification the box text still follows the value, but the song is not edited.
        s.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (s.getTextFromValue (s.getValue()), c.text);
        EXPECT_EQ (textBoxOf (s)->getText(), c.text);
    }

    EXPECT_EQ (editor->getSizeSlider().getTextFromValue (45), "45%");

    // A double-click, or Alt and a click, sets 0, one undo step each.
    mix().lanes[1].lowCut = 150;
    mix().lanes[1].mids = 6;
    editor->refreshFromSong();
    const auto before = undoSteps();
    slider (1, 0).mouseDoubleClick (mouseAt (slider (1, 0), 10));
    auto& mids = slider (1, 2);
    // Position 10 would otherwise pick a value of its own; with Alt held the result is 0 wherever
    // the press lands.
    mids.mouseDown (mouseAt (mids, 10, juce::ModifierKeys::altModifier));
    mids.mouseUp (mouseAt (mids, 10, juce::ModifierKeys::altModifier));
    EXPECT_EQ (mix().lanes[1].lowCut, 0);
    EXPECT_EQ (mix().lanes[1].mids, 0);
    EXPECT_EQ (slider (1, 0).getTextFromValue (slider (1, 0).getValue()), "Off");
    EXPECT_EQ (mids.getTextFromValue (mids.getValue()), "0 dB");
    EXPECT_EQ (undoSteps(), before + 2);
}

TEST_F (BandMixEditorTest, ThePresetsKeepTheReverbAndTheSendChoice)
{
    mix().reverbType = 2;
    mix().reverbSize = 70;
    mix().sendMix = false;

    editor->getCleanStartButton().triggerClick();
    // triggerClick only posts the click, so the loop has to run before the result can be read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (mix().duckBass);
    EXPECT_EQ (mix().lanes[0], (riffmill::LaneMix{150, 0, -1, 0, 0, 30}));
    EXPECT_EQ (mix().lanes[1], (riffmill::LaneMix{35, 1, 0, -1, 40, 0}));
    EXPECT_EQ (mix().lanes[5], (riffmill::LaneMix{30, 0, 0, 1, 35, 15}));
    EXPECT_TRUE (editor->getRow (1).duck->getToggleState());
    EXPECT_EQ (slider (2, 1).getValue(), 0.0);
    EXPECT_EQ (slider (2, 2).getValue(), -2.0);

    editor->getFlatButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (mix().duckBass);

    for (const auto& lane : mix().lanes)
        EXPECT_EQ (lane, riffmill::LaneMix());

    EXPECT_EQ (mix().reverbType, 2);
    EXPECT_EQ (mix().reverbSize, 70);
    EXPECT_FALSE (mix().sendMix);
    // A preset rewrites all lanes yet raises the hook once, so two presets make two calls.
    EXPECT_EQ (hooked.size(), 2u);
}

TEST_F (BandMixEditorTest, TheDrumsRowAndTheInstrumentTexts)
{
    auto& drums = editor->getRow (5);
    EXPECT_EQ (drums.instrument.getButtonText(), "Drum kit");
    EXPECT_FALSE (drums.instrument.isEnabled());
    EXPECT_EQ (drums.duck, nullptr);
    EXPECT_NE (editor->getRow (1).duck, nullptr);

    for (int lane : {0, 2, 3, 4})
        EXPECT_EQ (editor->getRow (lane).duck, nullptr);

    auto& rig = panel->getLibraryState().bandRig;
    rig.lanes[0].kind = 2;
    rig.lanes[0].pluginName = "Surge XT";
    rig.lanes[1].kind = 2;
    rig.lanes[1].pluginName = {};
    auto& song = panel->getState().song;
    song.patchBass = 33;
    // Patches outside the name table are clamped to its ends: 400 shows the last name and -3 the
    // first.
    song.patchPiano = 400;
    song.patchGuitar = -3;
    editor->refreshFromSong();

    const auto names = riffmill::gmProgramNames();
    EXPECT_EQ (editor->getRow (0).instrument.getButtonText(), "VSTi: Surge XT");
    EXPECT_EQ (editor->getRow (1).instrument.getButtonText(), names[33]) << "a VST lane without a name";
    EXPECT_EQ (editor->getRow (2).instrument.getButtonText(), names[names.size() - 1]);
    EXPECT_EQ (editor->getRow (3).instrument.getButtonText(), names[0]);
    EXPECT_EQ (editor->getRow (1).instrument.getTooltip(), "Choose the Bass sound: a GM sound or a VST instrument.");
    EXPECT_EQ (slider (1, 4).getTitle(), "Bass compression");
}

TEST_F (BandMixEditorTest, TheMasterSwitchesActOnThePlayerAndTheSettingsWithOrWithoutThePanel)
{
    // A switch set elsewhere (the Master FX window) shows at the next refresh.
    player.masterFx.setDelayOn (true);
    waitForRefresh();
    EXPECT_TRUE (editor->getMasterToggle (2).getToggleState());

    // The hook reads the song through the panel pointer, so it is taken off before the panel goes.
    // From here on mix() and undoSteps() must not be called.
    panel->onBandMixChanged = nullptr;
    panel.reset();

    editor->getMasterToggle (0).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (player.masterFx.load().eqOn);
    // The fallback of -1 tells a missing setting from one stored as off.
    EXPECT_EQ (zell::settings::getDouble ("arrangerEqOn", -1), 1.0);

    // The refresh above had already lit this toggle, so the click turns the delay off.
    editor->getMasterToggle (2).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (player.masterFx.load().delayOn);
    EXPECT_EQ (zell::settings::getDouble ("arrangerDelayOn", -1), 0.0);

    editor->getMasterSettingsButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (masterFxOpened, 1);

    // The song's controls do nothing and raise nothing.
    drag (slider (1, 0), 0, 100, 5);
    typeInto (slider (2, 1), "4");
    editor->getCleanStartButton().triggerClick();
    editor->getReverbTypeButton (1).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    editor->refreshFromSong();
    EXPECT_TRUE (hooked.empty());
    EXPECT_FALSE (editor->getReverbTypeButton (1).getToggleState());
}

TEST_F (BandMixEditorTest, TheLayoutShowsBothNotesWhole)
{
    EXPECT_EQ (editor->getHeight(), 836);
    EXPECT_EQ (editor->getNoteLabel (1).getBottom(), 836 - 16);
    EXPECT_EQ (editor->getNoteLabel (1).getHeight(), 24);
    EXPECT_EQ (editor->getColumnHeading (0).getX(), 16 + 210);
    // 758 / 6 in whole pixels gives 126.
    EXPECT_EQ (editor->getColumnHeading (0).getWidth(), (1000 - 32 - 210) / 6);
    EXPECT_EQ (editor->getReverbBox().getWidth(), (1000 - 32) / 2 - 6);
    EXPECT_EQ (editor->getMasterBox().getX(), editor->getReverbBox().getRight() + 12);
    // Row 1 starts one row height below row 0: 88 + 84 = 172.
    EXPECT_EQ (editor->getRow (1).bounds, juce::Rectangle<int> (16, 16 + 36 + 10 + 26 + 84, 968, 84));
}

//======================================================================================================================
TEST (BandMixWindowSizing, TheViewFollowsTheDisplaysUsableHeight)
{
    struct Case
    {
        int usable, height;
    } const cases[] = {{700, 630}, {330, 300}, {1200, 836}};

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine (nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>());
    SongPreviewPlayer player (engine);
    RiffmillNativePanel panel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.usable);
        BandMixWindow window (panel, player, {}, c.usable);
        EXPECT_EQ (window.getName(), "Band mix");
        auto* view = dynamic_cast<BandMixWindow::ScrollView*> (window.getContentComponent());
        ASSERT_NE (view, nullptr);
        // The 1000 of content plus the 14 of the scroll bar, so the bar covers no control and no
        // sideways scrolling is needed.
        EXPECT_EQ (view->getWidth(), 1014);
        EXPECT_EQ (view->getHeight(), c.height);
        EXPECT_EQ (view->getScrollBarThickness(), 14);
        EXPECT_FALSE (view->isHorizontalScrollBarShown());
        auto* limits = window.getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_EQ (limits->getMinimumHeight(), 300);
        EXPECT_EQ (limits->getMaximumHeight(), 836);
        // Equal limits fix the width, leaving only the height to resize.
        EXPECT_EQ (limits->getMinimumWidth(), 1014);
        EXPECT_EQ (limits->getMaximumWidth(), 1014);
        EXPECT_TRUE (window.isVisible());

        window.closeButtonPressed();
        EXPECT_FALSE (window.isVisible()) << "the close button hides it";
    }
}
