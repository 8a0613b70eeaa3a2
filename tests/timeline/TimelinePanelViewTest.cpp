#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

namespace
{
/** Three rows on a 1185 x 600 panel: 10 s of clip area at 100 pixels a second. */
struct NavigationFixture : public cliptest::ClipFixture
{
    NavigationFixture()
    {
        track->setName ("One");
        second = edit.insertNewAudioTrack ({nullptr, track.get()});
        second->setName ("Two");
        third = edit.insertNewAudioTrack ({nullptr, second.get()});
        third->setName ("Three");
        panel.setSize (185 + 1000, 600);
    }

    ~NavigationFixture() override { panel.setEdit (nullptr); }

    static void settle (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    double playhead() const { return edit.getTransport().getPosition(); }

    struct View
    {
        double zoom, scrollX, scrollY;
        int trackHeight;
        bool operator== (const View&) const = default;
    };

    View viewOf() const
    {
        return {panel.getPixelsPerSecond(), panel.getScrollX(), panel.getScrollY(), panel.getDefaultTrackHeight()};
    }

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    engine::AudioTrack::Ptr second, third;
};

void PrintTo (const NavigationFixture::View& v, std::ostream* os)
{
    *os << v.zoom << " " << v.scrollX << " " << v.scrollY << " " << v.trackHeight;
}
} // namespace

// Zoom to fit shows the whole song with every row at one height, and toggled again gives back the exact view and
// the rows' own heights; while the focus zoom is on it only leaves that; a pinch zoom ends both zooms for good.
TEST_F (NavigationFixture, ZoomToFitTogglesBackAndAHandZoomEndsIt)
{
    track->insertMIDIClip ({0.0, 20.0});
    auto focusClip = second->insertMIDIClip ({30.0, 60.0});
    second->state.setProperty (zell::trackHeightProperty, 300, nullptr);
    panel.setSize (185 + 1000, 400);
    panel.setEdit (&edit);
    panel.setView (73.0, 1234.5, 58, 20.0);
    const auto before = viewOf();

    panel.toggleZoomToFit();
    EXPECT_TRUE (panel.isZoomedToFit());
    EXPECT_EQ (viewOf(), (View{(1000.0 - 22.0) / (60.0 * 1.04), -10.0, 0.0, (400 - 32 - 12) / 3}));
    EXPECT_EQ (panel.getTrackHeaders()[1]->getHeight(), (400 - 32 - 12) / 3) << "rows of their own height fit too";

    panel.toggleZoomToFit();
    EXPECT_FALSE (panel.isZoomedToFit());
    EXPECT_EQ (viewOf(), before);
    EXPECT_EQ (panel.getTrackHeaders()[1]->getHeight(), 300);

    // The focus zoom takes precedence: zoom to fit only leaves it.
    panel.enterTrackFocusZoom (*focusClip);
    ASSERT_TRUE (panel.isFocusZoomActive());
    panel.toggleZoomToFit();
    EXPECT_FALSE (panel.isFocusZoomActive());
    EXPECT_FALSE (panel.isZoomedToFit());
    EXPECT_EQ (viewOf(), before);

    // A pinch ends zoom to fit and the focus zoom without restoring either; over the header it resizes the rows.
    const auto pinchAt = [this] (int x, float scale)
    {
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {(float)x, 100.0f}, {}, 1.0f,
                                      0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel, juce::Time::getCurrentTime(),
                                      {(float)x, 100.0f}, juce::Time::getCurrentTime(), 1, false);
        panel.mouseMagnify (event, scale);
    };
    panel.toggleZoomToFit();
    panel.enterTrackFocusZoom (*focusClip);
    ASSERT_TRUE (panel.isFocusZoomActive());
    const auto focused = viewOf();
    pinchAt (185 + 400, 1.25f);
    EXPECT_FALSE (panel.isFocusZoomActive());
    EXPECT_FALSE (panel.isZoomedToFit());
    EXPECT_DOUBLE_EQ (panel.getPixelsPerSecond(), juce::jmin (1000.0, focused.zoom * 1.25));

