/*
 * Turns guitar, bass and piano step patterns into two-bar MIDI loops. Each builder makes a
 * PreviewTrack, which puts tempo and program straight into the sequence, and then collects notes
 * in a plain list through note(). Only finish() sorts and trims those notes and moves them into
 * the sequence, so it has to come last and once. Steps outside the bar are dropped before they
 * reach the list.
 */
#include "riffmill/patterns/PitchedPatternMidi.h"

#include "riffmill/model/UserPatterns.h"
#include "riffmill/patterns/PatternLoopMidi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace riffmill
{
namespace
{
constexpr int ticksPerStep = 240, guitarChannel = 4, bassChannel = 2, pianoChannel = 3;

/** The two-bar loop's frame: tempo and program at 0, the notes added by the caller, all-notes-off at the end. */
struct PreviewTrack
{
    PreviewTrack (int channelIn, int program, double bpm, int beatsPerBar)
        : channel (channelIn), stepsPerBar (patternStepsPerBar (beatsPerBar)),
          endTick (2 * stepsPerBar * ticksPerStep)
    {
        // The tempo event holds microseconds per quarter note: 120 BPM gives 60000000 / 120 =
        // 500000. The floor of 20 also keeps a zero or negative tempo out of the division.
        track.addEvent (juce::MidiMessage::tempoMetaEvent ((int)std::lround (60000000.0 / juce::jmax (20.0, bpm))),
                        0.0);
        track.addEvent (juce::MidiMessage::programChange (channel, program), 0.0);
    }

    void note (int tick, int number, int velocity, int length)
    {
        // The mask wraps the number into 0 to 127, so 130 becomes 2. The end is stored as an
        // absolute tick.
        notes.push_back ({tick, number & 0x7f, velocity, tick + length});
    }

    juce::MemoryBlock finish()
    {
        // A note ends at the loop's end, so that the all-notes-off stays the last event, and where the same note
        // starts again, whose end would otherwise cut the new one short.
        std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.tick < b.tick; });

        // The sort lets the inner scan stop at the first later start of the same number. Note 48
        // struck at ticks 0 and 480 with length 720 first ends at 480. Equal ticks are passed
        // over, since cutting there would leave a note of no length.
        for (size_t i = 0; i < notes.size(); ++i)
        {
            // With 16 steps a bar the loop ends at 7680; a 720-tick note on the last step starts
            // at 7440 and is cut from 8160 to 7680.
            auto end = juce::jmin (notes[i].end, endTick);

            for (auto j = i + 1; j < notes.size(); ++j)
                if (notes[j].number == notes[i].number && notes[j].tick > notes[i].tick)
                {
                    end = juce::jmin (end, notes[j].tick);
                    break;
                }

            const auto& n = notes[i];
            track.addEvent (juce::MidiMessage::noteOn (channel, n.number, (juce::uint8)n.velocity), (double)n.tick);
            track.addEvent (juce::MidiMessage::noteOff (channel, n.number, (juce::uint8)0), (double)end);
        }

        return finishPatternLoop (track, channel, endTick);
    }

    struct Note
    {
        int tick, number, velocity, end;
    };

    // Keep this order: members are initialised as declared, and endTick is computed from
    // stepsPerBar.
    const int channel, stepsPerBar, endTick;
    std::vector<Note> notes;
    juce::MidiMessageSequence track;
};
} // namespace

juce::MemoryBlock guitarPatternToMidi (const juce::Array<int>& steps, const juce::Array<int>& voices, double bpm,
                                       int beatsPerBar, bool compound)
{
    PreviewTrack out (guitarChannel, 25, bpm, beatsPerBar);
    const auto group = beatGroupSteps (compound);

    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < steps.size(); ++k)
        {
            const auto step = steps[k];

            // A step outside the bar would sound before the loop starts or after it ends.
            if (!juce::isPositiveAndBelow (step, out.stepsPerBar))
                continue;

            // With 16 steps a bar, step 3 lands on tick 720 in the first pass and on 19 * 240 =
            // 4560 in the second.
            const auto tick = (step + pass * out.stepsPerBar) * ticksPerStep;
            const auto voice = k < voices.size() ? voices[k] : 6;

            switch (voice)
            {
                case 1: out.note (tick, 48, 82, 720); break;
                case 2: out.note (tick, 55, 78, 720); break;
                case 3: out.note (tick, 72, 64, 720); break;
                case 4: out.note (tick, 76, 64, 720); break;
                case 5: out.note (tick, 79, 64, 720); break;
                case 7:
                {
                    const auto accented = step % group == 0;

                    for (const auto number : {48, 55, 60})
                        out.note (tick, number, accented ? 84 : 62, accented ? 300 : 192);

                    break;
                }
                default:
                {
                    // The strum starts its four notes 0, 12, 24 and 36 ticks after the step,
                    // lowest first.
                    int spread = 0;

                    for (const auto number : {48, 52, 55, 60})
                    {
                        out.note (tick + spread, number, 78, 720);
                        spread += 12;
                    }

                    break;
                }
            }
        }

    return out.finish();
}

