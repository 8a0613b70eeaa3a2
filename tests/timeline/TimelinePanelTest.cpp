#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/FolderTrack.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

namespace
{
struct TimelineRowsFixture : public cliptest::ClipFixture
{
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
};
} // namespace

// A row per shown top-level audio track, 100 pixels high under the 32-pixel ruler, its clips at 100 px a second
// right of the header column (a new view starts 10 pixels before time 0), 2 pixels inside the row and never narrower
// than 4 pixels; hidden tracks, FX channels, group buses and tracks in folders make no row.
TEST_F (TimelineRowsFixture, EachShownTopLevelAudioTrackIsARowOfItsClips)
{
    track->insertWaveClip ("A", audioFile ("a.wav").getFullPathName(), {{0.5, 2.0}});
    auto hidden = edit.insertNewAudioTrack ({nullptr, track.get()});
    hidden->insertMIDIClip ({0.0, 1.0});
    hidden->setHidden (true);
    auto fx = edit.insertNewAudioTrack ({nullptr, hidden.get()});
    fx->state.setProperty ("zellFxChannel", false, nullptr); // present counts, whatever it says
    fx->insertMIDIClip ({0.0, 1.0});
    auto folder = edit.insertNewFolderTrack ({nullptr, fx.get()}, false);
    auto nested = edit.insertNewAudioTrack ({folder.get(), nullptr});
    auto nestedClip = nested->insertMIDIClip ({0.0, 1.0});
    auto second = edit.insertNewAudioTrack ({nullptr, folder.get()});
    auto clipB = second->insertMIDIClip ({3.0, 4.25}, "B");
    second->insertMIDIClip ({0.0, 0.004}, "tiny");

    panel.setSize (1200, 600);
    panel.setEdit (&edit);

    const auto& clips = panel.getClipComponents();
    ASSERT_EQ (clips.size(), 3);
    EXPECT_EQ (clips[0]->getBounds(), juce::Rectangle<int> (185 + 60, 34, 150, 96));
    EXPECT_EQ (clips[1]->getBounds(), juce::Rectangle<int> (185 + 10, 134, 4, 96)); // in the track's clip order
    EXPECT_EQ (clips[2]->getBounds(), juce::Rectangle<int> (185 + 310, 134, 125, 96));
    EXPECT_EQ (clips[0]->getParentComponent(), &panel);
    ASSERT_EQ (panel.getTrackHeaders().size(), 2);
    EXPECT_EQ (panel.getTrackHeaders()[1]->getBounds(), juce::Rectangle<int> (0, 132, 185, 100));

    // The song's tracks include the nested one; rows and the row of a clip do not.
    EXPECT_EQ (zell::getTimelineTracks (edit),
               (juce::Array<engine::AudioTrack*>{track.get(), nested.get(), second.get()}));
    EXPECT_EQ (panel.rowTracks(), (juce::Array<engine::AudioTrack*>{track.get(), second.get()}));
    EXPECT_EQ (panel.rowOfClip (*clipB), 1);
    EXPECT_EQ (panel.rowOfClip (*nestedClip), -1);

    // Scrolling and zooming move them.
    panel.setView (200.0, 40.0, 60, 0.0);
    EXPECT_EQ (clips[2]->getBounds(), juce::Rectangle<int> (185 + 600 - 40, 60 + 34, 250, 56));
}

// A refresh rebuilds the rows when the clips on them changed, and only then.
TEST_F (TimelineRowsFixture, ARefreshRebuildsOnlyWhenTheClipsChanged)
{
    auto first = track->insertMIDIClip ({0.0, 1.0});
    panel.setEdit (&edit);
    auto* shown = panel.getClipComponents()[0];

    panel.refreshAsync();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (panel.getClipComponents()[0], shown);

    first->setStart (2.0, false, true);
    track->insertMIDIClip ({4.0, 5.0});
    panel.refreshAsync();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (panel.getClipComponents().size(), 2);
    EXPECT_EQ (panel.getClipComponents()[0]->getX(), 185 + 210);

    panel.setEdit (nullptr);
    EXPECT_TRUE (panel.getClipComponents().isEmpty());
}

