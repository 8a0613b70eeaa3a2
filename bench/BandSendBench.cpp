// BandSend: a 64-bar six-lane band with two feature recordings sent into a 50-track project as the main window's
// placing step does it (the MIDI file written and imported, the recordings copied into a fresh song folder, band
// keys, chords, key and markers), and BandSendUndo, the one Ctrl+Z that takes it back. Each iteration starts from a
// new project, made outside the timing. Their peers, in the same run: python3-mido reading the same "Riffmill.mid"
// (timed inside python) and sox copying the two recordings (the processes timed from here). Run with
// --benchmark_repetitions and read the medians.

#include "EditBenchProject.h"
#include "MidoPeer.h"
#include "SixtyFourBarSong.h"

#include "project/BandPlacement.h"
#include "riffmill/engine/SongRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int projectTracks = 50;

juce::File benchFolder()
{
    static const auto folder = []
    {
        auto made = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-band-send-bench");
        made.createDirectory();
        return made;
    }();

    return folder;
}

/** Ten seconds of a stereo chord at 44.1 kHz and 24 bits. */
juce::File recording (int number)
{
    const auto file = benchFolder().getChildFile ("Take " + juce::String (number) + ".wav");

    if (file.existsAsFile())
        return file;

    const double rate = 44100;
    juce::AudioBuffer<float> audio (2, (int)(10 * rate));

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, 0.3f * (float)std::sin (2 * M_PI * (220.0 * number + 110 * ch) * i / rate));

    juce::WavAudioFormat wav;
    const auto temp = file.getSiblingFile (file.getFileNameWithoutExtension() + ".tmp.wav");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (temp), rate, 2, 24, {}, 0));

        if (writer == nullptr)
            return {};

        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    temp.moveFileTo (file);
    return file;
}

const BandPlacement::Send& bandToSend()
{
    static const auto send = []
    {
        auto song = benchsupport::sixtyFourBarSong();
        song.songLanePatterns.melody = "hook"; // the sixth lane
        song.features[0].audio = recording (1).getFullPathName();
        song.features[1].audio = recording (2).getFullPathName();
        song.features[1].startBar = 17;
        BandPlacement::Send made;
        made.bed = riffmill::renderSong (song);
        return made;
    }();

    return send;
}

juce::File midiFile()
{
    return BandPlacement::midiFileIn (benchFolder());
}

/** 50 tracks, each with a MIDI clip of 16 notes a bar over 64 bars of 120 BPM. */
std::unique_ptr<engine::Edit> fiftyTrackProject()
{
    engine::Edit::Options options{editbench::getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
    auto edit = engine::Edit::createEdit (options);

    for (int t = 0; t < projectTracks; ++t)
    {
        auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
        track->setName ("Track " + juce::String (t + 1));
        auto clip = track->insertMIDIClip ({0.0, 128.0});

        for (int n = 0; n < 64 * 16; ++n)
            clip->getSequence().addNote (48 + n % 24, n * 0.25, 0.25, 100, 0, nullptr);
    }

    edit->getUndoManager().clearUndoHistory();
    return edit;
}

/** Sends the band (undo false) or sends it untimed and times its undo. */
void bandSend (benchmark::State& state, bool undo)
{
    const auto& send = bandToSend();
    int tracks = 0, clips = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto edit = fiftyTrackProject();
        const auto songFolder = benchFolder().getChildFile ("Song");
        songFolder.deleteRecursively();

        if (!undo)
            state.ResumeTiming();

        const auto result = BandPlacement().place (*edit, send, 0.0, songFolder, midiFile());

        if (undo)
        {
            state.ResumeTiming();
            edit->getUndoManager().undo();
        }

        state.PauseTiming();
        tracks = result.newTracks.size();
        clips = result.featureClips;

        if (!result.problem.isEmpty() || (undo && edit->getAudioTracks().size() != projectTracks))
            state.SkipWithError ("the band did not land, or did not go again");

        edit.reset();
        state.ResumeTiming();
    }

    state.counters["newTracks"] = tracks;
    state.counters["featureClips"] = clips;
}

void bandSendPlace (benchmark::State& state)
{
    bandSend (state, false);
}

void bandSendUndo (benchmark::State& state)
{
    bandSend (state, true);
}

void bandSendMidoPeer (benchmark::State& state)
{
    BandPlacement::writeMidiFile (bandToSend().bed, midiFile());
    benchsupport::timeMidoReading (state, midiFile());
}

void bandSendSoxPeer (benchmark::State& state)
{
    const auto copies = benchFolder().getChildFile ("sox copies");
    copies.createDirectory();

    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();

        for (int number = 1; number <= 2; ++number)
        {
            juce::ChildProcess sox;

            if (!sox.start (juce::StringArray{
                    "sox", recording (number).getFullPathName(),
                    copies.getChildFile ("Take " + juce::String (number) + ".wav").getFullPathName()}) ||
                !sox.waitForProcessToFinish (60000) || sox.getExitCode() != 0)
            {
                state.SkipWithError ("sox did not copy the recordings");
                return;
            }
        }

        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    }
}
} // namespace

BENCHMARK (bandSendPlace)->Name ("BandSend")->Unit (benchmark::kMillisecond);
BENCHMARK (bandSendUndo)->Name ("BandSendUndo")->Unit (benchmark::kMillisecond);
BENCHMARK (bandSendMidoPeer)
    ->Name ("BandSendMidoPeer")
    ->UseManualTime()
    ->Iterations (5)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (bandSendSoxPeer)->Name ("BandSendSoxPeer")->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
