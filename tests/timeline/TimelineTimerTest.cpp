#include "../engine/playback/LivePlaybackFixture.h"
#include "../riffmill/band/QueuedControllers.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiList.h"
#include "engine/plugins/FourOscPlugin.h"
#include "timeline/TimelineDrawing.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

namespace
{
using Areas = juce::Array<juce::Rectangle<int>>;
constexpr int header = TimelinePanel::defaultHeaderWidth;

/** The panel over an edit played through the Null device in manual mode: blocks run only when the test runs them,
    and the timer ticks only when the test ticks it. */
struct TimelineTimerFixture : public cliptest::GuiFirst, public engine::test::LivePlaybackFixture
{
    engine::Edit& edit = createEdit();
    engine::TransportControl& transport = edit.getTransport();
    AudioRecorder recorder{engine};
    std::unique_ptr<TimelinePanel> panel;

    TimelineTimerFixture()
    {
        startLive (edit);
        panel = std::make_unique<TimelinePanel> (engine, recorder);
        panel->setSize (1200, 500);
        panel->setEdit (&edit);
        panel->setView (100.0, 0.0, 100, 0.0);
    }

    ~TimelineTimerFixture() override
    {
        transport.stop();
        panel.reset();
    }

    void playFrom (double seconds)
    {
        transport.setPosition (seconds);
        transport.play();
        runBlocks (2);
    }

    double viewStart() const { return panel->getScrollX() / panel->getPixelsPerSecond(); }
    double viewEnd() const { return viewStart() + (panel->getWidth() - header) / panel->getPixelsPerSecond(); }
};

} // namespace

// The taps of one playback, at its stop: two stay until the next play empties them, three or more build the tap
// tempo map once, Even out waiting takes them instead, and the bar-1 preview drops them.
TEST_F (TimelineTimerFixture, TapsAreHandedOverAtStop)
{
    struct Case
    {
        const char* name;
        int taps;
        bool evenOut, discard;
        int tempoMaps, evenOuts, tapsLeft;
    };

    for (const auto& c :
         {Case{"two taps", 2, false, false, 0, 0, 2}, Case{"three taps", 3, false, false, 1, 0, 0},
          Case{"Even out waiting", 3, true, false, 0, 1, 0}, Case{"bar-1 preview", 4, false, true, 0, 0, 0}})
    {
        SCOPED_TRACE (c.name);
        int tempoMaps = 0, evenOuts = 0;
        juce::Array<double> handed;
        panel->onTapTempoMap = [&] (const juce::Array<double>& t) { ++tempoMaps, handed = t; };
        panel->onEvenOutTaps = [&] (const juce::Array<double>& t) { ++evenOuts, handed = t; };

        playFrom (0.0);
        panel->timerTick();
        EXPECT_TRUE (panel->getTaps().isEmpty()); // a new playback starts with none

        for (int i = 0; i < c.taps; ++i)
            panel->addTap (0.5 * i);

        panel->setEvenOutWaitingForTaps (c.evenOut);

        if (c.discard)
            panel->discardTapsAtNextStop();

        transport.stop();
        panel->timerTick();
        panel->timerTick();
        EXPECT_EQ (tempoMaps, c.tempoMaps);
        EXPECT_EQ (evenOuts, c.evenOuts);
        EXPECT_EQ (panel->getTaps().size(), c.tapsLeft);

        if (c.tempoMaps + c.evenOuts > 0)
            EXPECT_EQ (handed.size(), c.taps);

        panel->setEvenOutWaitingForTaps (false);
    }

    playFrom (0.0);
    panel->timerTick();
    EXPECT_TRUE (panel->getTaps().isEmpty());
}

