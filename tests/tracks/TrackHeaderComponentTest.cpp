/*
 * Drives the track header through its own child controls and mouse handlers and checks what
 * reaches the track, the callbacks and the undo history. A fixture supplies an edit with one audio
 * track and builds the header on first use, so a test can first change the track. Changes made by
 * the header are expected on the track at once, while changes made elsewhere show after
 * refreshFromTrack. Layout, row heights, the mono plugin, take marks and the order of recorded
 * notes are checked through the free functions that handle them.
 */
#include "../engine/EngineTestSupport.h"

#include "engine/Identifiers.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "plugins/MonoPlugin.h"
#include "plugins/OwnPluginTypes.h"
#include "timeline/TimelinePanel.h"
#include "tracks/RecordedNotes.h"
#include "tracks/TakeTracks.h"
#include "tracks/TrackHeaderComponent.h"
#include "tracks/TrackHeaderRules.h"
#include "tracks/TrackIdentifiers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Bases are built in the order they are listed and destroyed in reverse, so naming this one first
// in the fixture has JUCE's GUI running before the engine is created and until after it is gone.
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

// Positions are relative to c. The last constructor argument tells JUCE whether the mouse moved
// since the press, taken here from at differing from down, so a plain press passes the same point
// twice. The press and the event carry the same time.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, juce::Point<float> down,
                          int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now,
                             clicks, at != down);
}

juce::MouseWheelDetails wheelOf (float dx, float dy)
{
    // The braces zero the whole struct, so the flags for reversed, smooth and inertial turns are
    // false and just the two deltas vary.
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = dx;
    wheel.deltaY = dy;
    return wheel;
}

/** Clicks a toggling button as a user would: its state flips, then its click handler runs. */
void click (juce::Button& button)
{
    // The synchronous notification runs the handlers before this returns, so a test can check
    // their effect on the next line without a message loop.
    button.setToggleState (!button.getToggleState(), juce::sendNotificationSync);
}

// Members are destroyed from the last to the first: the header goes before its parent component
// and before the track reference, so it never outlives what it was built on.
struct TrackHeaderTest : protected GuiFirst, public engine::test::EngineFixture
{
    TrackHeaderTest()
    {
        // The engine must know the program's own plugin types before one can be created by name,
        // as the mono tests do. Clearing the history after the insertion lets addedUndoStep report
        // only what a test itself causes.
        zell::registerOwnPluginTypes (engine);
        track = edit.insertNewAudioTrack ({});
        edit.getUndoManager().clearUndoHistory();
    }

    TrackHeaderComponent& header()
    {
        // Built on the first call, not in the constructor, so that a test can remove the level
        // meter before a header exists. The y of 50 matters to the reorder test, which expects
        // positions in the parent.
        if (component == nullptr)
        {
            component = std::make_unique<TrackHeaderComponent> (*track);
            parent.addAndMakeVisible (*component);
            component->setBounds (0, 50, 185, 100);
        }

        return *component;
    }

    engine::VolumeAndPanPlugin& volume() const { return *track->getVolumePlugin(); }

    // True for anything recorded since the history was last cleared, so a test clears it just
    // before the step it wants to judge.
    bool addedUndoStep() const { return edit.getUndoManager().canUndo(); }

    engine::Edit& edit = createEdit();
    engine::AudioTrack::Ptr track;
    juce::Component parent;
    std::unique_ptr<TrackHeaderComponent> component;
};

