/*
 * Builds real panels and widgets and checks them from the outside: pixels painted into an image,
 * texts and states read through accessors, keys handed straight to the panel, and files left on
 * disk. The first group of tests needs no window, because painting and key handling are called
 * directly. The mouse tests put a host window on the desktop first, then send moves, presses and
 * releases through its native peer, so hit testing and click detection run as they do for a user.
 * Panels are local to their test, so their destructors, which write the scratch sketch, run while
 * the data folder still exists.
 */
#include "../../app/UiTestSupport.h"

#include "app/Palette.h"
#include "app/RiffmillLookAndFeel.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../../platform/X11TestDisplay.h"
#undef KeyPress // Xlib's, which hides the framework's
#include "../model/ModelTestHost.h"

namespace
{
/** A panel over a data folder of its own. */
class RiffmillNativePanelTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the data folder is in place
    // before the framework starts and outlives its shutdown. Swapping the two would reverse both.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
};

// Paints the component with its children into an image of the same size, so a pixel's coordinates
// are the component's own. It needs no peer, which lets the painting test run without a window.
juce::Image snapshot (juce::Component& component)
{
    auto image = uitest::blankImage (component.getWidth(), component.getHeight());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** Mouse input as the window system gives it, through the host's peer; the pointer goes there too, since the
    framework asks the display where it is. */
void mouse (juce::Component& host, juce::Point<float> at, juce::ModifierKeys buttons)
{
    // The pointer takes whole pixels while the event below keeps the fraction of the position.
    juce::Desktop::setMousePosition (host.localPointToGlobal (at).roundToInt());
    // getPeer() is null until the component has a native window, so host must already be on the
    // desktop. The position is read in that window's coordinates, not in those of the child under
    // test.
    host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                      juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

/** A press at a point, drags to each offset in turn, and the release at the last one. */
void pressDragRelease (juce::Component& host, juce::Point<float> start, std::vector<float> offsets,
                       juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    // A move without buttons first brings the pointer over the target; the second call at the same
    // point is then seen as the button going down.
    mouse (host, start, {});
    mouse (host, start, button);
    auto last = start;

    // Offsets count from the start and not from the previous point: {30, 2} moves 30 px right and
    // then back to 2 px right of the press. With no offsets, the release comes where the press
    // was.
    for (auto offset : offsets)
        mouse (host, last = start.translated (offset, 0.0f), button);

    // Empty modifiers after a held button are what the framework takes as the release.
    mouse (host, last, {});
    // A second press right away must not count as a double click of the first.
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 20);
}
} // namespace

TEST_F (RiffmillNativePanelTest, PaintsThePaletteAndLaysOutTheStripByWidth)
{
    RiffmillNativePanel panel;
    EXPECT_EQ (panel.getWidth(), 1100);
    EXPECT_EQ (panel.getHeight(), 720);
    EXPECT_EQ (&panel.getLookAndFeel(), &riffmill::lookAndFeel());
    EXPECT_TRUE (panel.getWantsKeyboardFocus());

    const auto image = snapshot (panel);
    const auto at = [&image] (int x, int y) { return image.getPixelAt (x, y).getARGB(); };
    // The samples run down column 5, near the left edge. Rows 282 and 283 are two separate
    // outlines that touch: the header ends with the first and the toolbar starts with the second.
    // The toolbar fills rows 283 to 334, 52 in all, so row 335 is window background again.
    EXPECT_EQ (at (5, 500), zell::palette::window.getARGB()) << "background";
    EXPECT_EQ (at (5, 100), zell::palette::panel.getARGB()) << "header";
    EXPECT_EQ (at (5, 282), zell::palette::outline.getARGB()) << "the header's bottom row";
    EXPECT_EQ (at (5, 283), zell::palette::outline.getARGB()) << "the toolbar's top row";
    EXPECT_EQ (at (5, 300), zell::palette::panel.getARGB()) << "toolbar";
    EXPECT_EQ (at (5, 334), zell::palette::panel.getARGB()) << "the toolbar's last row";
    EXPECT_EQ (at (5, 335), zell::palette::window.getARGB()) << "under the toolbar";

    struct Case
    {
        int width;
        bool stripShows;
    };

    // Going back to 1100 after 1057 checks that the strip returns and is not just hidden for good.
    // The exact width of the switch is not pinned, only these two sides of it.
    for (const auto& c : {Case{1100, true}, Case{1057, false}, Case{1100, true}})
    {
        SCOPED_TRACE (c.width);
        panel.setSize (c.width, 720);
        EXPECT_EQ (panel.getFeatureBlocksLabel().isVisible(), c.stripShows);
        EXPECT_EQ (panel.getFeatureButtons()[0]->isVisible(), c.stripShows);
        EXPECT_FALSE (panel.getFeatureButtons()[1]->isVisible()) << "only the first empty feature track shows";
        EXPECT_EQ (panel.getBlockButtons()[3]->isVisible(), c.stripShows);
    }

    // The panel is 1100 wide again here, so lack of room does not explain why these are hidden.
    for (auto* hidden : std::initializer_list<juce::Component*>{
             &panel.getPasteChordsButton(), &panel.getLyricsPromptButton(), &panel.getUndoButton(),
             &panel.getRedoButton(), &panel.getFullVoicingsToggle(), &panel.getTransposeLabel(),
             &panel.getTransposeDownButton(), &panel.getTransposeUpButton(), &panel.getLiveChordsButton(),
             &panel.getSingleFingerButton(), &panel.getFreeRunButton(), &panel.getFillButton(), &panel.getOnBarButton(),
             &panel.getSplitBox(), &panel.getLeadBox(), &panel.getMomentaryButton()})
    {
        // A component that was never added is also invisible by default, so the parent check is
        // what tells a hidden control from a forgotten one.
        EXPECT_EQ (hidden->getParentComponent(), &panel);
        EXPECT_FALSE (hidden->isVisible());
    }
}

