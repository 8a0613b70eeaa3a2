#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace riffmill
{
/** What a drum editor's pattern sounds as: two bars of it as a Standard MIDI File (type 1, one track, 960 ticks per
    quarter note, channel 10) with the tempo (at least 20 BPM) at its start and all-notes-off at the end of bar 2,
    which is where a looping player wraps. A bar is beatsPerBar x 4 sixteenth steps (one beat at least, 4 to 24
    steps); steps outside the bar are left out, so no note comes before the start or after the loop's end. An open
    hat that no hat follows within two steps is closed two steps later when that is still inside the bar. The
    seven lists come in the editors' order, openHat before ride; the percussion map sounds each General MIDI note
    at its steps. Any thread. */
juce::MemoryBlock drumPatternToMidi (const std::vector<int>& kick, const std::vector<int>& snare,
                                     const std::vector<int>& hat, const std::vector<int>& openHat,
                                     const std::vector<int>& ride, const std::vector<int>& sideStick,
                                     const std::vector<int>& rideBell,
                                     const std::map<int, std::vector<int>>& percussion, double bpm, int beatsPerBar);
} // namespace riffmill