// The thumbnails go to the "WaveCache" folder beside the edit's file once the edit has one.
TEST_F (TimelineRowsFixture, TheWaveCacheFolderIsBesideTheEdit)
{
    const auto before = panel.getWaveformCache().getCacheFolder();
    panel.setEdit (&edit);
    EXPECT_EQ (panel.getWaveformCache().getCacheFolder(), before);

    const auto editFile = folder.getChildFile ("Song").getChildFile ("song.tracktionedit");
    edit.setEditFileRetriever ([editFile] { return editFile; });
    panel.setEdit (&edit);
    EXPECT_EQ (panel.getWaveformCache().getCacheFolder(), editFile.getSiblingFile ("WaveCache"));
    EXPECT_TRUE (editFile.getSiblingFile ("WaveCache").isDirectory());
    panel.setEdit (nullptr);
}

// The children follow the layout formulas even without rows, the header column stays within 150..500 whatever
// its bar reports, and a clip scrolled under the ruler keeps those pixels hidden.
TEST_F (TimelineRowsFixture, ScrollBarsResizeBarAndHiddenTopFollowTheLayout)
{
    panel.setSize (1000, 500);
    panel.setEdit (&edit);
    panel.setView (100.0, 0.0, 100, 80.0);
    EXPECT_EQ (panel.getScrollY(), 0.0); // one row: nothing to scroll
    EXPECT_EQ (panel.getHeaderResizeBar().getBounds(), juce::Rectangle<int> (178, 32, 12, 468));
    EXPECT_EQ (panel.getHorizontalScrollBar().getBounds(), juce::Rectangle<int> (195, 488, 793, 12));
    EXPECT_EQ (panel.getVerticalScrollBar().getBounds(), juce::Rectangle<int> (988, 32, 12, 456));

    for (const auto& [dragged, expected] : {std::pair{700, 500}, std::pair{100, 150}, std::pair{240, 240}})
    {
        SCOPED_TRACE (dragged);
        panel.getHeaderResizeBar().onWidthDragged (dragged);
        EXPECT_EQ (panel.getHeaderWidth(), expected);
        EXPECT_EQ (panel.getHeaderResizeBar().getX(), expected - 7);
    }

    panel.setHeaderWidth (185);
    track->insertMIDIClip ({1.0, 2.0});
    for (int i = 0; i < 5; ++i)
        edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
    panel.rebuildComponents();
    panel.setView (100.0, 0.0, 100, 50.0);
    auto* clip = panel.getClipComponents()[0];
    EXPECT_EQ (clip->getY(), 34 - 50);
    EXPECT_EQ (clip->getHiddenTop(), 32 - (34 - 50));
    panel.scrollVertically (1.0f); // 50 pixels up
    EXPECT_EQ (panel.getScrollY(), 0.0);
    EXPECT_EQ (clip->getHiddenTop(), 0);
    panel.scrollVertically (-100.0f); // held to the last row
    EXPECT_EQ (panel.getScrollY(), 600 - (500 - 32));
}

// The edge cases of the rows on a bound panel: stored heights 20 and 5000, a point past the last row, a boundary
// tie, and a chord track without clips that starts with its lane hidden.
TEST_F (TimelineRowsFixture, RowEdgeCases)
{
    track->state.setProperty (zell::trackHeightProperty, 20, nullptr);
    auto tall = edit.insertNewAudioTrack ({nullptr, track.get()});
    tall->state.setProperty (zell::trackHeightProperty, 5000, nullptr);
    edit.insertNewAudioTrack ({nullptr, tall.get()});
    edit.ensureChordTrack();
    panel.setSize (1000, 800);
    panel.setShowChordTrack (true);
    panel.setEdit (&edit);

    struct Case
    {
        const char* what;
        int got, expected;
    };

    for (const auto& c : {Case{"20 reads as 40", panel.getTrackHeight (0), 40},
                          Case{"5000 reads as 600", panel.getTrackHeight (1), 600},
                          Case{"no height is the default", panel.getTrackHeight (2), 100},
                          Case{"30 below the last row is a new row", panel.trackIndexAtY (740 + 30), 3},
                          Case{"a tie takes the upper boundary", panel.rowBoundaryNearestY (20), 0},
                          Case{"nearest boundary", panel.rowBoundaryNearestY (600), 2},
                          Case{"an empty chord track hides its lane", panel.getChordLaneHeight(), 0},
                          Case{"so the rows start under the ruler", panel.getTopAreaHeight(), 32}})
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.got, c.expected);
    }

    panel.setShowChordTrack (true);
    EXPECT_EQ (panel.getTopAreaHeight(), 32 + 36);
    EXPECT_EQ (panel.getTrackHeaders()[0]->getY(), 68);
}

