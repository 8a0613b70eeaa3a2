/*
 * Feeds a measurer small known buffers and single peaks, then reads the result through its
 * clients. Each client holds its own pending peaks and reading takes them away, so the order of
 * the reads matters and one meter's read leaves the other's peak in place.
 */
#include "engine/playback/LevelMeasurer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace
{

TEST (LevelMeasurer, ClientsReadPeaksInDecibelsAndClearThem)
{
    engine::LevelMeasurer measurer;
    engine::LevelMeasurer::Client a, b;
    measurer.addClient (a);
    measurer.addClient (b);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.5f);
    buffer.setSample (1, 20, -2.0f);
    measurer.processBuffer (buffer, 0, 64);

    // The level comes from the absolute sample: 20 * log10 (0.5) = -6.02 dB, while -2.0 gives
    // +6.02 dB and, being beyond full scale, the overload.
    EXPECT_NEAR (a.getAndClearAudioLevel (0), -6.02f, 0.01f);
    EXPECT_NEAR (a.getAndClearAudioLevel (1), 6.02f, 0.01f);
    EXPECT_TRUE (a.getAndClearOverload (1));
    EXPECT_FALSE (a.getAndClearOverload (0));

    // Read once: nothing measured since gives the floor, while the other meter still has its peak.
    EXPECT_EQ (a.getAndClearAudioLevel (0), -100.0f);
    EXPECT_NEAR (b.getAndClearAudioLevel (0), -6.02f, 0.01f);

    // Silence measured is -100 too, and a removed client hears nothing more.
    measurer.removeClient (b);
    buffer.setSample (0, 10, 0.25f);
    measurer.processBuffer (buffer, 0, 64);
    EXPECT_EQ (b.getAndClearAudioLevel (0), -100.0f);
    EXPECT_NEAR (a.getAndClearAudioLevel (0), -12.04f, 0.01f);
    EXPECT_EQ (a.getAndClearAudioLevel (9), -100.0f);
}

TEST (LevelMeasurer, PeaksOnlyRiseUntilRead)
{
    engine::LevelMeasurer measurer;
    engine::LevelMeasurer::Client client;
    measurer.addClient (client);

    measurer.raisePeak (0, 0.8f);
    // Neither a lower peak nor a NaN may replace the 0.8 already held.
    measurer.raisePeak (0, 0.1f);
    measurer.raisePeak (0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR (client.getAndClearAudioLevel (0), juce::Decibels::gainToDecibels (0.8f), 1.0e-4f);
}

} // namespace
