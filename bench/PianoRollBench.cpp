// The piano roll's paint of a 10,000-note clip into a 1,600 x 900 image, beside ImageMagick's convert drawing the
// same 10,000 rounded rectangles (fill and outline) from one draw file into an image of the same size, timed in the
// same run. PianoRollPaintAgainstConvert prints ours_ms (median paint), convert_ms (median run of convert with the
// draw file), convert_start_ms (median run of convert drawing nothing, its start-up and canvas) and ratio
// (convert_ms over ours_ms). PianoRollTick times one timer tick and the paint it asks for, 1,000 of the notes
// selected: tick_ms and share, its part of the 33 ms period (0.1 = 10 %).

#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "tracks/PianoRollComponent.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int width = 1600, height = 900, noteCount = 10000;
constexpr double clipSeconds = 17.0; // 34 beats, all in view at the fitted zoom

struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/** An edit with one clip of 10,000 notes over pitches 24..103, and a roll of it at the benchmark's size. */
struct RollOfTenThousandNotes
{
    RollOfTenThousandNotes()
    {
        auto options = engine::Edit::Options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options);
        auto track = edit->insertNewAudioTrack ({});
        clip = track->insertMIDIClip ({0.0, clipSeconds}, "Dense");
        juce::Random random (7);

        for (int i = 0; i < noteCount; ++i)
            clip->getSequence().addNote (24 + random.nextInt (80), random.nextDouble() * 33.0,
                                         0.25 + random.nextDouble() * 0.75, 1 + random.nextInt (127), 0, nullptr);

        roll = std::make_unique<PianoRollComponent> (*clip);
        roll->stopTimer();
        roll->setSize (width, height);
        roll->setPitchRange (24, 103);
    }

    ~RollOfTenThousandNotes()
    {
        roll.reset();
        clip = nullptr;
        edit.reset();
    }

    double paintMs (juce::Image& image) const
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        {
            juce::Graphics g (image);
            roll->paint (g);
        }
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    /** The notes' rectangles as the paint places them, as an ImageMagick draw file. */
    juce::String drawFile() const
    {
        const auto g = roll->geometry();
        juce::String mvg;
        mvg << "fill #1abc9cd0\nstroke #107561\nstroke-width 1\n";

        for (auto* note : clip->getSequence().getNotes())
        {
            const auto x = g.beatToX (note->getStartBeat());
            const auto top = g.rowTop (note->getNoteNumber()) + 1.0;
            const auto w = juce::jmax (note->getLengthBeats() * g.pixelsPerBeat(), 2.0);
            mvg << "roundrectangle " << juce::String (x, 2) << "," << juce::String (top, 2) << " "
                << juce::String (x + w, 2) << "," << juce::String (top + g.rowHeight() - 2.0, 2) << " 2,2\n";
        }

        return mvg;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<NoDevices>()};
    std::unique_ptr<engine::Edit> edit;
    engine::MidiClip::Ptr clip;
    std::unique_ptr<PianoRollComponent> roll;
};

double runConvertMs (const juce::StringArray& arguments)
{
    juce::ChildProcess convert;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // The real ImageMagick, not a wrapper that may stand before it on the path.
    juce::StringArray command{"/usr/bin/convert"};
    command.addArray (arguments);

    if (!convert.start (command, 0) || !convert.waitForProcessToFinish (120000) || convert.getExitCode() != 0)
        return -1.0;

    return juce::Time::getMillisecondCounterHiRes() - start;
}

void PianoRollPaintAgainstConvert (benchmark::State& state)
{
    RollOfTenThousandNotes fixture;
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    // The installed policy lets convert read a draw file as an MVG image, not through -draw @file.
    const juce::String canvas = "viewbox 0 0 " + juce::String (width) + " " + juce::String (height) +
                                "\nfill #22252c\nrectangle 0,0 " + juce::String (width) + "," + juce::String (height) +
                                "\n";
    const auto mvg = juce::File::createTempFile (".mvg"), blank = juce::File::createTempFile (".mvg");
    mvg.replaceWithText (canvas + fixture.drawFile());
    blank.replaceWithText (canvas);
    const juce::StringArray withDraw{"mvg:" + mvg.getFullPathName(), "null:"},
        withoutDraw{"mvg:" + blank.getFullPathName(), "null:"};

    std::vector<double> ours, theirs, start;

    for (auto _ : state)
    {
        for (int i = 0; i < 5; ++i)
            ours.push_back (fixture.paintMs (image));

        theirs.push_back (runConvertMs (withDraw));
        start.push_back (runConvertMs (withoutDraw));
    }

    mvg.deleteFile();
    blank.deleteFile();

    if (std::any_of (theirs.begin(), theirs.end(), [] (double ms) { return ms < 0.0; }))
    {
        state.SkipWithError ("ImageMagick's convert did not run");
        return;
    }

    state.counters["ours_ms"] = median (ours);
    state.counters["convert_ms"] = median (theirs);
    state.counters["convert_start_ms"] = median (start);
    state.counters["ratio"] = median (theirs) / std::max (median (ours), 1e-9);
}

void PianoRollTick (benchmark::State& state)
{
    RollOfTenThousandNotes fixture;
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    // About a thousand notes selected: the roll's Ctrl+A over the lowest 8 of the 80 rows.
    fixture.roll->setPitchRange (24, 31);
    fixture.roll->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    fixture.roll->setPitchRange (24, 103);
    const auto selected = fixture.roll->getSelection().size();

    std::vector<double> ticks;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        fixture.roll->timerCallback();
        {
            juce::Graphics g (image);
            fixture.roll->paint (g);
        }
        ticks.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    state.counters["selected"] = (double)selected;
    state.counters["tick_ms"] = median (ticks);
    state.counters["share"] = median (ticks) / 33.0;
}
} // namespace

BENCHMARK (PianoRollPaintAgainstConvert)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (PianoRollTick)->Iterations (50)->Unit (benchmark::kMillisecond);