namespace
{
/** An edit saved to a file, its EDIT element hand-edited, loaded back. */
struct StoredViewFixture : public TimelineRowsFixture
{
    engine::Edit& loadWithEdit (const juce::String& attributes)
    {
        const auto file = folder.getChildFile ("view.zellbox");
        EXPECT_TRUE (engine::EditFileOperations::saveEdit (edit, file).wasOk());
        auto text = file.loadFileAsString().replaceFirstOccurrenceOf ("<EDIT ", "<EDIT " + attributes + " ");
        juce::String error;
        auto state = engine::EditFileOperations::loadEditStateFromText (text, error);
        EXPECT_TRUE (state.isValid()) << error;
        return createEdit (state);
    }
};
} // namespace

// Stored view values are held to their ranges; a horizontal scroll is taken as stored; a missing zoom keeps the
// zoom the panel had, a missing scroll starts 10 pixels before time 0.
TEST_F (StoredViewFixture, StoredViewValuesAreClampedOnBinding)
{
    struct Case
    {
        const char* attributes;
        double zoom, scrollX, scrollY;
        int trackHeight;
    };

    const Case cases[] = {
        {R"(zellZoomX="5" zellTrackH="20" zellScrollY="-4" zellScrollX="-50")", 10.0, -50.0, 0.0, 40},
        {R"(zellZoomX="5000" zellTrackH="300" zellScrollX="12.5" zellScrollY="7")", 1000.0, 12.5, 7.0, 160},
        {R"(zellZoomX="250" zellTrackH="120")", 250.0, -10.0, 0.0, 120},
        {R"(zellTrackH="90")", 250.0, -10.0, 0.0, 90}, // no zoom: the one before stays
        {R"(zellZoomX="nan" zellScrollX="inf")", 250.0, -10.0, 0.0, 90},
    };

    panel.setSize (1000, 400);

    for (int i = 0; i < 6; ++i)
        edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        panel.setEdit (&loadWithEdit (c.attributes));
        EXPECT_EQ (panel.getPixelsPerSecond(), c.zoom);
        EXPECT_EQ (panel.getScrollX(), c.scrollX);
        EXPECT_EQ (panel.getScrollY(), c.scrollY);
        EXPECT_EQ (panel.getDefaultTrackHeight(), c.trackHeight);
    }

    // What the panel shows goes back into the edit before a save.
    panel.setView (321.0, 45.0, 77, 3.0);
    panel.saveViewState();
    const auto& state = panel.getEdit()->state;
    EXPECT_EQ ((double)state[TimelinePanel::zoomKey], 321.0);
    EXPECT_EQ ((double)state[TimelinePanel::scrollXKey], 45.0);
    EXPECT_EQ ((int)state[TimelinePanel::trackHeightKey], 77);
    EXPECT_EQ ((double)state[TimelinePanel::scrollYKey], 3.0);
    panel.setEdit (nullptr);
}