TEST (TrackHeaderLayout, TheDefaultHeaderPlacesEveryControl)
{
    const auto l = zell::layoutTrackHeader (185, 100, true, true);
    using R = juce::Rectangle<int>;
    struct Case
    {
        const char* name;
        R actual, expected;
    };

    // The numbers interlock. The four buttons are 37 wide with 2 between them: 7 + 37 + 2 = 46,
    // then 85 and 124. In the top row the name ends at 6 + 54 = 60, where the mono tag starts, and
    // the tag's end at 100 leaves one pixel before the takes button. Without those two the name
    // reaches 162, the same right edge as the volume slider.
    const Case cases[]{
        {"grip", l.grip, {0, 95, 185, 5}},     {"meter", l.meter, {166, 2, 10, 96}},
        {"takes", l.takes, {101, 3, 60, 16}},  {"mono", l.mono, {60, 2, 40, 18}},
        {"name", l.name, {6, 2, 54, 18}},      {"M", l.mute, {7, 21, 37, 20}},
        {"S", l.solo, {46, 21, 37, 20}},       {"R", l.arm, {85, 21, 37, 20}},
        {"FX", l.effects, {124, 21, 37, 20}},  {"volume", l.volume, {6, 44, 156, 16}},
        {"Mon", l.monitor, {123, 65, 38, 22}}, {"In1", l.input, {80, 65, 38, 22}},
        {"pan", l.pan, {8, 68, 63, 16}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.actual, c.expected);
    }

    // Without the takes button and the tag the name takes the whole row.
    EXPECT_EQ (zell::layoutTrackHeader (185, 100, false, false).name, R (6, 2, 156, 18));
}

TEST_F (TrackHeaderTest, ShorterHeadersDropTheLowerRows)
{
    struct Case
    {
        int height;
        bool volume, panMonitorInput;
        int volumeHeight;
    };

    // The heights sit in pairs on both sides of a limit: the volume row appears at 56 and the last
    // row at 88. In between the slider takes the header's height less 46, up to 16: 56 gives 10,
    // 60 gives 14, and 87 would give 41 but stays at 16.
    const Case cases[]{{40, false, false, 0}, {55, false, false, 0}, {56, true, false, 10},
                       {60, true, false, 14}, {87, true, false, 16}, {88, true, true, 16}};

    auto& h = header();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        h.setSize (185, c.height);
        EXPECT_TRUE (h.nameLabel.isVisible() && h.muteButton.isVisible() && h.effectsButton.isVisible());
        EXPECT_EQ (h.volumeSlider.isVisible(), c.volume);

        if (c.volume)
            EXPECT_EQ (h.volumeSlider.getHeight(), c.volumeHeight);

        for (juce::Component* row4 :
             std::initializer_list<juce::Component*>{&h.panSlider, &h.monitorButton, &h.inputButton})
            EXPECT_EQ (row4->isVisible(), c.panMonitorInput);
    }
}

TEST_F (TrackHeaderTest, SoloUnmutesAndTheButtonsReportAfterChangingTheTrack)
{
    auto& h = header();
    std::vector<std::pair<char, bool>> reports;
    h.onMuteChanged = [&] (bool on)
    {
        // Checked inside the callback, this proves the order: the track has already changed when
        // the listener hears of it.
        EXPECT_EQ (track->isMuted (false), on);
        reports.push_back ({'M', on});
    };
    h.onSoloChanged = [&] (bool on)
    {
        EXPECT_EQ (track->isSolo (false), on);
        reports.push_back ({'S', on});
    };

    click (h.muteButton);
    EXPECT_TRUE (track->isMuted (false));

    click (h.soloButton);
    EXPECT_TRUE (track->isSolo (false));
    EXPECT_FALSE (track->isMuted (false));
    // No refresh has run since the click, so the solo handler must have updated the mute button
    // itself.
    EXPECT_FALSE (h.muteButton.getToggleState());

    click (h.soloButton);
    EXPECT_FALSE (track->isSolo (false));
    // Ending the solo does not bring back the mute that the solo removed.
    EXPECT_FALSE (track->isMuted (false));

    // There is no {'M', false}: the unmuting done by solo is not reported through onMuteChanged.
    const std::vector<std::pair<char, bool>> expected{{'M', true}, {'S', true}, {'S', false}};
    EXPECT_EQ (reports, expected);

    // A track muted elsewhere shows on the next refresh.
    track->setMute (true);
    h.refreshFromTrack();
    EXPECT_TRUE (h.muteButton.getToggleState());
}

