#include "../engine/EngineTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/FourOscPlugin.h"
#include "tracks/TransportBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** Comes first, so that the framework's GUI side outlives the engine. */
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

struct TransportBarFixture : protected GuiFirst, public engine::test::EngineFixture
{
    TransportBarFixture()
    {
        bar.onLoopChanged = [this] (bool on) { reports.add ("loop " + juce::String (on ? "on" : "off")); };
        bar.onPunchChanged = [this] (bool on) { reports.add ("punch " + juce::String (on ? "on" : "off")); };
        bar.onRewound = [this] { reports.add ("rewound"); };
        bar.onStop = [this] { reports.add ("stop"); };
    }

    TransportBar bar{engine};
    juce::StringArray reports;
};
} // namespace

TEST_F (TransportBarFixture, LoopAndPunchSwitchAndReport)
{
    struct Case
    {
        bool loop, punch;
        juce::StringArray reports;
        bool loopAfter, punchAfter;
    };

    const Case cases[] = {
        {false, true, {"punch off", "loop on"}, true, false},
        {false, false, {"loop on"}, true, false},
        {true, true, {"loop off"}, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.loop ? "loop" : "no loop") + (c.punch ? ", punch" : ""));
        bar.loopButton.setToggleState (c.loop, juce::dontSendNotification);
        bar.punchButton.setToggleState (c.punch, juce::dontSendNotification);
        reports.clear();

        bar.toggleLoop();
        EXPECT_EQ (reports, c.reports);
        EXPECT_EQ (bar.loopButton.getToggleState(), c.loopAfter);
        EXPECT_EQ (bar.punchButton.getToggleState(), c.punchAfter);
    }
}

TEST_F (TransportBarFixture, RewindMovesThePlayheadAndChasesControllers)
{
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (engine::FourOscPlugin::xmlTypeName, {}), 0);
    bar.setEdit (&edit);
    edit.getTransport().setPosition (12.0);

    bar.rewindToStart();
    EXPECT_EQ (edit.getTransport().getPosition(), 0.0);
    EXPECT_EQ (reports, juce::StringArray ("rewound"));
    EXPECT_GT (track->getLiveMidiFifo().getNumQueued(), 0) << "no All Notes Off reached the instrument";
}

TEST_F (TransportBarFixture, PlaybackWithoutAnOutputDeviceDoesNotStart)
{
    auto& edit = createEdit();
    bar.setEdit (&edit);
    bar.togglePlayback();
    EXPECT_FALSE (edit.getTransport().isPlaying());
    EXPECT_TRUE (reports.isEmpty());
}
