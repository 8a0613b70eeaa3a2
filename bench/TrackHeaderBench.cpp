#include "PrivateConfigFolder.h"
#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "plugins/OwnPluginTypes.h"
#include "tracks/TakeTracks.h"
#include "tracks/TrackHeaderComponent.h"
#include "tracks/TrackHeaderRules.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// What the timeline's 33 ms timer does for its headers: refreshFromTrack on 200 headers, every fourth track summed
// to mono, every tenth armed with an input meter. The peer reads the same track state straight from the tracks
// with no header, the floor any refresh pays.
// Target: well under a millisecond for all 200, so the timer never costs the message thread a frame.
namespace
{
using benchsupport::privateConfig;

struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

struct HeaderFixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<NoDevices>()};
    std::unique_ptr<engine::Edit> edit;
    engine::LevelMeasurer input;
    juce::OwnedArray<TrackHeaderComponent> headers;

    HeaderFixture()
    {
        zell::registerOwnPluginTypes (engine);
        juce::String error;
        edit = engine::Edit::createEdit ({engine, engine::Edit::createEmptyEditState ("0.1.0"), {}}, &error);

        for (int i = 0; i < 200; ++i)
        {
            auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});

            if (track == nullptr)
                break;

            if (i % 4 == 0)
                zell::setTrackMono (*track, true);

            auto* header = headers.add (std::make_unique<TrackHeaderComponent> (*track));
            header->setSize (185, 100);

            if (i % 10 == 0)
            {
                header->isArmed = [] { return true; };
                header->getInputLevelMeasurer = [this] { return &input; };
            }
        }
    }

    ~HeaderFixture()
    {
        headers.clear();
        edit.reset();
    }
};

HeaderFixture& fixture()
{
    static HeaderFixture f;
    return f;
}
} // namespace

static void trackHeadersRefresh200 (benchmark::State& state)
{
    auto& f = fixture();

    for (auto _ : state)
        for (auto* header : f.headers)
            header->refreshFromTrack();

    state.counters["headers"] = (double)f.headers.size();
}
BENCHMARK (trackHeadersRefresh200)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);

static void trackStateRead200 (benchmark::State& state)
{
    auto& f = fixture();

    for (auto _ : state)
    {
        for (auto* header : f.headers)
        {
            auto& track = header->getTrack();
            benchmark::DoNotOptimize (track.isMuted (false) ^ track.isSolo (false) ^ zell::hasMonoPlugin (track));
            benchmark::DoNotOptimize (track.getName().length());

            if (auto* volume = track.getVolumePlugin())
                benchmark::DoNotOptimize (volume->getVolumeDb() + volume->getPan());
        }
    }
}
BENCHMARK (trackStateRead200)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
