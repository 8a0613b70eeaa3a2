/*
 * Works out JUCE reverb settings from two plain numbers, by looking up three small tables with the
 * type and scaling the room with the size.
 */
#include "riffmill/band/BandReverb.h"

#include <array>

juce::Reverb::Parameters bandReverbParameters (int type, int size)
{
    // Room, hall, plate, spring: how far the size reaches, the smallest room, and the damping.
    static constexpr std::array<float, 4> reach{0.35f, 0.34f, 0.4f, 0.3f};
    static constexpr std::array<float, 4> smallest{0.3f, 0.62f, 0.5f, 0.28f};
    static constexpr std::array<float, 4> damping{0.5f, 0.3f, 0.12f, 0.05f};

    const auto index = (size_t)juce::jlimit (0, 3, type);
    const auto amount = (float)juce::jlimit (0, 100, size) / 100.0f;

    juce::Reverb::Parameters parameters;
    // A hall at size 50 gives 0.5 * 0.34 + 0.62 = 0.79; at size 100 it gives 0.96, the largest
    // these tables reach, just under the cap.
    parameters.roomSize = juce::jmin (0.97f, amount * reach[index] + smallest[index]);
    parameters.damping = damping[index];
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = index == 3 ? 0.6f : 1.0f;
    parameters.freezeMode = 0.0f;
    return parameters;
}