juce::MemoryBlock bassPatternToMidi (const juce::Array<int>& steps, const juce::Array<int>& degs, double bpm,
                                     int beatsPerBar)
{
    PreviewTrack out (bassChannel, 33, bpm, beatsPerBar);

    // A step without a degree plays 36, and 480 ticks make a note two steps long unless finish()
    // cuts it.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < steps.size(); ++k)
            if (juce::isPositiveAndBelow (steps[k], out.stepsPerBar))
                out.note ((steps[k] + pass * out.stepsPerBar) * ticksPerStep, 36 + (k < degs.size() ? degs[k] : 0),
                          92, 480);

    return out.finish();
}

namespace
{
/** The indices of a hand's steps inside the bar, ordered by step (a later duplicate of a step is dropped). */
std::vector<int> handOrder (const StepList& steps, int stepsPerBar)
{
    std::vector<int> order;

    for (int i = 0; i < steps.size(); ++i)
        if (juce::isPositiveAndBelow (steps[i], stepsPerBar))
            order.push_back (i);

    // Indices are sorted rather than steps, so that each hit still finds its voice or tone. The
    // stable sort keeps equal steps in stored order, so unique() keeps the first: steps 8, 0, 8
    // give the indices 1, 0.
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return steps[a] < steps[b]; });
    order.erase (std::unique (order.begin(), order.end(), [&] (int a, int b) { return steps[a] == steps[b]; }),
                 order.end());
    return order;
}
} // namespace

juce::MemoryBlock pianoPatternToMidi (const UserPianoPattern& pattern, double bpm, int beatsPerBar)
{
    PreviewTrack out (pianoChannel, 0, bpm, beatsPerBar);
    const auto barTicks = out.stepsPerBar * ticksPerStep;

    const auto play = [&] (const StepList& steps, auto&& sound)
    {
        const auto order = handOrder (steps, out.stepsPerBar);

        for (int bar = 0; bar < 2; ++bar)
            for (size_t k = 0; k < order.size(); ++k)
            {
                const auto start = steps[order[k]] * ticksPerStep + bar * barTicks;
                // Steps 0 and 6 in a 16-step bar sound from 0 to 1440 and from 1440 to 3840. The
                // last hit stops at the bar line even if the next bar opens with a rest.
                const auto end = (k + 1 < order.size() ? steps[order[k + 1]] * ticksPerStep : barTicks)
                                 + bar * barTicks;
                sound (order[k], start, end);
            }
    };

    play (pattern.lhSteps,
          [&] (int i, int start, int end)
          {
              const auto voice = i < pattern.lhVoices.size() ? pattern.lhVoices[i] : 3;

              if (voice == 1 || voice == 2)
              {
                  out.note (start, 48, 62, end - start);

                  if (voice == 2)
                      out.note (start, 55, 62, end - start);

                  return;
              }

              const int open[]{48, 55, 64}, close[]{48, 52, 55};
              const auto* chord = pattern.voicing == "open" ? open : close;

              for (int n = 0; n < 3; ++n)
              {
                  // A roll never runs past the chord's own end.
                  const auto at = juce::jmin (start + (pattern.rollLh ? n * 80 : 0), end - 1);
                  // A rolled chord held for one step starts its notes at 0, 80 and 160 with
                  // lengths 240, 160 and 80, so they are released together.
                  out.note (at, chord[n], 60, end - at);
              }
          });

    play (pattern.rhSteps,
          [&] (int i, int start, int end)
          {
              static constexpr int tones[]{72, 76, 79, 83};
              // A hit without a tone plays 72, while a stored tone outside 1 to 4 plays 84.
              const auto tone = i < pattern.rhTones.size() ? pattern.rhTones[i] : 1;
              out.note (start, tone >= 1 && tone <= 4 ? tones[tone - 1] : 84, 74, end - start);
          });

    return out.finish();
}
} // namespace riffmill