TEST_F (RiffmillNativePanelTest, BuildsTheControlsWithTheirTextsAndItems)
{
    RiffmillNativePanel panel;

    const auto items = [] (const juce::ComboBox& box)
    {
        juce::StringArray texts;

        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));

        return texts;
    };
    EXPECT_EQ (items (panel.getMeterBox()), juce::StringArray ("4/4", "3/4", "2/4", "6/8", "12/8", "2/2"));
    EXPECT_EQ (items (panel.getKeyBox()).size(), 12);
    EXPECT_EQ (items (panel.getKeyBox())[1], "C#/Db");
    EXPECT_EQ (items (panel.getFeelBox())[0], "Feel: Default");
    EXPECT_EQ (items (panel.getGenreBox()), panel.getLibraryState().genreNames);
    EXPECT_EQ (items (panel.getSplitBox()), juce::StringArray ("No split", "Split C3", "Split C4", "Split C5"));
    // Selected ids are not indices: id 0 means that nothing is chosen, so a first choice has id 1
    // while its index is 0.
    EXPECT_EQ (panel.getSplitBox().getSelectedId(), 1);
    EXPECT_EQ (items (panel.getLeadBox())[6], "Strings");
    EXPECT_EQ (panel.getLeadBox().getSelectedId(), 1);
    EXPECT_EQ (items (panel.getPartBox())[0], "Whole song");
    // "Whole song" takes index 0, so the section at index n is item n + 1, and one section gives
    // two items.
    EXPECT_EQ (items (panel.getPartBox()).size(), panel.getState().song.sections.size() + 1);

    EXPECT_EQ (panel.getLaneLabels().size(), 6);
    EXPECT_EQ (panel.getLaneLabels()[5]->getText(), "Drums");
    EXPECT_EQ (panel.getInstrumentButtons().size(), 5) << "the drum lane has no instrument button";
    EXPECT_EQ (panel.getLaneLevelSliders()[0]->getValue(), 100.0);
    EXPECT_EQ (panel.getLaneLevelSliders()[0]->getMaximum(), 127.0);
    // The colours are written out as numbers so that a change in the shared colours shows up here
    // instead of moving both sides of the comparison.
    EXPECT_EQ (panel.getSoloButtons()[0]->findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xffd9a441u);
    EXPECT_EQ (panel.getMuteButtons()[0]->findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff6b3540u);
    EXPECT_EQ (panel.getSendButton().getButtonText(), "Send to Zellbox");
    EXPECT_EQ (panel.getSendButton().findColour (juce::TextButton::buttonColourId).getARGB(), 0xff2f8a8fu);
    EXPECT_EQ (panel.getBiabButton().getButtonText(), "Chords to BiaB");
    EXPECT_EQ (panel.getMasterSlider().getValue(), 0.75);
    EXPECT_EQ (panel.getTransposeDownButton().getButtonText(), juce::String::fromUTF8 ("\xe2\x99\xad"));
    EXPECT_EQ (panel.getFeatureBlocksLabel().getText(), "Feature / Blocks");
    EXPECT_EQ (panel.getLibraryState().bandRig.name, "Default (GM)");
    EXPECT_FLOAT_EQ (panel.getLibraryState().bandRig.masterGain, 0.75f);
    EXPECT_EQ (panel.getSongState().introStyle, "sticks");
    EXPECT_EQ (panel.getSongState().countInLevel, 70);
    // The poll has to run from construction on, without a window or a first user action; 200 ms is
    // five ticks a second.
    EXPECT_TRUE (panel.getBandPoll().isTimerRunning());
    EXPECT_EQ (panel.getBandPoll().getTimerInterval(), 200);
}

