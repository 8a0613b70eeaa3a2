#include "../app/ProgramTestSupport.h"
#include "../app/UiTestSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/MarkerClip.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "timeline/TimelineDrawing.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

#include <cmath>

namespace
{
constexpr int header = TimelinePanel::defaultHeaderWidth;

/** The panel at 100 px/s with no scroll on the default 120 BPM, 4/4 edit, painted with its children. */
struct TimelinePaintFixture : public cliptest::ClipFixture
{
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};

    TimelinePaintFixture()
    {
        panel.setSize (1200, 500);
        panel.setEdit (&edit);
        panel.setView (100.0, 0.0, 100, 0.0);
    }

    ~TimelinePaintFixture() override { panel.setEdit (nullptr); }

    juce::Image image() { return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f); }

    static float brightness (juce::Colour c) { return c.getPerceivedBrightness(); }

    static bool near (juce::Colour actual, juce::uint32 expected, int tolerance = 6)
    {
        const juce::Colour e (expected);
        return std::abs (actual.getRed() - e.getRed()) <= tolerance &&
               std::abs (actual.getGreen() - e.getGreen()) <= tolerance &&
               std::abs (actual.getBlue() - e.getBlue()) <= tolerance;
    }
};

#define EXPECT_PIXEL(image, x, y, ...)                                                                                 \
    EXPECT_TRUE (near ((image).getPixelAt (x, y), __VA_ARGS__))                                                        \
        << "at (" << (x) << ", " << (y) << ") " << (image).getPixelAt (x, y).toDisplayString (true)
} // namespace

// Bars of 2 s at 200 px: each bar line runs through the rows lighter than the row beside it, starts a ruler mark
// with its number, and the ruler ticks its beats 50 px apart; at 10 px/s beats would be 5 px apart and show no tick.
TEST_F (TimelinePaintFixture, BarLinesAndBeatTicksFollowTheTempoAndZoom)
{
    auto shot = image();

    for (int bar = 1; bar <= 4; ++bar)
    {
        SCOPED_TRACE (bar);
        const auto x = header + 200 * bar;
        EXPECT_GT (brightness (shot.getPixelAt (x, 80)), brightness (shot.getPixelAt (x + 3, 80)) + 0.02f);
        EXPECT_PIXEL (shot, x, 20, 0xff97a0ab);
        EXPECT_PIXEL (shot, x + 50, 28, 0xff121317); // a beat tick
        EXPECT_PIXEL (shot, x + 25, 28, 0xff23272f); // ruler between ticks
    }

    panel.setView (10.0, 0.0, 100, 0.0);
    shot = image();
    EXPECT_PIXEL (shot, header + 20, 20, 0xff97a0ab); // bar 2 at 2 s
    EXPECT_PIXEL (shot, header + 25, 28, 0xff23272f);
    EXPECT_PIXEL (shot, header + 5, 28, 0xff23272f);
}

// The red playhead line and triangle at the position, held to the header's edge before the view start; the loop
// bar yellow with looping on and grey with it off, and no bar for a loop shorter than 0.1 ms.
TEST_F (TimelinePaintFixture, PlayheadAndLoopRange)
{
    auto& transport = edit.getTransport();
    transport.setPosition (3.0);
    transport.setLoopRange ({2.0, 4.0});
    transport.setLooping (true);
    auto shot = image();

    EXPECT_PIXEL (shot, header + 300, 250, 0xffff0000);
    EXPECT_PIXEL (shot, header + 300, 6, 0xffff0000);
    EXPECT_PIXEL (shot, header + 300 - 4, 1, 0xffff0000); // the triangle's top edge
    EXPECT_PIXEL (shot, header + 300 + 4, 1, 0xffff0000);

    const auto loopBar = shot.getPixelAt (header + 250, 2);
    EXPECT_GT (loopBar.getRed(), loopBar.getBlue() + 60) << loopBar.toDisplayString (true);
    EXPECT_PIXEL (shot, header + 201, 4, 0xffffcc33); // handle

    transport.setLooping (false);
    shot = image();
    const auto grey = shot.getPixelAt (header + 250, 2);
    EXPECT_LE (std::abs (grey.getRed() - grey.getBlue()), 16) << grey.toDisplayString (true);
    EXPECT_GT (brightness (grey), brightness (juce::Colour (0xff23272f)));
    EXPECT_PIXEL (shot, header + 201, 4, 0xff8d949d);

    transport.setLoopRange ({2.0, 2.00005});
    EXPECT_PIXEL (image(), header + 201, 4, 0xff23272f);

    panel.setView (100.0, 400.0, 100, 0.0); // 4 s at the left edge, the playhead 1 s before it
    EXPECT_PIXEL (image(), header, 250, 0xffff0000);
}

