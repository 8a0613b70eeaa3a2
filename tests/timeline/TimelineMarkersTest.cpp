#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/UndoBoundaryTimer.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "timeline/TimeRangeOps.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

// Markers at the playhead and renamed, the Alt-dragged time region and the split at its edges, and the small track
// operations the lanes use.
namespace
{
/** Two rows on a 1185 x 600 panel: 10 s of clip area at 100 pixels a second. */
struct MarkerFixture : public cliptest::ClipFixture
{
    MarkerFixture()
    {
        track->setName ("One");
        second = edit.insertNewAudioTrack ({nullptr, track.get()});
        second->setName ("Two");
        panel.setSize (185 + 1000, 600);
    }

    ~MarkerFixture() override { panel.setEdit (nullptr); }

    static void settle (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Waits out the edit's idle undo boundary. */
    static void idle() { settle (3 * (int)engine::UndoBoundaryTimer::idleMilliseconds); }

    /** The marker numbers and starts, in time order: "1@0 2@4". */
    juce::String markers() const
    {
        juce::StringArray out;

        for (auto* m : edit.getMarkerManager().getMarkers())
            out.add (juce::String (m->getMarkerID()) + "@" + juce::String (m->getStart()) +
                     (m->getName().isEmpty() ? juce::String() : " " + m->getName()));

        return out.joinIntoString (" ");
    }

    /** A track's clips as "start-end", in time order. */
    static juce::String spans (engine::AudioTrack& t)
    {
        juce::Array<std::pair<double, double>> all;

        for (auto* c : t.getClips())
            all.add ({c->getPosition().time.start, c->getPosition().time.end});

        std::sort (all.begin(), all.end());
        juce::StringArray out;

        for (auto [a, b] : all)
            out.add (juce::String (a) + "-" + juce::String (b));

        return out.joinIntoString (" ");
    }

    juce::MouseEvent mouse (int x, int y, juce::ModifierKeys mods, int clicks = 1, juce::Point<int> down = {-1, -1})
    {
        const auto at = juce::Point<float> ((float)x, (float)y);
        const auto pressed = down.x < 0 ? at : down.toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &panel, &panel, now, pressed, now, clicks, false);
    }

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    engine::AudioTrack::Ptr second;
};
} // namespace

// M adds the next number at the playhead, whatever the modifiers; the panel leaves other keys to the main window.
// The marker and a rename open no transaction: the idle undo boundary makes each one step, apart from the change
// before.
TEST_F (MarkerFixture, MAddsTheNextNumberAndARenameIsOneUndoStep)
{
    panel.setEdit (&edit);
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress ('m')));
    EXPECT_EQ (markers(), "1@0") << "with no markers, marker 1";
    edit.getMarkerManager().getMarkers()[0]->removeFromParent();

    auto& markerManager = edit.getMarkerManager();
    markerManager.createMarker (1, 0.0);
    markerManager.createMarker (2, 4.0)->setName ("Verse");
    markerManager.createMarker (7, 8.0);
    edit.getTransport().setPosition (9.5);
    auto& undo = edit.getUndoManager();
    undo.clearUndoHistory();
    second->setMute (true);
    idle();

    EXPECT_TRUE (panel.keyPressed (juce::KeyPress ('M', juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (markers(), "1@0 2@4 Verse 7@8 8@9.5");
    idle();

    for (const auto& key : {juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0), juce::KeyPress ('x'),
                            juce::KeyPress (juce::KeyPress::spaceKey)})
        EXPECT_FALSE (panel.keyPressed (key)) << key.getTextDescription();

    // "Name marker" with the marker's name; OK takes the typed one.
    panel.renameMarker (*markerManager.getMarkers()[1]);
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Name marker");
    ASSERT_NE (window->getTextEditor ("name"), nullptr);
    EXPECT_EQ (window->getTextEditorContents ("name"), "Verse");
    window->getTextEditor ("name")->setText ("Chorus");
    window->exitModalState (1);
    settle();
    EXPECT_EQ (markers(), "1@0 2@4 Chorus 7@8 8@9.5");
    idle();

    // Cancel changes nothing.
    panel.renameMarker (*markerManager.getMarkers()[1]);
    window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    window->getTextEditor ("name")->setText ("Bridge");
    window->exitModalState (0);
    settle();
    EXPECT_EQ (markers(), "1@0 2@4 Chorus 7@8 8@9.5");

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (markers(), "1@0 2@4 Verse 7@8 8@9.5");
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (markers(), "1@0 2@4 Verse 7@8");
    EXPECT_TRUE (second->isMuted (false));
}

// A rename window left open while the project closes does nothing when answered.
TEST_F (MarkerFixture, ARenameAnsweredAfterTheEditWentDoesNothing)
{
    panel.setEdit (&edit);
    auto marker = edit.getMarkerManager().createMarker (1, 2.0);
    panel.renameMarker (*marker);
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    window->getTextEditor ("name")->setText ("Late");
    panel.setEdit (nullptr);
    window->exitModalState (1);
    settle();
    EXPECT_EQ (marker->getName(), "");
}

// A double-click on a marker's flag or label opens "Name marker"; an Alt-drag on the ruler or the rows marks the
// time region, and a click without a drag marks none.
TEST_F (MarkerFixture, DoubleClickOnAFlagRenamesAndAltDragMarksTheRegion)
{
    edit.getMarkerManager().createMarker (1, 2.0)->setName ("Intro");
    panel.setEdit (&edit);
    panel.setView (100.0, 0.0, 100, 0.0);
    const auto flagX = 185 + 200;

    for (const auto& [x, y, hit] : std::initializer_list<std::tuple<int, int, bool>>{{flagX - 4, 20, true},
                                                                                     {flagX + 24 + 47, 20, true},
                                                                                     {flagX + 24 + 48, 20, false},
                                                                                     {flagX - 5, 20, false},
                                                                                     {flagX + 5, 13, false}})
        EXPECT_EQ (panel.markerAt ({x, y}) != nullptr, hit) << x << ", " << y;

    panel.mouseDown (mouse (flagX + 30, 20, {}, 1));
    panel.mouseUp (mouse (flagX + 30, 20, {}, 1));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "a single click renames nothing";
    panel.mouseDown (mouse (flagX + 30, 20, {}, 2));
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTextEditorContents ("name"), "Intro");
    window->exitModalState (0);
    settle();

    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);

    for (const auto y : {10, 200})
    {
        SCOPED_TRACE (y);
        panel.clearTimeRegion();
        panel.mouseDown (mouse (185 + 400, y, alt));
        EXPECT_TRUE (panel.isTimeRegionDragging());
        panel.mouseDrag (mouse (185 + 700, y, alt, 1, {185 + 400, y}));
        panel.mouseUp (mouse (185 + 700, y, alt, 1, {185 + 400, y}));
        ASSERT_TRUE (panel.selectedRange().has_value());
        EXPECT_DOUBLE_EQ (panel.selectedRange()->start, 4.0);
        EXPECT_DOUBLE_EQ (panel.selectedRange()->end, 7.0);
    }

    panel.mouseDown (mouse (185 + 400, 200, alt));
    panel.mouseUp (mouse (185 + 400, 200, alt));
    EXPECT_FALSE (panel.hasTimeRegion()) << "under 1 ms the region is cleared";
    EXPECT_FALSE (panel.isTimeRegionDragging());
}