    const auto height = panel.getDefaultTrackHeight();
    pinchAt (40, 1.0f);
    EXPECT_EQ (panel.getDefaultTrackHeight(), juce::jmin (160, height + 6)) << "a scale of exactly 1 grows the rows";
    pinchAt (40, 0.0f);
    EXPECT_EQ (panel.getDefaultTrackHeight(), juce::jmin (160, height + 6)) << "a scale of 0 does nothing";

    // A zoom that does not change (at the limit) leaves zoom to fit on.
    panel.setView (1000.0, 0.0, 100, 0.0);
    panel.toggleZoomToFit();
    const auto fitted = viewOf();
    panel.zoomAroundX (185 + 10, 1.0);
    EXPECT_TRUE (panel.isZoomedToFit());
    EXPECT_EQ (viewOf(), fitted);
}

// Selecting tracks as header clicks do, over every audio track of the song (a nested one included) in track order.
TEST_F (NavigationFixture, SelectTrackWithShiftAndCtrl)
{
    auto folder = edit.insertNewFolderTrack ({nullptr, third.get()}, false);
    auto nested = edit.insertNewAudioTrack ({folder.get(), nullptr});
    const auto all = edit.getAudioTracks();
    ASSERT_EQ (all.size(), 4);

    constexpr int plain = 0, shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;

    struct Click
    {
        int track, modifiers;
    };

    struct Case
    {
        const char* what;
        std::vector<Click> clicks;
        std::vector<int> selected;
    };

    for (const auto& c :
         {Case{"a plain click", {{1, plain}}, {1}},
          Case{"Shift down from the anchor", {{0, plain}, {3, shift}}, {0, 1, 2, 3}},
          Case{"Shift up, the anchor stays", {{2, plain}, {0, shift}, {3, shift}}, {2, 3}},
          Case{"Ctrl adds", {{0, plain}, {2, ctrl}}, {0, 2}},
          Case{"Ctrl removes; the last left is current", {{0, plain}, {3, ctrl}, {2, ctrl}, {3, ctrl}}, {0, 2}},
          Case{"Ctrl on the only one empties", {{1, plain}, {1, ctrl}}, {}},
          Case{"Ctrl moves the anchor", {{0, plain}, {2, ctrl}, {3, shift}}, {2, 3}},
          Case{"Shift with no anchor is a plain click", {{2, shift}}, {2}},
          Case{"Shift and Ctrl with no anchor is a Ctrl click", {{2, shift | ctrl}, {3, ctrl}}, {2, 3}}})
    {
        SCOPED_TRACE (c.what);
        TimelinePanel fresh (engine, recorder);
        fresh.setEdit (&edit);
        juce::Array<engine::AudioTrack*> reported;
        fresh.onSelectedTrackChanged = [&reported] (engine::AudioTrack* current) { reported.add (current); };

        for (const auto& click : c.clicks)
            fresh.selectTrack (all[click.track], juce::ModifierKeys (click.modifiers));

        juce::Array<engine::AudioTrack*> expected;

        for (const auto index : c.selected)
            expected.add (all[index]);

        EXPECT_EQ (fresh.getSelectedTracks(), expected);
        EXPECT_EQ (fresh.getCurrentTrack(), expected.isEmpty() ? nullptr : expected.getLast());
        ASSERT_EQ (reported.size(), (int)c.clicks.size());
        EXPECT_EQ (reported.getLast(), fresh.getCurrentTrack());

        for (auto* header : fresh.getTrackHeaders())
            EXPECT_EQ (header->isSelected(), expected.contains (&header->getTrack())) << header->getTrack().getName();

        fresh.setEdit (nullptr);
    }

    // An anchor whose track was deleted: Shift acts as a plain click.
    panel.setEdit (&edit);
    panel.selectTrack (second.get(), {});
    edit.deleteTrack (second.get());
    settle();
    panel.selectTrack (nested.get(), juce::ModifierKeys (shift));
    EXPECT_EQ (panel.getSelectedTracks(), (juce::Array<engine::AudioTrack*>{nested.get()}));
}