TEST_F (TrackHeaderTest, AHeaderWhoseTrackWasDeletedStaysSafeAndWritesNothing)
{
    auto& h = header();
    const auto name = track->getName();
    bool reported = false;
    h.onMuteChanged = [&] (bool) { reported = true; };

    // The timeline's timer may reach the header before its rebuild drops it, after the last other reference went.
    edit.deleteTrack (track.get());
    edit.getUndoManager().clearUndoHistory();
    // From here the fixture's track is null, so volume() and other helpers that use it must not be
    // called. The header's own reference keeps the track object alive, which is why getTrack() can
    // still be asked.
    track = nullptr;

    h.refreshFromTrack();
    EXPECT_EQ (h.nameLabel.getText(), name);
    EXPECT_FALSE (h.getTrack().isPartOfEdit());

    click (h.muteButton);
    h.volumeSlider.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_FALSE (reported);
    EXPECT_FALSE (h.getTrack().isMuted (false));
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

TEST_F (TrackHeaderTest, TheSlidersSetTheFaderAndPanSnapsToTheCentre)
{
    auto& h = header();
    h.volumeSlider.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_NEAR (volume().getVolumeDb(), -6.0f, 0.01f);

    struct Case
    {
        double slider;
        float pan;
    };

    for (const auto& c : {Case{0.5, 0.5f}, Case{0.004, 0.0f}, Case{-0.005, 0.0f}, Case{-0.01, -0.01f}})
    {
        SCOPED_TRACE (c.slider);
        // A slider sends nothing when its value stays the same, so each case first moves silently
        // to 0.3, which makes the next call a real change. The cases place the edge of the snap
        // between 0.005, which becomes 0, and 0.01, which is kept.
        h.panSlider.setValue (0.3, juce::dontSendNotification);
        h.panSlider.setValue (c.slider, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (volume().getPan(), c.pan);
    }

    // Changes made elsewhere come back on the next refresh.
    volume().setVolumeDb (-20.0f);
    volume().setPan (-1.0f);
    h.refreshFromTrack();
    EXPECT_NEAR (h.volumeSlider.getValue(), -20.0, 0.01);
    EXPECT_DOUBLE_EQ (h.panSlider.getValue(), -1.0);
}

TEST_F (TrackHeaderTest, TheGripAsksForHeightsAndTheTimelineKeepsThemWithoutUndo)
{
    auto& h = header();
    std::vector<int> asked;
    // The header only asks for a height; storing it is left to the listener. The component is not
    // resized here and stays 100 high, so each drag is measured from 100.
    h.onHeightChanged = [&] (int height)
    {
        asked.push_back (height);
        zell::applyTrackHeightRequest (*track, height);
    };

    const auto press = [&] (float y) { h.grip.mouseDown (mouseAt (h.grip, {10.0f, y}, {}, {10.0f, y})); };
    // The press point stays at y = 2 through all the drags, so the change is y - 2 and not the
    // distance from the previous drag.
    const auto dragTo = [&] (float y) { h.grip.mouseDrag (mouseAt (h.grip, {10.0f, y}, {}, {10.0f, 2.0f})); };

    press (2.0f);
    dragTo (2.0f - 30.0f);
    EXPECT_EQ (zell::rowHeightOf (*track, 100), 70);
    dragTo (2.0f - 500.0f);
    EXPECT_EQ (zell::rowHeightOf (*track, 100), 40);
    dragTo (2.0f + 900.0f);
    EXPECT_EQ (zell::rowHeightOf (*track, 100), 600);
    h.grip.mouseDoubleClick (mouseAt (h.grip, {10.0f, 2.0f}, {}, {10.0f, 2.0f}, 2));
    EXPECT_FALSE (track->state.hasProperty (zell::trackHeightProperty));
    EXPECT_EQ (zell::rowHeightOf (*track, 100), 100);

    // These are the raw requests, before the row limits of 40 and 600 apply. A drag of -30 asks
    // for 100 - 30 = 70, and 900 asks for 1000. At -500 the sum would be -400 but 1 is asked,
    // which keeps it apart from 0, the double click's request to drop the stored height.
    EXPECT_EQ (asked, (std::vector<int>{70, 1, 1000, 0}));
    EXPECT_FALSE (addedUndoStep());
}

TEST_F (TrackHeaderTest, AReorderDragStartsAtFivePixels)
{
    auto& h = header();
    std::vector<int> drags, drops;
    h.onReorderDrag = [&] (int y) { drags.push_back (y); };
    h.onReorderDrop = [&] (int y) { drops.push_back (y); };
    int selects = 0;
    h.onSelect = [&] (juce::ModifierKeys) { ++selects; };

    const juce::Point<float> down{90.0f, 10.0f};
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    // From y = 10 to 14 is 4 pixels, one too few, so neither a drag nor a drop is reported. The
    // next gesture goes from 10 to 5, exactly 5 pixels, and reports 50 + 5 = 55.
    h.mouseDown (mouseAt (h, down, left, down));
    h.mouseDrag (mouseAt (h, {90.0f, 14.0f}, left, down));
    h.mouseUp (mouseAt (h, {90.0f, 14.0f}, {}, down));
    EXPECT_TRUE (drags.empty());
    EXPECT_TRUE (drops.empty());

    h.mouseDown (mouseAt (h, down, left, down));
    h.mouseDrag (mouseAt (h, {90.0f, 5.0f}, left, down));
    h.mouseUp (mouseAt (h, {90.0f, 5.0f}, {}, down));
    EXPECT_EQ (drags, std::vector<int>{55}); // in the parent, where the header sits at y = 50
    EXPECT_EQ (drops, std::vector<int>{55});
    // Both left presses selected the track, whether or not a drag came of them.
    EXPECT_EQ (selects, 2);

    // A right press is the menu's, not a selection.
    h.mouseDown (mouseAt (h, down, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), down));
    EXPECT_EQ (selects, 2);
}

TEST_F (TrackHeaderTest, TheWheelReachesItsHooksAndTheSlidersPassModifiedTurnsOn)
{
    auto& h = header();
    std::vector<std::pair<char, float>> hooks;
    h.onWheelScroll = [&] (float d) { hooks.push_back ({'s', d}); };
    h.onWheelResize = [&] (float d) { hooks.push_back ({'r', d}); };
    const juce::Point<float> at{20.0f, 5.0f};

    // In both turns the delta of larger size is the one passed on: -0.3 over 0.1 to scroll, then
    // with ctrl 0.4 over 0.2 to resize.
    h.mouseWheelMove (mouseAt (h, at, {}, at), wheelOf (0.1f, -0.3f));
    h.mouseWheelMove (mouseAt (h, at, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), at), wheelOf (0.4f, 0.2f));

    const auto before = h.volumeSlider.getValue();
    h.volumeSlider.mouseWheelMove (
        mouseAt (h.volumeSlider, at, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), at), wheelOf (0.0f, 0.5f));
    h.volumeSlider.mouseWheelMove (
        mouseAt (h.volumeSlider, at, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), at), wheelOf (0.0f, 0.5f));
    EXPECT_EQ (h.volumeSlider.getValue(), before);

    const std::vector<std::pair<char, float>> expected{{'s', -0.3f}, {'r', 0.4f}, {'s', 0.5f}, {'r', 0.5f}};
    EXPECT_EQ (hooks, expected);

    // Without a modifier the slider keeps the turn for itself: its value moves and the hooks get
    // no further entry.
    h.volumeSlider.mouseWheelMove (mouseAt (h.volumeSlider, at, {}, at), wheelOf (0.0f, 0.5f));
    EXPECT_NE (h.volumeSlider.getValue(), before);
    EXPECT_EQ (hooks.size(), expected.size());
}

