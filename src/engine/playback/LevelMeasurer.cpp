/*
 * Carries peak levels from the audio thread to meters through atomics. Each measured channel is
 * reduced to one absolute peak, which is offered to every registered client, and the client holds
 * the highest until its meter reads and clears it. A counter of threads inside that hand-out lets
 * removal wait until no call can still hold the removed pointer.
 */
#include "engine/playback/LevelMeasurer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#include <thread>

namespace engine
{
namespace
{
// Counts the caller in for the length of a scope. It is opened before the slots are loaded, as
// removeClient relies on the count covering each use of a loaded pointer.
struct ScopedInside
{
    explicit ScopedInside (std::atomic<int>& c) noexcept : count (c) { count.fetch_add (1); }
    ~ScopedInside() { count.fetch_sub (1); }
    std::atomic<int>& count;
};
} // namespace

LevelMeasurer::~LevelMeasurer()
{
    masterReference.clear();
}

float LevelMeasurer::Client::getAndClearAudioLevel (int channel) noexcept
{
    if (! juce::isPositiveAndBelow (channel, maxChannels))
        return -100.0f;

    const auto peak = peaks[(size_t) channel].exchange (0.0f);

    if (! measured[(size_t) channel].exchange (false))
        return -100.0f;

    return juce::Decibels::gainToDecibels (peak, -100.0f);
}

bool LevelMeasurer::Client::getAndClearOverload (int channel) noexcept
{
    return juce::isPositiveAndBelow (channel, maxChannels) && overloads[(size_t) channel].exchange (false);
}

void LevelMeasurer::Client::raisePeak (int channel, float linearPeak) noexcept
{
    if (! juce::isPositiveAndBelow (channel, maxChannels) || ! std::isfinite (linearPeak))
        return;

    // A failed exchange reloads current, so the loop compares again: if a meter swaps in 0 while
    // 0.5 is being raised over 0.3, the retry raises 0.5 over 0.
    auto& slot = peaks[(size_t) channel];
    auto current = slot.load (std::memory_order_relaxed);

    // Bounded: a reader swapping in 0 can make us retry, but never forever.
    for (int attempt = 0; attempt < 8 && linearPeak > current; ++attempt)
        if (slot.compare_exchange_weak (current, linearPeak, std::memory_order_relaxed))
            break;

    measured[(size_t) channel].store (true, std::memory_order_relaxed);

    // Exactly 1.0 is full scale and not yet an overload.
    if (linearPeak > 1.0f)
        overloads[(size_t) channel].store (true, std::memory_order_relaxed);
}

void LevelMeasurer::Client::reset() noexcept
{
    for (int i = 0; i < maxChannels; ++i)
    {
        peaks[(size_t) i] = 0.0f;
        overloads[(size_t) i] = false;
        measured[(size_t) i] = false;
    }
}

void LevelMeasurer::addClient (Client& client)
{
    for (auto& slot : clients)
        if (slot.load() == &client)
            return;

    for (auto& slot : clients)
    {
        // Set afresh for each slot, because a failed exchange overwrites it with the slot's
        // content.
        Client* expected = nullptr;

        if (slot.compare_exchange_strong (expected, &client))
            return;
    }

    jassertfalse; // more meters than slots
}

void LevelMeasurer::removeClient (Client& client)
{
    for (auto& slot : clients)
    {
        Client* expected = &client;
        slot.compare_exchange_strong (expected, nullptr);
    }

    // Wait out a block that may have loaded the pointer before it was cleared.
    while (audioThreadsInside.load() != 0)
        std::this_thread::yield();
}

void LevelMeasurer::raisePeak (int channel, float linearPeak) noexcept
{
    const ScopedInside inside (audioThreadsInside);

    for (auto& slot : clients)
        if (auto* client = slot.load (std::memory_order_acquire))
            client->raisePeak (channel, linearPeak);
}

bool LevelMeasurer::hasClients() const noexcept
{
    // Relaxed is enough here, as the pointers are only compared with null; raisePeak loads them
    // again before using them.
    return std::any_of (clients.begin(), clients.end(),
                        [] (const auto& slot) { return slot.load (std::memory_order_relaxed) != nullptr; });
}

void LevelMeasurer::processChannels (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (!hasClients())
        return;

    for (int channel = 0; channel < juce::jmin (numChannels, Client::maxChannels); ++channel)
    {
        // Skipping a missing channel keeps the numbering, so the channels after it still reach
        // their own meter channels.
        if (channels[channel] == nullptr)
            continue;

        // The peak may lie on either side of zero: a range of -0.8 to 0.5 gives 0.8.
        auto range = juce::FloatVectorOperations::findMinAndMax (channels[channel], numSamples);
        raisePeak (channel, juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd())));
    }
}

void LevelMeasurer::processBuffer (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (!hasClients())
        return;

    for (int channel = 0; channel < juce::jmin (buffer.getNumChannels(), Client::maxChannels); ++channel)
        raisePeak (channel, buffer.getMagnitude (channel, startSample, numSamples));
}

} // namespace engine