namespace
{
struct FocusZoomFixture : public TimelineRowsFixture
{
    FocusZoomFixture()
    {
        other = edit.insertNewAudioTrack ({nullptr, track.get()});
        first = track->insertWaveClip ("A", audioFile ("a.wav").getFullPathName(), {{1.0, 3.0}});
        second = other->insertWaveClip ("B", audioFile ("b.wav").getFullPathName(), {{4.0, 6.0}});
        for (int i = 0; i < 4; ++i)
            edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        panel.setSize (1200, 400);
        panel.setEdit (&edit);
        panel.setView (80.0, 30.0, 100, 20.0);
    }

    void expectViewBefore()
    {
        EXPECT_FALSE (panel.isFocusZoomActive());
        EXPECT_EQ (panel.getPixelsPerSecond(), 80.0);
        EXPECT_EQ (panel.getScrollX(), 30.0);
        EXPECT_EQ (panel.getScrollY(), 20.0);
    }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    engine::AudioTrack::Ptr other;
    engine::Clip::Ptr first, second;
};
} // namespace

// Double-clicking an audio clip twice gives back the exact view and the track's own height (absent stays absent).
TEST_F (FocusZoomFixture, FocusZoomTwiceRestoresTheViewAndTheTrackHeight)
{
    auto* component = panel.getClipComponents()[1];
    ASSERT_EQ (&component->getClip(), second.get());
    component->onDoubleClick (0.5);
    settle();

    ASSERT_TRUE (panel.isFocusZoomActive());
    const auto visible = 400 - 32 - 12;
    const auto wide = 1200.0 - 185 - 12;
    EXPECT_EQ ((int)other->state[zell::trackHeightProperty], (int)(visible * 0.7));
    EXPECT_EQ (panel.getPixelsPerSecond(), wide * 0.9 / 2.0);
    EXPECT_EQ (panel.getScrollX(), 4.0 * (wide * 0.9 / 2.0) - wide * 0.05);
    EXPECT_EQ (panel.getScrollY(), 100 - visible * 0.1);
    EXPECT_EQ (panel.getTrackHeaders()[1]->getHeight(), (int)(visible * 0.7));

    panel.getClipComponents()[1]->onDoubleClick (0.5);
    settle();
    expectViewBefore();
    EXPECT_FALSE (other->state.hasProperty (zell::trackHeightProperty));
}

// A second clip moves the focus and gives the first track its height back; leaving restores the first view.
TEST_F (FocusZoomFixture, ASecondClipMovesTheFocus)
{
    zell::applyTrackHeightRequest (*track, 70);
    panel.enterTrackFocusZoom (*first);
    EXPECT_NE ((int)track->state[zell::trackHeightProperty], 70);
    panel.enterTrackFocusZoom (*second);
    EXPECT_EQ ((int)track->state[zell::trackHeightProperty], 70);
    EXPECT_TRUE (other->state.hasProperty (zell::trackHeightProperty));
    panel.exitTrackFocusZoom();
    expectViewBefore();
    EXPECT_FALSE (other->state.hasProperty (zell::trackHeightProperty));
}

// A row resize or a wheel resize ends the focus zoom without restoring anything; a posted focus zoom whose clip
// was deleted meanwhile does nothing.
TEST_F (FocusZoomFixture, RowResizeEndsItAndAGoneClipIsIgnored)
{
    panel.enterTrackFocusZoom (*second);
    const auto zoomed = panel.getPixelsPerSecond();
    panel.getTrackHeaders()[0]->onHeightChanged (80);
    EXPECT_FALSE (panel.isFocusZoomActive());
    EXPECT_EQ (panel.getPixelsPerSecond(), zoomed);
    EXPECT_EQ ((int)track->state[zell::trackHeightProperty], 80);

    panel.enterTrackFocusZoom (*second);
    panel.resizeAllTracks (1.0f);
    EXPECT_FALSE (panel.isFocusZoomActive());
    EXPECT_EQ (panel.getDefaultTrackHeight(), 106);
    EXPECT_EQ ((int)track->state[zell::trackHeightProperty], 86);

    panel.setView (80.0, 30.0, 100, 20.0);
    panel.postTrackFocusZoom (*first);
    first->removeFromParent();
    settle();
    expectViewBefore();
}
