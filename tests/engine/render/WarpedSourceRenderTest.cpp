#include "../EngineTestSupport.h"

#include "engine/render/WarpedSourceRender.h"

namespace
{
using namespace engine;

constexpr double rate = 48000.0;

/** A mono WAV of silence with a click (a 2 kHz tone dying away over 30 ms) starting at each time. */
juce::File writeClicks (const juce::File& file, double seconds, std::initializer_list<double> starts)
{
    juce::AudioBuffer<float> buffer (1, (int)(seconds * rate));
    buffer.clear();

    for (const auto start : starts)
        for (int i = 0; i < (int)(0.03 * rate); ++i)
            buffer.setSample (0, (int)std::llround (start * rate) + i,
                              0.6f * (float)(std::sin (juce::MathConstants<double>::twoPi * 2000.0 * i / rate) *
                                             std::exp (-i / (0.006 * rate))));

    juce::WavAudioFormat wav;
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (file), true));
}

/** Where each click of a rendered copy starts (the first sample past half its peak after a quiet 20 ms), and the
    copy's length. */
std::pair<std::vector<double>, double> clicksIn (const juce::File& file)
{
    auto reader = readerFor (file);
    std::vector<double> starts;

    if (reader == nullptr)
        return {starts, 0.0};

    juce::AudioBuffer<float> buffer (1, (int)reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    juce::int64 lastLoud = -100000;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (0, i)) > 0.3f)
        {
            if (i - lastLoud > (juce::int64)(0.02 * rate))
                starts.push_back (i / rate);

            lastLoud = i;
        }

    return {starts, reader->lengthInSamples / rate};
}
} // namespace

struct WarpedSourceRenderTest : public test::EngineFixture
{
};

// Each marked click lands on its warp time, whatever the stretch of the pieces either side; before the first
// marker and after the last the source plays at its own speed, warp time before the source is silence and source
// before warp time 0 is left out.
TEST_F (WarpedSourceRenderTest, EveryMarkedClickLandsOnItsWarpTime)
{
    const auto folder = getTempFolder ("warped-source");
    const auto source = writeClicks (folder.getChildFile ("clicks.wav"), 4.0, {0.5, 1.5, 2.5, 3.5});

    struct Case
    {
        const char* name;
        std::vector<WarpMarker> markers;
        std::vector<double> clicks;
        double length;
    };

    const Case cases[] = {
        {"squeezed, then stretched",
         {{0.0, 0.0}, {0.5, 0.5}, {1.5, 1.2}, {2.5, 2.6}, {3.5, 3.4}},
         {0.5, 1.2, 2.6, 3.4},
         3.9},
        {"moved later: silence ahead", {{0.5, 1.0}, {1.5, 2.0}, {2.5, 3.25}}, {1.0, 2.0, 3.25, 4.25}, 4.75},
        {"moved earlier: the start left out", {{0.5, 0.1}, {1.5, 1.1}, {2.5, 1.9}}, {0.1, 1.1, 1.9, 2.9}, 3.4},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto copy = folder.getChildFile (juce::String (c.name).replace (" ", "-") + ".wav");
        auto reader = readerFor (source);
        ASSERT_TRUE (WarpedSourceRender::render (*reader, c.markers, copy).wasOk());

        const auto [clicks, length] = clicksIn (copy);
        EXPECT_NEAR (length, c.length, 1.0 / rate);
        ASSERT_EQ (clicks.size(), c.clicks.size());

        for (size_t i = 0; i < clicks.size(); ++i)
            EXPECT_NEAR (clicks[i], c.clicks[i], 0.001) << "click " << i;
    }
}

// A map it cannot use and a folder it cannot write fail, and write nothing: an older copy stays whole.
TEST_F (WarpedSourceRenderTest, RefusalsWriteNothing)
{
    const auto folder = getTempFolder ("warped-refusals");
    const auto source = writeClicks (folder.getChildFile ("clicks.wav"), 2.0, {0.5});
    const auto copy = folder.getChildFile ("copy.wav");
    ASSERT_TRUE (copy.replaceWithText ("older"));
    auto reader = readerFor (source);

    struct Case
    {
        const char* name;
        std::vector<WarpMarker> markers;
        juce::File destination;
    };

    const Case cases[] = {
        {"one marker", {{0.5, 0.6}}, copy},
        {"everything before warp time 0", {{0.0, -3.0}, {1.0, -2.0}}, copy},
        {"a folder that is a file", {{0.0, 0.0}, {1.0, 1.5}}, source.getChildFile ("copy.wav")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (WarpedSourceRender::render (*reader, c.markers, c.destination).failed());
    }

    EXPECT_EQ (copy.loadFileAsString(), "older");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "no part file left";
}