TEST_F (TrackHeaderTest, ArmingSwitchesTheMeterToTheInputAtTheNextRefresh)
{
    auto& h = header();
    // The fixture owns the header, so the header outlives this local measurer. The test therefore
    // has to disarm and refresh before it returns, and the last check on hasClients confirms that
    // the header has let go.
    engine::LevelMeasurer input;
    bool armed = false;
    h.isArmed = [&] { return armed; };
    h.getInputLevelMeasurer = [&] { return &input; };
    const auto* output = &track->getLevelMeterPlugin()->measurer;

    h.refreshFromTrack();
    EXPECT_EQ (h.getMeterSource(), output);

    armed = true;
    // Arming alone changes nothing; the source is chosen anew only when the header refreshes.
    EXPECT_EQ (h.getMeterSource(), output);
    h.refreshFromTrack();
    EXPECT_EQ (h.getMeterSource(), &input);
    EXPECT_TRUE (h.armButton.getToggleState());

    // The level comes from the input's measurer, read once.
    const float loud[]{0.5f, 0.5f};
    const float* channels[]{loud, loud + 1};
    // Two channels of one sample each, the second pointer aimed at the second value. A peak of 0.5
    // is 20 * log10 (0.5) = -6.02 dB. Reading clears the measurer, so the refresh after that finds
    // -100.
    input.processChannels (channels, 2, 1);
    h.refreshFromTrack();
    EXPECT_NEAR (h.getMeterLevels().first, -6.02f, 0.01f);
    EXPECT_NEAR (h.getMeter().getLeftLevel(), -6.02f, 0.01f) << "the meter shows what was read";
    h.refreshFromTrack();
    EXPECT_EQ (h.getMeterLevels().first, -100.0f);

    armed = false;
    h.refreshFromTrack();
    EXPECT_EQ (h.getMeterSource(), output);
    EXPECT_FALSE (h.armButton.getToggleState());
    EXPECT_FALSE (input.hasClients());
}

