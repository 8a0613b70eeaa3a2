#pragma once

#include <vector>

/** One timed event of the band player: seconds from its block's start, or quarter-note beats in a synced list. A
    plain value; any thread. */
struct BandEvent
{
    enum Type
    {
        programChange = 0,
        noteOn = 1,
        noteOff = 2,
        controller = 3,
        featureAudio = 4
    };

    double time = 0.0;
    int type = noteOn;
    int channel = 0;                 ///< 0..15 (other channels are ignored when played)
    int number = 0;                  ///< program, note or controller number
    float value = 0.0f;              ///< note-on velocity 0..1, controller value 0..127, else 0
    double start = 0.0, speed = 1.0; ///< feature audio only

    bool operator== (const BandEvent&) const = default;
};

using BandEventList = std::vector<BandEvent>;