// "," and "." jump to the previous and next marker, skipping the one the playhead stands on (within 0.1 ms), and
// do nothing past the last one; a jump brings the marker into view.
TEST_F (NavigationFixture, MarkerJumps)
{
    auto& markers = edit.getMarkerManager();

    for (const auto time : {4.0, 2.0, 30.0})
        ASSERT_NE (markers.createMarker (markers.getNextUniqueID(), time), nullptr);

    panel.setEdit (&edit);
    edit.getTransport().setPosition (2.00005);

    struct Case
    {
        bool next;
        double playhead;
    };

    for (const auto& c :
         {Case{true, 4.0}, Case{true, 30.0}, Case{true, 30.0}, Case{false, 4.0}, Case{false, 2.0}, Case{false, 2.0}})
    {
        SCOPED_TRACE (juce::String (c.next ? "next to " : "previous to ") + juce::String (c.playhead));
        panel.jumpToMarker (c.next);
        EXPECT_DOUBLE_EQ (playhead(), c.playhead);
    }

    edit.getTransport().setPosition (3.99995);
    panel.jumpToMarker (false);
    EXPECT_DOUBLE_EQ (playhead(), 2.0) << "the marker 0.00005 s ahead is skipped backwards too";

    // 30 s lay past the view: it was scrolled a quarter in.
    panel.setView (100.0, 0.0, 100, 0.0);
    panel.jumpToMarker (true);
    panel.jumpToMarker (true);
    EXPECT_DOUBLE_EQ (playhead(), 30.0);
    EXPECT_DOUBLE_EQ (panel.getScrollX(), (30.0 - 2.5) * 100.0);
}

// Typed positions move the playhead and the view; the scroll to the song's end, the song's end without clips and
// the grid with Shift held, on the panel.
TEST_F (NavigationFixture, GoToSongEndAndSnapping)
{
    panel.setEdit (&edit);
    EXPECT_EQ (panel.getSongEndTime(), 0.0);
    panel.scrollToSongEnd();
    EXPECT_EQ (panel.getScrollX(), -10.0);

    panel.goToPosition ("1:30.5");
    EXPECT_DOUBLE_EQ (playhead(), 90.5);
    EXPECT_DOUBLE_EQ (panel.getScrollX(), (90.5 - 2.5) * 100.0);
    panel.goToPosition ("5.3");
    EXPECT_DOUBLE_EQ (playhead(), 9.0);

    auto folder = edit.insertNewFolderTrack ({nullptr, third.get()}, false);
    edit.insertNewAudioTrack ({folder.get(), nullptr})->insertMIDIClip ({10.0, 42.0});
    EXPECT_DOUBLE_EQ (panel.getSongEndTime(), 42.0) << "a nested track's clips count";
    panel.scrollToSongEnd();
    EXPECT_DOUBLE_EQ (panel.getScrollX(), (42.0 - 8.0) * 100.0);

    panel.setSnapToGrid (true);
    EXPECT_DOUBLE_EQ (panel.snapToGrid (0.26), 0.5);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    EXPECT_DOUBLE_EQ (panel.snapToGrid (0.26), 0.26);
    juce::ModifierKeys::currentModifiers = {};

    // A chord clip snaps to another chord clip's edge within 8 pixels, not to its own.
    auto& chords = edit.ensureChordTrack();
    auto dragged = chords.insertNewClip (engine::ClipType::chord, "C", {1.0, 2.0});
    chords.insertNewClip (engine::ClipType::chord, "G", {3.0, 4.0});
    ASSERT_NE (dragged, nullptr);
    panel.setSnapToGrid (false);
    EXPECT_DOUBLE_EQ (panel.snapClipTime (2.95, dragged.get()), 3.0);
    EXPECT_DOUBLE_EQ (panel.snapClipTime (1.97, dragged.get()), 1.97);
}

// A drag past either edge scrolls 0.15 s of song a step, never before -10 pixels; no direction, no scroll.
TEST_F (NavigationFixture, AutoScrollSteps)
{
    panel.setEdit (&edit);
    panel.setView (200.0, 0.0, 100, 0.0);

    struct Case
    {
        int direction;
        double scrollX;
    };

    for (const auto& c :
         {Case{1, 30.0}, Case{1, 60.0}, Case{0, 60.0}, Case{-1, 30.0}, Case{-1, 0.0}, Case{-1, -10.0}, Case{-5, -10.0}})
    {
        SCOPED_TRACE (c.direction);
        panel.setAutoScrollDirection (c.direction);
        panel.autoScrollStep();
        EXPECT_DOUBLE_EQ (panel.getScrollX(), c.scrollX);
    }
}