TEST_F (TrackHeaderTest, ARemovedLevelMeterComesBackWithTheNextHeaderOutsideTheUndoHistory)
{
    track->getLevelMeterPlugin()->deleteFromParent();
    edit.getUndoManager().clearUndoHistory();
    ASSERT_EQ (track->getLevelMeterPlugin(), nullptr);

    auto& h = header();
    // No refresh has run yet, so building the header is what put the meter back. It belongs at the
    // end of the list, and the later check shows that its insertion left nothing to undo.
    ASSERT_NE (track->getLevelMeterPlugin(), nullptr);
    EXPECT_EQ (track->pluginList.indexOf (track->getLevelMeterPlugin()), track->pluginList.size() - 1);
    EXPECT_EQ (h.getMeterSource(), &track->getLevelMeterPlugin()->measurer);
    h.refreshFromTrack();
    EXPECT_FALSE (addedUndoStep());

    // Once the meter is gone for good the header reads nothing.
    track->getLevelMeterPlugin()->deleteFromParent();
    // A removed plugin may linger until the engine's deleter runs; forcing that now makes the
    // measurer really disappear before the header is refreshed.
    engine.getPluginDeleter().deleteAllNow();
    h.refreshFromTrack();
    EXPECT_EQ (h.getMeterLevels(), std::make_pair (-100.0f, -100.0f));
    EXPECT_LE (h.getMeter().getLeftLevel(), -60.0f) << "without a measurer the meter shows nothing";
}

TEST_F (TrackHeaderTest, AnEmptiedVolumeCurveIsResetOnceWithoutAnUndoStep)
{
    auto& h = header();
    auto& parameter = *volume().volParam;
    auto& um = edit.getUndoManager();
    // The fader at its default: putting the value back writes the property, which must not become an undo step.
    const auto value = parameter.getCurrentValue();
    parameter.getCurve().addPoint (0.0, 0.9f, 0.0f, &um);
    h.refreshFromTrack();
    EXPECT_EQ (parameter.getCurve().getNumPoints(), 1); // a curve with points is left alone

    parameter.getCurve().clear (&um);
    // The starting point of the test: the curve has no points left, yet the parameter still counts
    // as automated. Without this state the refresh would have nothing to reset and the checks
    // below would prove nothing.
    ASSERT_TRUE (parameter.isAutomationActive());
    um.clearUndoHistory();

    h.refreshFromTrack();
    EXPECT_FALSE (addedUndoStep());
    EXPECT_FLOAT_EQ (parameter.getCurrentValue(), value);

    // Once only: a second refresh leaves a fader set since alone.
    volume().setVolumeDb (-12.0f);
    um.clearUndoHistory();
    // Had the reset run again, it would have pulled the fader from -12 dB back to its earlier
    // value.
    h.refreshFromTrack();
    EXPECT_NEAR (volume().getVolumeDb(), -12.0f, 0.01f);
    EXPECT_FALSE (addedUndoStep());
}