// The return value of keyPressed decides where a key goes: true ends it at the panel, false lets
// the framework offer it to the parents.
TEST_F (RiffmillNativePanelTest, TakesItsOwnKeysAndPassesTheRestOn)
{
    RiffmillNativePanel panel;
    int saves = 0;
    panel.onSaveProject = [&saves] { ++saves; };

    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier,
               alt = juce::ModifierKeys::altModifier;

    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool consumed;
    };

    // A KeyPress holds a key code, modifiers and a typed character. The "typed" cases have code 0,
    // so a panel that compared codes alone would miss them. The refused cases differ from the
    // accepted ones by a modifier or a letter, which guards against matching too loosely.
    const Case cases[] = {
        {"T", juce::KeyPress ('T', 0, 't'), true},
        {"t typed", juce::KeyPress (0, 0, 't'), true},
        {"Ctrl+Z", juce::KeyPress ('Z', ctrl, 0), true},
        {"Ctrl+z typed", juce::KeyPress (0, ctrl, 'z'), true},
        {"Ctrl+Y", juce::KeyPress ('Y', ctrl, 0), true},
        {"Ctrl+Shift+Z", juce::KeyPress ('Z', ctrl | shift, 0), true},
        {"Ctrl+T", juce::KeyPress ('T', ctrl, 0), false},
        {"Shift+T", juce::KeyPress ('T', shift, 'T'), false},
        {"Alt+T", juce::KeyPress ('T', alt, 0), false},
        {"Z alone", juce::KeyPress ('Z', 0, 'z'), false},
        {"Ctrl+S is the window's", juce::KeyPress ('S', ctrl, 0), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (panel.keyPressed (c.key), c.consumed);
    }

    // Ctrl+S must be refused and also must not reach the save callback on the way.
    EXPECT_EQ (saves, 0);
}

TEST_F (RiffmillNativePanelTest, DestroyingThePanelSavesItsSongAsTheScratchSketch)
{
    {
        // The inner scope ends the panel's life before the file is looked at, since the destructor
        // does the saving.
        RiffmillNativePanel panel;
        EXPECT_EQ (panel.getTitleLabel().getText(), "Riffmill  -  (unsaved sketch)");

        panel.getState().song.bpm = 123;
        // The rows hold the sections being edited.
        panel.getSectionRows()[0]->section.id = "Left behind";
    }

    const auto file = riffmill::scratchSketchFile();
    ASSERT_TRUE (file.existsAsFile());

    // Python's parser reads the file, so the check does not lean on the code that wrote it.
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray{
        ZELLBOX_TEST_PYTHON, "-c",
        "import json, sys; d = json.load(open(sys.argv[1], encoding='utf-8')); print(d['bpm'], d['sections'][0]['id'])",
        file.getFullPathName()}));
    // Reading until the output ends comes before the wait; a child blocked on a full pipe would
    // otherwise never finish. An error from Python lands in the same text and so shows in the
    // failed comparison.
    const auto out = python.readAllProcessOutput().trim();
    python.waitForProcessToFinish (10000);
    EXPECT_EQ (out, "123 Left behind");
}

TEST_F (RiffmillNativePanelTest, TheLastNamedSketchComesBackWithItsName)
{
    riffmill::Song song;
    riffmill::Section chorus;
    chorus.id = "Chorus";
    chorus.chords.add (riffmill::Chord());
    song.sections.add (chorus);
    riffmill::sketchesFolder().createDirectory();
    ASSERT_TRUE (
        riffmill::writeSketchFile (riffmill::sketchFileFor ("Summer"), riffmill::sketchJsonText (song, {}, {}, {})));
    // The sketch and this setting must both be stored before the panel is built, because its
    // constructor restores the song.
    host.setSetting ("rmLastSketch", "Summer");

    RiffmillNativePanel panel;
    EXPECT_EQ (panel.getState().sketchName, "Summer");
    EXPECT_EQ (panel.getTitleLabel().getText(), "Riffmill  -  Summer");
    EXPECT_FALSE (panel.getStarterButton().isVisible()) << "a named sketch offers no song starter";
    EXPECT_EQ (panel.getPartBox().getItemText (1), "Chorus");
}

//==============================================================================
class RiffmillPanelMouseTest : public RiffmillNativePanelTest
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();
        hostWindow.setSize (400, 200);
        // This creates the peer that mouse() sends its events through.
        hostWindow.addToDesktop (0);
        hostWindow.setVisible (true);
    }

    juce::Component hostWindow;
};

