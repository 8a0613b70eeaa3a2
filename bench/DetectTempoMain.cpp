// zellbox-detect-tempo IN [--onsets]: the engine's tempo detection of an audio file, as the clip command runs it
// over the whole file: prints "bpm=<two decimals> confidence=<two decimals> ok=<0|1>", and with --onsets one line
// "onset <seconds, four decimals>" per transient the tempo was settled against. A file that cannot be read exits 1
// with a message.

#include "ToolMain.h"

#include "engine/audio/TempoDetect.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    constexpr const char* programName = "zellbox-detect-tempo";
    const auto args = benchsupport::argumentsFrom (argc, argv);
    const bool withOnsets = args.contains ("--onsets");
    auto paths = args;
    paths.removeString ("--onsets");

    if (paths.size() != 1)
        return benchsupport::complain (programName, "usage: zellbox-detect-tempo IN.wav [--onsets]");

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (paths[0]);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->sampleRate <= 0.0)
        return benchsupport::complain (programName, "cannot read \"" + file.getFullPathName() + "\" as audio.");

    const auto tempo = engine::TempoDetect::detect (*reader, {0, reader->lengthInSamples});
    std::printf ("bpm=%.2f confidence=%.2f ok=%d\n", tempo.bpm, (double)tempo.confidence, tempo.ok ? 1 : 0);

    if (withOnsets)
        for (const auto t : engine::TempoDetect::findOnsets (*reader, {0, reader->lengthInSamples}))
            std::printf ("onset %.4f\n", t);

    return 0;
}