// Playing from 23.8 s round a loop of 20..24 s, the loop start off screen: the wrap puts the playhead a quarter of
// the way in and sends the controllers of the loop start to the instrument's live MIDI.
TEST_F (TimelineTimerFixture, ALoopWrapShowsThePlayheadAndSendsTheControllers)
{
    auto track = edit.insertNewAudioTrack ({});
    track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (engine::FourOscPlugin::xmlTypeName, {}), 0);
    auto clip = track->insertMIDIClip ({0.0, 30.0});
    clip->getSequence().addControllerEvent (8.0, 7, 90 << 7, nullptr); // volume 90 from 4 s (beat 8)
    transport.ensureContextAllocated (true);
    transport.setLoopRange ({20.0, 24.0});
    transport.setLooping (true);

    playFrom (23.8);
    runBlocks (18);
    panel->timerTick();
    ASSERT_GT (transport.getPosition(), 23.85);
    controllertest::queuedControllers (*track);

    runBlocks (30); // past the loop end, back to 20.0x
    ASSERT_LT (transport.getPosition(), 20.3);
    panel->timerTick();

    const auto visible = panel->getWidth() - header;
    const auto x = zell::playheadX (transport.getPosition(), header, viewStart(), panel->getPixelsPerSecond());
    EXPECT_NEAR (x, header + visible / 4, 1);
    EXPECT_TRUE (controllertest::queuedControllers (*track).contains ("1:7=90"));
}

// A stop that leaves the transport outside the view brings the view to it within 10 ticks.
TEST_F (TimelineTimerFixture, AStopOutsideTheViewReturnsIntoIt)
{
    playFrom (1.0);
    panel->timerTick();
    transport.stop();
    transport.setPosition (40.0);

    for (int tick = 0; tick < 10 && !(viewStart() <= 40.0 && 40.0 <= viewEnd()); ++tick)
        panel->timerTick();

    EXPECT_LE (viewStart(), 40.0);
    EXPECT_GE (viewEnd(), 40.0);
}

// Plain playback repaints the playhead's old and new 15-pixel strips, nothing while it has not moved a pixel, and
// nothing once it has stopped where it was.
TEST_F (TimelineTimerFixture, PlaybackRepaintsOnlyThePlayheadStrips)
{
    playFrom (1.0);
    panel->timerTick();
    const auto height = panel->getHeight();
    const auto first = zell::playheadX (transport.getPosition(), header, viewStart(), panel->getPixelsPerSecond());
    EXPECT_EQ (panel->getLastTickRepaints(), (Areas{juce::Rectangle<int> (first - 7, 0, 15, height)}));

    runBlocks (10); // about 5 pixels at 100 px/s
    panel->timerTick();
    const auto second = zell::playheadX (transport.getPosition(), header, viewStart(), panel->getPixelsPerSecond());
    ASSERT_GT (second, first);
    EXPECT_EQ (panel->getLastTickRepaints(), (Areas{juce::Rectangle<int> (first - 7, 0, 15, height),
                                                    juce::Rectangle<int> (second - 7, 0, 15, height)}));

    panel->timerTick();
    EXPECT_TRUE (panel->getLastTickRepaints().isEmpty());

    transport.stop();
    panel->timerTick();
    panel->timerTick();
    EXPECT_TRUE (panel->getLastTickRepaints().isEmpty());
}