// Numbered marker flags, the chord boxes (selected ones lighter), the key that is grey with "?" until the song key
// is set, then green, and the tempo box.
TEST_F (TimelinePaintFixture, MarkersChordsKeyAndTempoLanes)
{
    auto marker = edit.getMarkerManager().createMarker (1, 5.0);
    marker->setName ("Verse");
    auto& chords = edit.ensureChordTrack();
    auto chordClip = chords.insertNewClip (engine::ClipType::chord, "C", {1.0, 3.0});
    ASSERT_NE (chordClip, nullptr);
    panel.setShowTempoTrack (true);
    panel.setShowKeyTrack (true);
    panel.setShowChordTrack (true);

    const auto chordTop = 32 + 32 + 24;
    ASSERT_EQ (panel.getGeometry().getChordLaneTop(), chordTop);
    auto shot = image();

    EXPECT_PIXEL (shot, header + 500 + 20, 15, 0xff4ad0ff);
    EXPECT_PIXEL (shot, header + 500, 300, 0xff4ad0ff);
    EXPECT_PIXEL (shot, header + 200, chordTop + 6, 0xff3a5169);
    EXPECT_PIXEL (shot, header + 3, 64 + 4, 0xff5a6270);
    EXPECT_PIXEL (shot, header + 2, 40, 0xff3f7fbf);

    panel.setChordSelection ({chordClip.get()});
    edit.pitchSequence.getPitch (0)->state.setProperty (zell::songKeySetProperty, true, nullptr);
    shot = image();
    EXPECT_PIXEL (shot, header + 200, chordTop + 6, 0xff4a6f9c);
    EXPECT_PIXEL (shot, header + 3, 64 + 4, 0xff3f9f6f);
}

// 0 dB sits on the volume lane where automationValueToY puts it; a nested track's curve is not drawn on the row of
// the track after the folder.
TEST_F (TimelinePaintFixture, VolumeLanesDrawTheCurvesOfTheirOwnRows)
{
    auto* volume = track->getVolumePlugin();
    ASSERT_NE (volume, nullptr);
    const auto unity = std::exp (-0.3f);
    const auto lo = volume->volParam->valueRange.start, hi = volume->volParam->valueRange.end;
    volume->volParam->getCurve().addPoint (1.0, unity, 0.0f, nullptr);
    volume->volParam->getCurve().addPoint (6.0, unity, 0.0f, nullptr);

    auto folder = edit.insertNewFolderTrack ({nullptr, track.get()}, false);
    auto nested = edit.insertNewAudioTrack ({folder.get(), nullptr});
    nested->getVolumePlugin()->volParam->getCurve().addPoint (1.0, 1.0f, 0.0f, nullptr); // +6 dB: the lane's top
    auto second = edit.insertNewAudioTrack ({nullptr, folder.get()});
    second->getVolumePlugin()->setVolumeDb (-30.0f);
    panel.rebuildComponents();
    ASSERT_EQ (panel.rowTracks().size(), 2);

    panel.setAutomationMode (true);
    const auto shot = image();
    const auto y = zell::automationValueToY (unity, 32, 100, false, lo, hi);
    EXPECT_PIXEL (shot, header + 300, y, 0xffffc233);

    const auto nestedY = zell::automationValueToY (1.0f, 132, 100, false, lo, hi);
    const auto secondY =
        zell::automationValueToY (engine::VolumeAndPanPlugin::dbToPosition (-30.0f), 132, 100, false, lo, hi);
    ASSERT_GT (secondY - nestedY, 10);
    EXPECT_FALSE (near (shot.getPixelAt (header + 300, nestedY), 0xffffc233, 40));
    EXPECT_PIXEL (shot, header + 300, secondY, 0xffffc233);
}

// A time region and a rubber band over the rows draw in the accent colour; the band selects the clips it touches
// on top of those selected before it began.
TEST_F (TimelinePaintFixture, TimeRegionAndRubberBand)
{
    auto first = track->insertMIDIClip ({0.5, 1.5});
    auto second = track->insertMIDIClip ({3.0, 4.0});
    auto third = track->insertMIDIClip ({6.0, 7.0});
    panel.rebuildComponents();
    auto& clips = panel.getClipComponents();
    ASSERT_EQ (clips.size(), 3);
    panel.selectClip (*clips[0], {});

    panel.setTimeRegion (5.0, 2.0);
    panel.setClipMarquee ({header + 280, 40, 40, 60});
    EXPECT_EQ (panel.getSelectedClips(), (juce::Array<engine::Clip*>{first.get(), second.get()}));
    EXPECT_TRUE (clips[1]->isSelected());
    EXPECT_FALSE (clips[2]->isSelected());

    const auto shot = image();
    EXPECT_PIXEL (shot, header + 200, 300, 0xff1abc9c, 30); // the start edge
    EXPECT_PIXEL (shot, header + 499, 300, 0xff1abc9c, 30); // the end edge
    EXPECT_PIXEL (shot, header + 425, 29, 0xff1abc9c, 80);
    const auto band = shot.getPixelAt (header + 280, 60);
    EXPECT_GT (band.getGreen(), band.getRed() + 40) << band.toDisplayString (true);

    panel.setClipMarquee ({header + 280, 40, 1, 60}); // too thin to draw or to touch a clip
    EXPECT_EQ (panel.getSelectedClips(), (juce::Array<engine::Clip*>{first.get()}));
    panel.endClipMarquee();
}

