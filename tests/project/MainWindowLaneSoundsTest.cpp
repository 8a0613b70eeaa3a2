#include "MainWindowRiffmillFixture.h"

#include "../riffmill/engine/RenderTestSongs.h"

#include "app/Toast.h"
#include "engine/model/AudioTrack.h"
#include "plugins/OwnPluginTypes.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/ui/RiffmillNativePanel.h"

using MainWindowLaneSoundsTest = projecttest::MainWindowRiffmillFixture;

// A send gives each new lane track its lane's sound through the main window's own wiring; a lane whose VST3
// instrument is missing leaves its track the SoundFont it was imported with, and a toast names the plugin and the
// track.
TEST_F (MainWindowLaneSoundsTest, ASendKeepsTheSoundOfATrackWhoseLaneInstrumentIsMissing)
{
    // The import gives each band track the SoundFont instrument.
    zell::registerOwnPluginTypes (engine);
    auto* riffmill = openRiffmill();
    ASSERT_NE (riffmill, nullptr);
    auto& bass = riffmill->getPanel().getLibraryState().bandRig.lanes[1];
    bass.kind = BandLane::vstInstrumentKind;
    bass.pluginId = "VST3-Gone Synth-1a2b3c4d-5e6f7a8b";
    bass.pluginName = "Gone Synth";
    BandFxSlot reverb;
    reverb.pluginId = "reverb";
    reverb.name = "Reverb";
    bass.fx.add (reverb);

    window->placeBandInProject (riffmill::renderSong (rendertest::songOf ({rendertest::section ("Verse", {"C", "G"})})),
                                0, 0);
    settle();

    engine::AudioTrack* bassTrack = nullptr;

    for (auto* track : window->getProjectManager().getEdit()->getAudioTracks())
        if (bandLaneIndex (track->getName()) == 1)
            bassTrack = track;

    ASSERT_NE (bassTrack, nullptr);
    const auto plugins = bassTrack->pluginList.getPlugins();
    ASSERT_FALSE (plugins.isEmpty());
    EXPECT_EQ (plugins.getFirst()->getPluginType(), "soundFont");
    EXPECT_EQ (plugins.getLast()->getPluginType(), "reverb");

    const auto& toasts = zell::Toast::liveToasts();
    ASSERT_FALSE (toasts.isEmpty());
    const auto text = toasts.getLast()->getText();
    EXPECT_TRUE (text.contains ("Gone Synth") && text.contains ("\"" + bassTrack->getName() + "\"")) << text;
}
