// zellbox-play-band INPUT OUT.wav [--loop SECONDS] [--rate HZ] [--block FRAMES] [--jack SECONDS] [--take BASE]: plays
// a band MIDI file, or a sketch rendered as the band would play it (with the sketch's band mix), through the band
// player on the Null device run by hand (48000 Hz and 256-frame blocks unless given; the bar from the file's first
// tempo and meter; the master gain and master effects from the program's settings, as the Riffmill window gives
// them) into a 24-bit stereo WAV, once or looped for SECONDS, and prints how fast it played. With --take it records
// Perform takes over the play into BASE.wav and BASE.mid (at the file's first tempo), running the blocks in real
// time as a device would. With --jack it loops the band live on the JACK server for SECONDS instead and prints the
// device's xruns and the callback's cost per block.

#include "ToolSupport.h"

#include "app/Settings.h"

#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODevice.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"
#include "riffmill/band/BandMidiReader.h"
#include "riffmill/band/BandPlayerSettings.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <thread>

namespace
{
// Gives back the exit code, so main can report and leave in one statement, or keep the 1 in result
// where the clean-up at its end must still run. The text goes to stderr, which leaves stdout to
// the measured figures.
int fail (const juce::String& message)
{
    std::cerr << "zellbox-play-band: " << message << std::endl;
    return 1;
}

// Keeps the engine from opening a device while it is constructed: main has to store the null
// device's setup and ask for manual mode first, then calls initialise itself.
struct NoAutoDevice : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

/** The band file of the input: a MIDI file as it is, a sketch rendered (its band mix kept); empty with a reason
    when neither. */
juce::MemoryBlock readInput (const juce::File& input, juce::String& error, riffmill::BandMix& mix)
{
    juce::MemoryBlock bytes;

    if (!input.existsAsFile() || !input.loadFileAsData (bytes))
    {
        error = "cannot read " + input.getFullPathName() + "; give a band MIDI file or a song sketch.";
        return {};
    }

    juce::MidiFile midi;

    // The parse only tests the format: the bytes go back untouched, and mix keeps the caller's
    // default. The stream reads bytes in place without a copy.
    if (juce::MemoryInputStream in (bytes, false); midi.readFrom (in, false))
        return bytes;

    juce::String text;
    riffmill::Song song;

    // The size limit applies before any parsing, and the JSON is looked at only when the read
    // succeeded.
    if (zell::platform::readWholeTextFile (input, riffmill::maxSketchFileBytes, text).failed() ||
        !riffmill::songFromVar (riffmill::parseSongJsonText (text), song))
    {
        error = input.getFullPathName() + " is neither a MIDI file nor a song sketch.";
        return {};
    }

    mix = song.bandMix;
    return riffmill::renderSong (song).midiData;
}

/** The first tempo of a band file in beats per minute, 120 without one. */
double firstTempoOf (const juce::MemoryBlock& band)
{
    juce::MidiFile midi;
    juce::MemoryInputStream in (band, false);

    if (!midi.readFrom (in, false))
        return 120.0;

    // Tracks are searched in file order, not by time, so a tempo in the first track wins over an
    // earlier one in a later track. 0.6 s per quarter note gives 60 / 0.6 = 100 beats per minute;
    // a length of zero is passed over, as it cannot be divided by.
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* e : *midi.getTrack (t))
            if (e->message.isTempoMetaEvent() && e->message.getTempoSecondsPerQuarterNote() > 0)
                return 60.0 / e->message.getTempoSecondsPerQuarterNote();

    return 120.0;
}

// Processor time of the whole process, with the work of its threads added up, so it can exceed the
// time on the wall. Only the difference of two calls is of use.
double cpuSeconds()
{
    return (double)std::clock() / CLOCKS_PER_SEC;
}

// Encodes the whole WAV in memory and hands it to the file in one write, so a failure while
// encoding leaves the target untouched.
bool writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock bytes;
    {
        // The writer lives in an inner scope because its destruction completes the WAV header and
        // flushes the stream into bytes; read any sooner, the block could be incomplete.
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream, rate, 2, 24, {}, 0));

        if (writer == nullptr)
        {
            // createWriterFor takes over the stream only when it succeeds, so after a null result
            // it still belongs to this function.
            delete stream;
            return false;
        }

        if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }

    return zell::platform::writeWholeFile (target, bytes.getData(), bytes.getSize());
}