TEST_F (TrackHeaderTest, TheTakesButtonAndTheMonoTagFollowTheTrack)
{
    auto& h = header();
    EXPECT_FALSE (h.takesButton.isVisible());

    struct Case
    {
        int count;
        bool hidden;
        const char* text;
        const char* tooltip;
    };

    // The flag selects both the sign and the offer: hidden lanes show "+" and a tooltip to show
    // them, visible lanes "-" and one to hide them. The count selects between "take" and "takes".
    for (const auto& c : {Case{1, true, "+ 1 take", "Show this track's take lanes"},
                          Case{2, false, "- 2 takes", "Hide this track's take lanes"}})
    {
        SCOPED_TRACE (c.text);
        h.setTakeLanes (c.count, c.hidden);
        EXPECT_TRUE (h.takesButton.isVisible());
        EXPECT_EQ (h.takesButton.getButtonText(), c.text);
        EXPECT_EQ (h.takesButton.getTooltip(), c.tooltip);
    }

    h.setTakeLanes (0, true);
    EXPECT_FALSE (h.takesButton.isVisible());

    zell::setTrackMono (*track, true);
    h.refreshFromTrack();
    EXPECT_TRUE (h.monoTag.isVisible());
    // With the takes button gone the tag moves right to fill the row's end: 122 + 40 = 162. With
    // that button shown, the layout test has it at 60.
    EXPECT_EQ (h.monoTag.getBounds(), juce::Rectangle<int> (122, 2, 40, 18));
    zell::setTrackMono (*track, false);
    h.refreshFromTrack();
    EXPECT_FALSE (h.monoTag.isVisible());
}