// While automation is drawn the clips let clicks through to the lanes, rebuilt rows too; the lane parameter is view
// state that needs no edit.
TEST_F (NavigationFixture, AutomationDrawingLetsClicksThroughTheClips)
{
    panel.setAutomationShowsPan (true);
    EXPECT_TRUE (panel.isAutomationShowingPan());
    track->insertMIDIClip ({0.0, 1.0});
    panel.setEdit (&edit);
    const auto takesClicks = [this]
    {
        bool self = false, children = false;
        panel.getClipComponents()[0]->getInterceptsMouseClicks (self, children);
        return self && children;
    };
    ASSERT_TRUE (takesClicks());

    panel.setAutomationMode (true);
    EXPECT_FALSE (takesClicks());
    panel.rebuildComponents();
    EXPECT_FALSE (takesClicks());
    panel.setAutomationMode (false);
    EXPECT_TRUE (takesClicks());
}

// Global warp over three audio clips opens no transaction: the idle undo boundary makes each way one step of its
// own, apart from the change before.
TEST_F (NavigationFixture, GlobalWarpIsOneUndoStepEachWay)
{
    juce::Array<engine::AudioClipBase*> clips;

    for (auto* t : {track.get(), second.get(), third.get()})
    {
        const auto file = audioFile (t->getName() + ".wav");
        ASSERT_TRUE (waveformtest::writeWav (file, 1, 2.0, waveformtest::loud));
        auto clip = t->insertWaveClip (t->getName(), file.getFullPathName(), {{1.0, 3.0}, 0.0});
        ASSERT_NE (clip, nullptr);
        clips.add (clip.get());
    }

    panel.setEdit (&edit);
    auto& undo = edit.getUndoManager();
    undo.clearUndoHistory();
    second->setMute (true);
    settle (500);

    const auto following = [&clips]
    {
        int n = 0;

        for (auto* clip : clips)
            n += clip->getAutoTempo() ? 1 : 0;

        return n;
    };

    panel.setGlobalWarp (true);
    settle (500);
    EXPECT_EQ (following(), 3);
    panel.setGlobalWarp (false);
    settle (500);
    EXPECT_EQ (following(), 0);

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (following(), 3);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (following(), 0);
    EXPECT_TRUE (second->isMuted (false));
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (following(), 3);
}

// A header's Mon button starts as the recorder has it, as its record-arm button does.
TEST_F (NavigationFixture, HeadersStartInTheRecordersMonitorState)
{
    recorder.setEdit (&edit);
    recorder.setMonitoredTrack (*second, true);
    panel.setEdit (&edit);
    ASSERT_EQ (panel.getTrackHeaders().size(), 3);
    EXPECT_FALSE (panel.getTrackHeaders()[0]->monitorButton.getToggleState());
    EXPECT_TRUE (panel.getTrackHeaders()[1]->monitorButton.getToggleState());

    recorder.setMonitoredTrack (*second, false);
    panel.rebuildComponents();
    EXPECT_FALSE (panel.getTrackHeaders()[1]->monitorButton.getToggleState());
    recorder.setEdit (nullptr);
}

// The go-to window: "Go" with blanks around the text goes there; "Cancel", or "Go" with only blanks, leaves the
// playhead where it was.
TEST_F (NavigationFixture, TheGoToWindow)
{
    panel.setEdit (&edit);
    edit.getTransport().setPosition (3.0);

    struct Case
    {
        const char* text;
        int button;
        double playhead;
    };

    for (const auto& c : {Case{" 17 ", 0, 3.0}, Case{"   ", 1, 3.0}, Case{" 17 ", 1, 32.0}})
    {
        SCOPED_TRACE (juce::String (c.text) + (c.button == 1 ? " Go" : " Cancel"));
        panel.showGoToDialog();
        auto* window =
            dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Go to position");
        auto* field = window->getTextEditor ("pos");
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), "");
        EXPECT_EQ (field->getFont().getHeight(), 26.0f);
        field->setText (c.text);
        window->exitModalState (c.button);
        settle (60);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_DOUBLE_EQ (playhead(), c.playhead);
    }
}
