#include "PrivateConfigFolder.h"
#include "engine/EngineBehaviour.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "tracks/TransportBar.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// What the transport bar does every 33 ms: the counter in bars.beats.ticks, the tempo at the playhead and the meter
// box, on a song of 200 tempo changes and 20 meters, at positions all over it. The peer is the counter text alone
// (both move the playhead first).
// Target: far below a millisecond, so the refresh never costs the message thread a frame.
namespace
{
using benchsupport::privateConfig;

struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

struct BarFixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<NoDevices>()};
    std::unique_ptr<engine::Edit> edit;
    std::unique_ptr<TransportBar> bar;
    std::vector<double> positions;

    BarFixture()
    {
        juce::String error;
        edit = engine::Edit::createEdit ({engine, engine::Edit::createEmptyEditState ("0.1.0"), {}}, &error);
        juce::Random random (7);

        for (int i = 1; i <= 200; ++i)
            edit->tempoSequence.insertTempo (i * 8.0, 60.0 + 120.0 * random.nextDouble(), 1.0f);

        for (int i = 1; i <= 20; ++i)
            edit->tempoSequence.insertTimeSig (edit->tempoSequence.toTime (i * 80.0))
                ->setStringTimeSig (i % 2 == 0 ? "7/8" : "3/4");

        const auto end = edit->tempoSequence.toTime (1600.0);

        for (int i = 0; i < 1024; ++i)
            positions.push_back (random.nextDouble() * end);

        bar = std::make_unique<TransportBar> (engine);
        bar->setSize (1400, 48);
        bar->setEdit (edit.get());
        bar->switchUnits(); // bars.beats.ticks, the dearer mode
    }

    ~BarFixture()
    {
        bar->switchUnits();
        bar.reset();
        edit.reset();
    }
};

BarFixture& fixture()
{
    static BarFixture f;
    return f;
}
} // namespace

static void transportBarTick (benchmark::State& state)
{
    auto& f = fixture();
    size_t i = 0;

    for (auto _ : state)
    {
        f.edit->getTransport().setPosition (f.positions[i++ % f.positions.size()]);
        f.bar->updateCounter();
        f.bar->refreshTempoLabel();
        f.bar->refreshTimeSigCombo();
    }
}
BENCHMARK (transportBarTick)->Unit (benchmark::kMicrosecond);

static void transportBarCounterTextOnly (benchmark::State& state)
{
    auto& f = fixture();
    size_t i = 0;

    for (auto _ : state)
    {
        f.edit->getTransport().setPosition (f.positions[i++ % f.positions.size()]);
        benchmark::DoNotOptimize (
            transportbar::counterText (f.edit->tempoSequence, f.edit->getTransport().getPosition(), true));
    }
}
BENCHMARK (transportBarCounterTextOnly)->Unit (benchmark::kMicrosecond);