TEST_F (RiffmillPanelMouseTest, TheDragOutButtonFiresOncePerDragAndClicksOtherwise)
{
    RiffmillNativePanel::DragOutButton button;
    button.setBounds (20, 20, 200, 40);
    hostWindow.addAndMakeVisible (button);
    int clicks = 0, drags = 0;
    button.onClick = [&clicks] { ++clicks; };
    button.onDragOut = [&drags] { ++drags; };

    struct Case
    {
        const char* name;
        std::vector<float> offsets;
        int clicks, drags;
    };

    // The distance is rounded to whole pixels and must exceed 6: 6.4 gives 6 and stays a click,
    // 6.6 gives 7 and drags. The button spans x 20 to 220 and the longest drag ends at 40 + 120 =
    // 160, so a missing click is due to the drag and not to leaving the button. Once fired, a
    // return to 2 px does not turn the drag back into a click.
    const Case cases[] = {
        {"still", {}, 1, 0},
        {"6 px is a click", {3.0f, 6.0f}, 1, 0},
        {"6.4 px rounds to 6", {6.4f}, 1, 0},
        {"6.6 px rounds to 7", {6.6f}, 0, 1},
        {"7 px fires once however far the drag goes", {7.0f, 20.0f, 60.0f, 120.0f}, 0, 1},
        {"back over the button before the release", {30.0f, 2.0f}, 0, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clicks = drags = 0;
        pressDragRelease (hostWindow, {40.0f, 40.0f}, c.offsets);
        EXPECT_EQ (clicks, c.clicks);
        EXPECT_EQ (drags, c.drags);
        // Every release is inside the button, so it must end up hovered, not stuck down after a
        // drag.
        EXPECT_EQ (button.getState(), juce::Button::buttonOver);
    }
}

TEST_F (RiffmillPanelMouseTest, AClickLabelTakesOnlyLeftClicksThatDidNotDrag)
{
    ClickLabel label;
    label.setText ("Bass", juce::dontSendNotification);
    label.setBounds (20, 20, 100, 30);
    hostWindow.addAndMakeVisible (label);
    int clicks = 0;

    // Without a callback a click does nothing.
    pressDragRelease (hostWindow, {40.0f, 30.0f}, {});

    label.onClick = [&clicks] (const juce::MouseEvent&) { ++clicks; };

    struct Case
    {
        const char* name;
        std::vector<float> offsets;
        juce::ModifierKeys button;
        int clicks;
    };

    // The label spans x 20 to 120, so the dragged press ends at 52, still inside it: the movement
    // itself is what refuses the click.
    const Case cases[] = {
        {"a left click", {}, juce::ModifierKeys::leftButtonModifier, 1},
        {"a right click", {}, juce::ModifierKeys::rightButtonModifier, 0},
        {"a dragged press", {12.0f}, juce::ModifierKeys::leftButtonModifier, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clicks = 0;
        pressDragRelease (hostWindow, {40.0f, 30.0f}, c.offsets, c.button);
        EXPECT_EQ (clicks, c.clicks);
    }
}

TEST_F (RiffmillPanelMouseTest, AFeelSliderDragRendersOnceAtItsEndAndAltClickGivesTheStandardFeel)
{
    hostWindow.setSize (1600, 720);
    RiffmillNativePanel panel;
    panel.setSize (1600, 720);
    hostWindow.addAndMakeVisible (panel);
    int renders = 0;
    panel.onLiveSongChanged = [&renders] { ++renders; };

    const auto& slider = panel.getLoosenessSlider();
    // The slider's bounds are relative to the panel, which sits at the window's origin, so they
    // serve as window coordinates too.
    const auto centre = slider.getBounds().getCentre().toFloat();
    // Four drag steps change the value along the way, yet the callback may count just one.
    pressDragRelease (hostWindow, centre, {-4.0f, -8.0f, -12.0f, -16.0f});
    EXPECT_LT (slider.getValue(), 50.0);
    EXPECT_EQ (panel.getState().song.looseness, (int)slider.getValue());
    EXPECT_EQ (renders, 1) << "one re-render, at the drag's end";

    // The framework reads the keys held from its own record of them.
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    juce::ModifierKeys::currentModifiers = alt;
    pressDragRelease (hostWindow, centre.translated (20.0f, 0.0f), {},
                      alt.withFlags (juce::ModifierKeys::leftButtonModifier));
    // This record is static and would otherwise leave Alt held for the tests that follow.
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (slider.getValue(), 50.0);
    EXPECT_EQ (panel.getState().song.looseness, 50);
    // The drag's one render plus one for the Alt click.
    EXPECT_EQ (renders, 2);
}