// Without an edit only the background and rows are drawn: no ruler marks, no playhead.
TEST_F (TimelinePaintFixture, NoEditDrawsNoMarks)
{
    panel.setEdit (nullptr);
    const auto shot = image();
    EXPECT_PIXEL (shot, header + 200, 20, 0xff23272f);
    EXPECT_PIXEL (shot, header + 100, 250, 0xff1c2a23);
}

// On the display: a window over the panel shows the time region and the rubber band as the screen draws them.
TEST_F (TimelinePaintFixture, TimeRegionAndRubberBandOnTheDisplay)
{
    if (!uitest::haveDisplay())
        GTEST_SKIP() << "needs a display";

    track->insertMIDIClip ({3.0, 4.0});
    panel.rebuildComponents();
    juce::DocumentWindow window ("Timeline region", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (0);
    window.setContentNonOwned (&panel, true);
    window.setTopLeftPosition (20, 20);
    window.setVisible (true);
    panel.setTimeRegion (1.0, 2.5);
    panel.setClipMarquee ({header + 250, 50, 200, 120});
    ASSERT_TRUE (panel.getClipComponents().getFirst()->isSelected());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-region.png");
    juce::Image shot;
    const auto origin = panel.getScreenPosition();
    const auto accentNear = [&] (int x, int y, int tolerance) {
        return uitest::rgbDistance (shot.getPixelAt (origin.x + x, origin.y + y), juce::Colour (0xff1abc9c)) <=
               tolerance;
    };
    const auto shows = [&] { return accentNear (header + 100, 300, 30) && accentNear (header + 250, 100, 40); };

    // Other tests share the display: the window comes to the front before each shot, and a shot it was covered in
    // is taken again, for as long as a loaded display may stay busy with other tests' windows.
    for (const auto end = juce::Time::getMillisecondCounter() + 15000u;
         !(shot.isValid() && shows()) && juce::Time::getMillisecondCounter() < end;)
    {
        window.toFront (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        programtest::run ({"import", "-window", "root", file.getFullPathName()});
        shot = juce::ImageFileFormat::loadFrom (file);
    }

    if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
        file.copyFileTo (juce::File (keep).getChildFile (file.getFileName()));

    ASSERT_TRUE (shot.isValid());
    EXPECT_TRUE (accentNear (header + 100, 300, 30)) << "the region's start edge in " << file.getFullPathName();
    EXPECT_TRUE (accentNear (header + 250, 100, 40)) << "the rubber band's edge in " << file.getFullPathName();
    window.clearContentComponent();
    file.deleteFile();
}

// A rebuild of the rows while a rubber band is out (a clip removed under it) leaves nothing stale: the band goes on
// over the clips that remain, and the clip selected before it began is gone from the selection with its clip.
TEST_F (TimelinePaintFixture, ARebuildDuringARubberBandKeepsOnlyClipsThatRemain)
{
    auto first = track->insertMIDIClip ({0.5, 1.5});
    auto second = track->insertMIDIClip ({3.0, 4.0});
    panel.rebuildComponents();
    panel.selectClip (*panel.getClipComponents()[0], {});
    panel.beginClipMarquee();
    panel.setClipMarquee ({header + 280, 40, 40, 60});
    ASSERT_EQ (panel.getSelectedClips(), (juce::Array<engine::Clip*>{first.get(), second.get()}));

    first->removeFromParent();
    panel.rebuildComponents();
    panel.setClipMarquee ({header + 280, 40, 50, 60});
    EXPECT_EQ (panel.getSelectedClips(), (juce::Array<engine::Clip*>{second.get()}));
    ASSERT_EQ (panel.getClipComponents().size(), 1);
    EXPECT_TRUE (panel.getClipComponents()[0]->isSelected());
    panel.endClipMarquee();
    EXPECT_EQ (panel.getSelectedClips(), (juce::Array<engine::Clip*>{second.get()}));
}
