/*
 * Turns a drum pattern's step lists into a two-bar MIDI loop. Each list is laid down once per bar
 * as short note pairs with a fixed note and velocity. Hat closures are worked out from the two hat
 * lists and added as one more row. The finished track goes to finishPatternLoop with the tick
 * where bar two ends.
 */
#include "riffmill/patterns/DrumPatternMidi.h"

#include "riffmill/patterns/PatternLoopMidi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace riffmill
{
namespace
{
constexpr int ticksPerStep = 240, noteTicks = 30, drumChannel = 10;

/** The hat that closes an open hat: the steps w + 2 of open hats that no hat or open hat follows within two steps. */
std::vector<int> hatChokes (const std::vector<int>& hat, const std::vector<int>& openHat, int stepsPerBar)
{
    std::vector<int> chokes;

    for (const auto w : openHat)
    {
        // 99 lies beyond the longest bar of 24 steps, so it stands for no later hat.
        auto next = 99;

        for (const auto* list : {&hat, &openHat})
            for (const auto s : *list)
                if (s > w && s < next)
                    next = s;

        // An open hat at 4 with the next hat at 7 is closed at 6; a hat at 6 closes it by itself,
        // so nothing is added.
        if (w + 2 < next && w + 2 < stepsPerBar)
            chokes.push_back (w + 2);
    }

    return chokes;
}
} // namespace

juce::MemoryBlock drumPatternToMidi (const std::vector<int>& kick, const std::vector<int>& snare,
                                     const std::vector<int>& hat, const std::vector<int>& openHat,
                                     const std::vector<int>& ride, const std::vector<int>& sideStick,
                                     const std::vector<int>& rideBell,
                                     const std::map<int, std::vector<int>>& percussion, double bpm, int beatsPerBar)
{
    // 3 beats give 12 steps, 0 beats count as one and give 4, and 7 beats give 28, cut to 24.
    const auto stepsPerBar = juce::jlimit (4, 24, juce::jmax (1, beatsPerBar) * 4);
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int)std::lround (60000000.0 / juce::jmax (20.0, bpm))), 0.0);

    const auto addRow = [&] (const std::vector<int>& steps, int note, int velocity)
    {
        for (int bar = 0; bar < 2; ++bar)
            for (const auto s : steps)
            {
                // A step outside the bar would sound before the loop starts or stretch it past its end.
                if (s < 0 || s >= stepsPerBar)
                    continue;

                // Step 4 of the second 16-step bar falls at (16 + 4) * 240 = 4800.
                const auto tick = (double)((bar * stepsPerBar + s) * ticksPerStep);
                track.addEvent (juce::MidiMessage::noteOn (drumChannel, note, (juce::uint8)velocity), tick);
                track.addEvent (juce::MidiMessage::noteOff (drumChannel, note, (juce::uint8)0), tick + noteTicks);
            }
    };

    addRow (kick, 36, 100);
    addRow (snare, 38, 96);
    addRow (sideStick, 37, 78);
    addRow (hat, 42, 74);
    addRow (openHat, 46, 78);
    addRow (hatChokes (hat, openHat, stepsPerBar), 42, 58);
    addRow (ride, 51, 78);
    addRow (rideBell, 53, 82);

    for (const auto& [note, steps] : percussion)
        addRow (steps, note & 0x7f, 80);

    return finishPatternLoop (track, drumChannel, 2 * stepsPerBar * ticksPerStep);
}
} // namespace riffmill