// The split at the region's edges: which clips it cuts, where, and that each split is one undo step.
TEST_F (MarkerFixture, SplitAtSelectionEdges)
{
    const auto wav = audioFile ("loop.wav");
    ASSERT_TRUE (waveformtest::writeWav (wav, 1, 12.0, waveformtest::loud));

    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> clipsOne, clipsTwo;
        double regionStart, regionEnd;
        bool atStart, atEnd, selectTwo;
        const char *one, *two;
        bool regionKept = true;
    };

    const Case cases[]{
        {"left edge only", {{2.0, 10.0}}, {}, 8.0, 4.0, true, false, false, "2-4 4-10", ""},
        {"both edges", {{2.0, 10.0}}, {{5.0, 6.0}}, 4.0, 8.0, true, true, false, "2-4 4-8 8-10", "5-6"},
        {"right edge only", {{2.0, 10.0}}, {{7.0, 9.0}}, 4.0, 8.0, false, true, false, "2-8 8-10", "7-8 8-9"},
        {"clips that only touch stay whole",
         {{0.0, 4.0}, {8.0, 12.0}},
         {},
         4.0,
         8.0,
         true,
         true,
         false,
         "0-4 8-12",
         ""},
        {"a region under 1 ms is only cleared", {{2.0, 10.0}}, {}, 4.0, 4.0005, true, true, false, "2-10", "", false},
        {"with a track selected the others stay whole",
         {{2.0, 10.0}},
         {{2.0, 10.0}},
         4.0,
         8.0,
         true,
         true,
         true,
         "2-10",
         "2-4 4-8 8-10"},
    };

    panel.setEdit (&edit);
    auto& undo = edit.getUndoManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (auto* t : {track.get(), second.get()})
            for (auto* clip : t->getClips())
                clip->removeFromParent();

        for (auto [a, b] : c.clipsOne)
            track->insertMIDIClip ({a, b});

        for (auto [a, b] : c.clipsTwo)
            second->insertMIDIClip ({a, b});

        panel.rebuildComponents();

        if (c.selectTwo)
            panel.selectTracks ({second.get()});

        ASSERT_EQ (panel.getSelectedTracks().size(), c.selectTwo ? 1 : 0);

        const auto before = spans (*track) + " | " + spans (*second);
        undo.beginNewTransaction();
        panel.setTimeRegion (c.regionStart, c.regionEnd);
        panel.splitAtSelectionEdges (c.atStart, c.atEnd);
        EXPECT_EQ (spans (*track), c.one);
        EXPECT_EQ (spans (*second), c.two);
        EXPECT_EQ (panel.hasTimeRegion(), c.regionKept);

        if (juce::String (c.one) + " | " + c.two != before)
        {
            EXPECT_EQ (undo.getUndoDescription(), "Split at selection edges");
            ASSERT_TRUE (undo.undo());
            EXPECT_EQ (spans (*track) + " | " + spans (*second), before) << "one undo takes the split back";
        }
    }

    // An audio clip following the tempo keeps its audio on the same beats: 0.5 s of offset at 120 BPM is beat 1,
    // so split 3 beats after its start the right part starts at beat 4 of the source. A looped one is split by the
    // engine alone.
    for (auto* clip : track->getClips())
        clip->removeFromParent();

    auto wave = track->insertWaveClip ("loop", wav.getFullPathName(), {{2.0, 8.0}, 0.5});
    ASSERT_NE (wave, nullptr);
    wave->getLoopInfo().setBpm (120.0);
    wave->setAutoTempo (true);
    zell::setClipOffsetBeats (*wave, 1.0);
    panel.rebuildComponents();
    panel.selectTracks ({track.get()});
    panel.setTimeRegion (3.5, 6.0);
    panel.splitAtSelectionEdges (true, false);
    ASSERT_EQ (spans (*track), "2-3.5 3.5-8");

    engine::Clip* right = nullptr;

    for (auto* clip : track->getClips())
        if (clip->getPosition().time.start > 3.0)
            right = clip;

    ASSERT_NE (right, nullptr);
    const auto offset = zell::captureClipBeatOffset (*right);
    EXPECT_EQ (offset.kind, zell::ClipBeatOffset::Kind::scaledOffset);
    EXPECT_NEAR (offset.value, 4.0, 1.0e-9);
}