TEST_F (TrackHeaderTest, PaintingShowsColourFreezeAndSelection)
{
    auto& h = header();
    track->setColour (juce::Colour (0xffe74c3c));
    const auto paint = [&]
    {
        // A software image keeps its pixels in memory, where getPixelAt can read them. Calling
        // paint directly draws the header's own picture without its child controls, so the sampled
        // points are not covered by a slider or button.
        juce::Image image (juce::Image::ARGB, h.getWidth(), h.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        h.paint (g);
        return image;
    };

    auto image = paint();
    EXPECT_EQ (image.getPixelAt (2, 50), juce::Colour (0xffe74c3c));
    EXPECT_EQ (image.getPixelAt (90, 99), juce::Colour (0xff121317));
    const auto plain = image.getPixelAt (90, 50);

    track->state.setProperty (engine::IDs::frozen, true, nullptr);
    image = paint();
    // The tint for a frozen track is compared with the plain pixel, not with an exact colour, so
    // the shade may change as long as blue rises by more than 20.
    EXPECT_GT (image.getPixelAt (90, 50).getBlue(), plain.getBlue() + 20);

    track->state.setProperty (engine::IDs::frozen, false, nullptr);
    h.setSelected (true);
    image = paint();
    EXPECT_EQ (image.getPixelAt (0, 50), juce::Colour (0xff1abc9c));
    EXPECT_GT (image.getPixelAt (90, 50).getGreen(), plain.getGreen());
}

TEST_F (TrackHeaderTest, MonoGoesAfterTheLastInstrumentAndOnlyOnce)
{
    auto& cache = edit.getPluginCache();
    auto& list = track->pluginList;
    // Returns how many mono plugins the list holds and the position of the last one, or 0 and -1
    // when there are none.
    const auto monoIndex = [&]
    {
        int count = 0, index = -1;

        for (int i = 0; i < list.size(); ++i)
            if (dynamic_cast<zell::MonoPlugin*> (list[i]) != nullptr)
                ++count, index = i;

        return std::make_pair (count, index);
    };

    // The default volume and level plugins come first: with no instrument the mono sum goes to the top.
    zell::setTrackMono (*track, true);
    EXPECT_EQ (monoIndex(), std::make_pair (1, 0));
    zell::setTrackMono (*track, false);
    EXPECT_EQ (monoIndex().first, 0);

    // Appended in this order, the second instrument lies two places after the first, with an
    // equaliser between them. The mono plugin must come after that second one and before the
    // compressor, so at first + 3.
    for (const auto* type : {"4osc", "4bandEq", "4osc", "compressor"})
        list.insertPlugin (cache.createNewPlugin (type, {}), list.size());

    const auto first = list.indexOf (list.findFirstPluginOfType<engine::FourOscPlugin>());
    ASSERT_GE (first, 0);
    zell::setTrackMono (*track, true);
    // The repeated call must find the plugin already there; a second one would make the count 2.
    zell::setTrackMono (*track, true);
    EXPECT_EQ (monoIndex(), std::make_pair (1, first + 3));

    // Several mono plugins (an older project) all go when MONO is switched off.
    list.insertPlugin (cache.createNewPlugin (zell::MonoPlugin::xmlTypeName, {}), 0);
    // The insertion above bypasses setTrackMono, so the list now holds two mono plugins and a
    // removal that stopped at the first would leave one.
    zell::setTrackMono (*track, false);
    EXPECT_EQ (monoIndex().first, 0);
    EXPECT_FALSE (zell::hasMonoPlugin (*track));
}

TEST_F (TrackHeaderTest, ATakeMarkIsTheParentsDecimalIdAndOutlivesAnUndo)
{
    auto take = edit.insertNewAudioTrack ({nullptr, track.get()});
    auto& um = edit.getUndoManager();
    // A fresh transaction limits the undo to the steps that follow. The track's name going back to
    // "Track 1" proves that the undo took effect, while the mark made in the same stretch stays.
    um.beginNewTransaction();
    track->setName ("Vox");
    zell::markAsTakeOf (*take, *track);
    EXPECT_EQ (take->state[zell::IDs::zellTakeOf].toString(), juce::String (track->itemID.getRawID()));
    um.undo();
    EXPECT_EQ (track->getName(), "Track 1");
    EXPECT_TRUE (zell::isTakeTrackOf (*take, *track));

    const auto choices = zell::trackColourChoices();
    ASSERT_EQ (choices.size(), 10);
    EXPECT_EQ (choices[305 - 301].name, "Red");
    EXPECT_EQ (choices[305 - 301].colour, juce::Colour (0xffe74c3c));
    EXPECT_EQ (choices[306 - 301].colour, juce::Colour (0xffe67e22));
}
} // namespace

namespace
{
TEST (RecordedNoteOrder, ByStartThenByClipOrder)
{
    // At beat 1 the note of clip 2 is listed before that of clip 1. The sort is stable, so
    // comparing starts alone would leave 64 ahead of 62; only the clip order in the last field
    // turns them round.
    std::vector<zell::RecordedNote> notes{{nullptr, nullptr, 2.0, 60, 2},
                                          {nullptr, nullptr, 1.0, 64, 2},
                                          {nullptr, nullptr, 1.0, 62, 1},
                                          {nullptr, nullptr, 0.5, 67, 3}};
    std::stable_sort (notes.begin(), notes.end(), zell::isRecordedNoteBefore);

    std::vector<int> pitches;

    for (const auto& n : notes)
        pitches.push_back (n.pitch);

    EXPECT_EQ (pitches, (std::vector<int>{67, 62, 64, 60})); // at beat 1 clip 1's note comes before clip 2's
}
} // namespace
