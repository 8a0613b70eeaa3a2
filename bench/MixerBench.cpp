#include "engine/EngineBehaviour.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/MixerChannelStrip.h"
#include "plugins/OwnPluginTypes.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// One mixer timer tick with 64 strips: every strip's refresh (texts, buttons, colour, fader, pan) and its meter step.
// Reported as the share of the 33 ms tick period it takes ("tickShare"); the peer is the meter step alone.
// Target: a few per cent at most, so the mixer never costs the message thread a frame.
namespace
{
struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

struct MixerFixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<NoDevices>()};
    std::unique_ptr<engine::Edit> edit;
    std::unique_ptr<MixerPanel> panel;

    MixerFixture()
    {
        zell::registerOwnPluginTypes (engine);
        juce::String error;
        edit = engine::Edit::createEdit ({engine, engine::Edit::createEmptyEditState ("0.1.0"), {}}, &error);

        for (int i = 0; i < 62; ++i)
            edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});

        MixerPanel::createFxChannel (*edit);
        MixerPanel::createGroupBus (*edit);

        panel = std::make_unique<MixerPanel> (engine);
        panel->setSize (1600, 420);
        panel->setEdit (edit.get());
    }

    ~MixerFixture()
    {
        panel.reset();
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
    }
};

MixerFixture& fixture()
{
    static MixerFixture f;
    return f;
}
} // namespace

static void mixerTick64Strips (benchmark::State& state)
{
    auto& f = fixture();
    int step = 0;

    for (auto _ : state)
    {
        // Move something each tick so the refresh has writing to do, as during automation playback.
        f.edit->getAudioTracks()[step % 62]->getVolumePlugin()->setVolumeDb ((float)(step % 12) - 12.0f);
        ++step;
        f.panel->tick();
    }

    state.counters["strips"] = (double)f.panel->getStrips().size();
    state.counters["tickShare"] = benchmark::Counter ((double)state.iterations() * 0.033,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (mixerTick64Strips)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);

static void mixerMeterStepOnly64Strips (benchmark::State& state)
{
    auto& f = fixture();

    for (auto _ : state)
        for (auto* strip : f.panel->getStrips())
            strip->updateMeter();
}
BENCHMARK (mixerMeterStepOnly64Strips)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