// A stopped panel repaints only what changed: the playhead's strips after Go to position, nothing for a moved or
// renamed clip (its component repaints itself), and all of it once for what the panel draws itself (a marker, the
// loop range, a track's colour); nothing on the ticks between.
TEST_F (TimelineTimerFixture, AStoppedPanelRepaintsOnlyWhatChanged)
{
    auto track = edit.insertNewAudioTrack ({});
    auto clip = track->insertMIDIClip ({1.0, 3.0});
    panel->rebuildComponents();
    panel->timerTick();
    panel->timerTick();
    const auto whole = Areas{panel->getLocalBounds()};
    const auto height = panel->getHeight();
    const auto stripAt = [&] (double seconds)
    {
        const auto x = zell::playheadX (seconds, header, viewStart(), panel->getPixelsPerSecond());
        return juce::Rectangle<int> (x - 7, 0, 15, height);
    };

    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::function<Areas()> repainted;
    };

    const Case cases[] = {
        {"nothing", [] {}, [] { return Areas{}; }},
        {"go to position", [&] { transport.setPosition (4.0); },
         [&] {
             return Areas{stripAt (0.0), stripAt (4.0)};
         }},
        {"clip moved", [&] { clip->setStart (2.0, false, true); }, [] { return Areas{}; }},
        {"clip renamed", [&] { clip->setName ("Verse"); }, [] { return Areas{}; }},
        {"marker added", [&] { edit.getMarkerManager().createMarker (1, 2.5); }, [&] { return whole; }},
        {"loop range",
         [&] {
             transport.setLoopRange ({1.0, 2.0});
         },
         [&] { return whole; }},
        {"track colour", [&] { track->setColour (juce::Colour (0xff3498db)); }, [&] { return whole; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.change();
        panel->timerTick();
        EXPECT_EQ (panel->getLastTickRepaints(), c.repainted());
        panel->timerTick();
        EXPECT_TRUE (panel->getLastTickRepaints().isEmpty());
    }

    EXPECT_EQ (panel->getClipComponents().getFirst()->getX(), header + 200);
}

// Many clip moves between two ticks are laid out once, at the next tick.
TEST_F (TimelineTimerFixture, ABurstOfClipMovesLaysOutOnce)
{
    auto track = edit.insertNewAudioTrack ({});
    juce::Array<engine::MidiClip::Ptr> clips;

    for (int i = 0; i < 5; ++i)
        clips.add (track->insertMIDIClip ({i * 2.0, i * 2.0 + 1.0}));

    panel->rebuildComponents();
    panel->timerTick();
    const auto before = panel->getQueuedLayoutCount();

    for (auto& clip : clips)
        clip->setStart (clip->getStart() + 0.5, false, true);

    panel->timerTick();
    EXPECT_EQ (panel->getQueuedLayoutCount(), before + 1);
    EXPECT_EQ (panel->getClipComponents()[2]->getX(), header + 450);

    panel->timerTick();
    EXPECT_EQ (panel->getQueuedLayoutCount(), before + 1);
}

// On the screen a stopped panel with rows, meters and clips paints nothing while nothing changes (it used to paint
// itself whole every 33 ms), and paints again when a clip is renamed or the playhead is put elsewhere.
TEST_F (TimelineTimerFixture, OnTheScreenAStoppedPanelPaintsOnlyWhenSomethingChanges)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    struct CountingPanel : public TimelinePanel
    {
        using TimelinePanel::TimelinePanel;

        void paint (juce::Graphics& g) override
        {
            ++paints;
            TimelinePanel::paint (g);
        }

        int paints = 0;
    };

    juce::Array<engine::MidiClip::Ptr> clips;

    for (int row = 0; row < 4; ++row)
    {
        auto track = edit.insertNewAudioTrack ({});

        for (int i = 0; i < 6; ++i)
            clips.add (track->insertMIDIClip ({i * 1.5, i * 1.5 + 1.0}, "Clip " + juce::String (i)));
    }

    panel.reset();
    auto shown = std::make_unique<CountingPanel> (engine, recorder);
    shown->setBounds (20, 20, 1000, 600);
    shown->setEdit (&edit);
    shown->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    shown->setVisible (true);
    const auto pump = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };
    ASSERT_TRUE (waveformtest::pumpUntil ([&] { return shown->paints > 0; }, 5000));

    // The window's first exposures settle (a loaded machine may bring them late) before the panel is watched.
    for (int settle = 0; settle < 20 && shown->paints > 0; ++settle)
    {
        shown->paints = 0;
        pump (300);
    }

    shown->paints = 0;
    pump (700); // some twenty ticks of its own timer
    EXPECT_EQ (shown->paints, 0);

    clips[3]->setName ("Renamed");
    EXPECT_TRUE (waveformtest::pumpUntil ([&] { return shown->paints > 0; }, 2000));
    pump (200);

    shown->paints = 0;
    transport.setPosition (3.0);
    EXPECT_TRUE (waveformtest::pumpUntil ([&] { return shown->paints > 0; }, 2000));
    shown->removeFromDesktop();
}