// Nearest rank, on a copy because it sorts. Of 5 values, p = 0.5 gives ceil (2.5) - 1 = 2, the
// middle one, and p = 1 gives index 4, the largest. The limit keeps p = 0 from reaching index -1.
float percentile (std::vector<float> v, double p)
{
    if (v.empty())
        return 0.0f;

    std::sort (v.begin(), v.end());
    return v[(size_t)juce::jlimit (0.0, (double)v.size() - 1, std::ceil (p * (double)v.size()) - 1)];
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const juce::String usage =
        "usage: zellbox-play-band INPUT OUT.wav [--loop SECONDS] [--rate HZ] [--block FRAMES] [--jack SECONDS] "
        "[--take BASE]";

    if (args.size() < 2)
        return fail (usage);

    double loopSeconds = 0, rate = 48000, jackSeconds = 0;
    int block = 256;
    juce::String takeBase;

    // Options come as name and value pairs, so a name left without a value ends in the usage text.
    // A repeated option overrides the earlier one.
    for (int i = 2; i < args.size(); i += 2)
    {
        if (i + 1 >= args.size())
            return fail (usage);

        // Text that is no number reads as 0, which the range tests of the numeric options refuse.
        const auto value = args[i + 1].getDoubleValue();

        if (args[i] == "--take" && args[i + 1].isNotEmpty())
            takeBase = args[i + 1];
        else if (args[i] == "--loop" && value > 0)
            loopSeconds = value;
        else if (args[i] == "--rate" && engine::NullAudioIODevice::getSupportedSampleRates().contains (value))
            rate = value;
        else if (args[i] == "--block" && value >= engine::NullAudioIODevice::minBlockSize &&
                 value <= engine::NullAudioIODevice::maxBlockSize)
            block = (int)value;
        else if (args[i] == "--jack" && value > 0)
            jackSeconds = value;
        else
            return fail ("cannot use " + args[i] + " " + args[i + 1] + " (rates: 44100, 48000, 88200, 96000; blocks " +
                         juce::String (engine::NullAudioIODevice::minBlockSize) + " to " +
                         juce::String (engine::NullAudioIODevice::maxBlockSize) + ").\n" + usage);
    }

    // An absolute path given to getChildFile replaces the folder, so both kinds of path work.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto input = cwd.getChildFile (args[0]);
    const auto output = cwd.getChildFile (args[1]);
    juce::String error;
    riffmill::BandMix mix;
    const auto band = readInput (input, error, mix);

    if (error.isNotEmpty())
        return fail (error);

    double length = 0;

    if (parseBandMidi (band, length).empty())
        return fail (input.getFullPathName() + " holds no band events to play.");

    // Checked before the engine starts, so the mistake shows at once and not after a long render.
    if (output.isDirectory())
        return fail (output.getFullPathName() + " is a folder; give the name of the WAV file to write.");

    const auto bar = barSecondsOf (band);
    // createTempFile only picks an unused name; the folder is made in the next step and has to be
    // deleted on every way out from here on.
    const auto settings = juce::File::createTempFile ("play-band");
    settings.createDirectory();
    engine::Engine engine (std::make_unique<benchsupport::FolderPropertyStorage> (settings), nullptr,
                           std::make_unique<NoAutoDevice>());
    auto& devices = engine.getDeviceManager();

    if (jackSeconds <= 0)
    {
        // Must be stored before initialise, which opens the device from this setup; manual mode
        // likewise counts only for devices created after it is set.
        engine.getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings,
                                                    benchsupport::nullDeviceSetup (rate, block));
        devices.getNullDeviceType().setManualModeForNewDevices (true);
    }

    devices.initialise (0, 2);
    auto* device = devices.getCurrentDevice();
    auto result = 0;

    {
        // The inner scope destroys the player before the devices close and the settings folder
        // goes.
        SongPreviewPlayer player (engine);
        applyBandPlayerSettings (player, zell::settings::getDouble);
        player.applyBandMix (mix);

        if (!player.ensureStarted())
        {
            settings.deleteRecursively();
            return fail ("no SoundFont loads: put a General MIDI SoundFont named gm.sf2 beside the program.");
        }

        if (jackSeconds > 0)
        {
            // Sets result instead of returning, so the common clean-up below still runs.
            if (device == nullptr || devices.getCurrentDeviceTypeName() != "JACK")
                result = fail ("no JACK server answers; start one, or play without --jack.");
            else
            {
                // 2 s at 48000 Hz in blocks of 256 are 375 callbacks. The 1024 added below leave
                // room for those that come when the sleep lasts longer than asked.
                const auto blocks = (int)std::ceil (jackSeconds * device->getCurrentSampleRate() /
                                                    juce::jmax (1, device->getCurrentBufferSizeSamples()));
                player.measureCallbacks (blocks + 1024);
                // Taken before the play, so that only xruns from here on are reported.
                const auto xrunsBefore = device->getXRunCount();
                player.playLoop (band, bar);
                std::this_thread::sleep_for (std::chrono::duration<double> (jackSeconds));
                player.stopBand();
                const auto times = player.getCallbackTimes();
                std::cout << "xruns " << (device->getXRunCount() - xrunsBefore) << " in " << jackSeconds << " s at "
                          << device->getCurrentSampleRate() << " Hz, " << device->getCurrentBufferSizeSamples()
                          << " frames; callback per block: median " << percentile (times, 0.5) << " us, p99 "
                          << percentile (times, 0.99) << " us, max " << percentile (times, 1.0) << " us over "
                          << times.size() << " blocks" << std::endl;
            }
        }
        else
        {
            auto* null = devices.getNullDevice();
            const auto seconds = loopSeconds > 0 ? loopSeconds : length + 1.5;
            const auto total = (int)std::ceil (seconds * rate);
            juce::AudioBuffer<float> audio (2, total);
            audio.clear();

            const auto taking = takeBase.isNotEmpty();
            const auto takeWav = cwd.getChildFile (takeBase + ".wav"), takeMid = cwd.getChildFile (takeBase + ".mid");

            if (taking)
            {
                if (const auto started = player.startAudioTake (takeWav); started.failed())
                {
                    devices.closeDevices();
                    settings.deleteRecursively();
                    return fail (started.getErrorMessage());
                }

                player.startNoteTake();
            }

            // Nothing sounds between these two calls, since the null device renders only when told
            // to; a single play can therefore switch looping off after playLoop.
            player.playLoop (band, bar);
            player.setLooping (loopSeconds > 0);
            // Both clocks start after the set-up and are read before the files are written, so
            // they cover the blocks alone.
            const auto wall = std::chrono::steady_clock::now();
            const auto cpu = cpuSeconds();
            // Rounds up: 480000 frames in blocks of 512 need 938, the last of which gives only its
            // first 256 frames to the buffer.
            const auto blocks = (total + block - 1) / block;
            int done = 0;

            const auto keep = [&] (const juce::AudioBuffer<float>& last)
            {
                const auto n = juce::jmin (block, total - done);

                // A device with one channel fills both sides of the WAV from it.
                for (int ch = 0; ch < 2; ++ch)
                    audio.copyFrom (ch, done, last, juce::jmin (ch, last.getNumChannels() - 1), 0, n);

                done += n;
            };

            if (taking)
            {
                // A take runs as on a device: each block when its time has come.
                for (int b = 0; b < blocks; ++b)
                {
                    null->processBlocks (1, keep);
                    // Each deadline counts from the start and not from the block before, so late
                    // wake-ups do not add up. At 48000 Hz and 256 frames the first falls at 5.33
                    // ms. The waits are part of the time printed, which puts a take near 1 x real
                    // time.
                    std::this_thread::sleep_until (wall + std::chrono::duration<double> ((b + 1) * block / rate));
                }
            }
            else
            {
                // All blocks asked for in one run, so the player may render ahead in stretches.
                null->processBlocks (blocks, keep);
            }

            const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall).count();
            const auto cpuTook = cpuSeconds() - cpu;

            if (taking)
            {
                player.stopAudioTake();

                // A failed save sets the exit code, while an empty take only warns; the WAV is
                // written in both cases.
                if (const auto saved = player.saveNoteTake (takeMid, firstTempoOf (band));
                    saved.outcome == SongPreviewPlayer::NoteTakeSaved::failed)
                    result = fail (saved.error);
                else if (saved.outcome == SongPreviewPlayer::NoteTakeSaved::nothingCaptured)
                    std::cerr << "zellbox-play-band: no notes were captured in that take." << std::endl;
            }

            if (!writeWav (output, audio, rate))
                result = fail ("cannot write " + output.getFullPathName() +
                               "; check that its folder exists, is writable and has space.");
            else
                std::cout << "played " << juce::String (seconds, 2) << " s in " << juce::String (took, 3) << " s ("
                          << juce::String (seconds / juce::jmax (1.0e-9, took), 1) << " x real time; CPU "
                          << juce::String (cpuTook, 3) << " s)" << std::endl;
        }
    }

    devices.closeDevices();
    settings.deleteRecursively();
    return result;
}