// Clips let clicks through to the panel while the automation lanes are drawn on or while Even out waits for a
// click, and take them back after.
TEST_F (MarkerFixture, ClipMouseModesWithDrawingAndEvenOut)
{
    track->insertMIDIClip ({1.0, 3.0});
    second->insertMIDIClip ({2.0, 4.0});
    panel.setEdit (&edit);
    panel.setView (100.0, 0.0, 100, 0.0);
    ASSERT_EQ (panel.getClipComponents().size(), 2);

    const auto passing = [this]
    {
        int n = 0;

        for (auto* c : panel.getClipComponents())
        {
            bool self = true, children = true;
            c->getInterceptsMouseClicks (self, children);
            EXPECT_EQ (self, children);
            EXPECT_EQ (c->isMouseDisabled(), !self);
            n += c->isMouseDisabled() ? 1 : 0;
        }

        return n;
    };

    EXPECT_EQ (passing(), 0);
    panel.setAutomationMode (true);
    EXPECT_EQ (passing(), 2);
    panel.rebuildComponents();
    EXPECT_EQ (passing(), 2) << "rows built while drawing let clicks through too";
    panel.setAutomationMode (false);
    EXPECT_EQ (passing(), 0);

    juce::Array<double> picked;
    panel.setEvenOutClickRoute ([&picked] (double t) { picked.add (t); });
    EXPECT_TRUE (panel.isEvenOutOpen());
    EXPECT_EQ (passing(), 2);

    // A click over a clip reaches the route as the time under it and does nothing else.
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    panel.mouseDown (mouse (185 + 150, 80, left));
    panel.mouseUp (mouse (185 + 150, 80, left));
    EXPECT_EQ (picked, (juce::Array<double>{1.5}));
    EXPECT_FALSE (panel.hasTimeRegion());

    panel.setEvenOutClickRoute ({});
    EXPECT_EQ (passing(), 0);
}

// The parameter a row's lane draws: volume or pan of the row's own track, through the rows (a nested track has
// none, so the row after a folder is the track after the folder).
TEST_F (MarkerFixture, AutomatedParameterOfARow)
{
    auto folder = edit.insertNewFolderTrack ({nullptr, second.get()}, false);
    auto nested = edit.insertNewAudioTrack ({folder.get(), nullptr});
    auto third = edit.insertNewAudioTrack ({nullptr, folder.get()});
    panel.setEdit (&edit);
    ASSERT_EQ (panel.rowTracks(), (juce::Array<engine::AudioTrack*>{track.get(), second.get(), third.get()}));
    ASSERT_EQ (zell::getTimelineTracks (edit).indexOf (nested.get()), 2);

    for (const auto pan : {false, true})
    {
        SCOPED_TRACE (pan ? "pan" : "volume");
        panel.setAutomationShowsPan (pan);
        const auto of = [pan] (engine::AudioTrack& t)
        {
            auto* plugin = t.getVolumePlugin();
            return pan ? plugin->panParam : plugin->volParam;
        };
        EXPECT_EQ (panel.getAutomatedParameter (0), of (*track));
        EXPECT_EQ (panel.getAutomatedParameter (1), of (*second));
        EXPECT_EQ (panel.getAutomatedParameter (2), of (*third)) << "not the nested track's";
        EXPECT_EQ (panel.getAutomatedParameter (3), nullptr);
        EXPECT_EQ (panel.getAutomatedParameter (-1), nullptr);
    }

    panel.setEdit (nullptr);
    EXPECT_EQ (panel.getAutomatedParameter (0), nullptr);
}
