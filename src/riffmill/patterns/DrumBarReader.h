#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace riffmill
{
/** The first bar of a drum MIDI file, as sixteenth steps per drum. */
struct DrumBar
{
    std::vector<int> kick, snare, hat, openHat, ride, sideStick, rideBell;
    std::map<int, std::vector<int>> percussion; ///< other percussion by its own General MIDI note
    int hits = 0;                               ///< notes taken into the lists
    int outside = 0;                            ///< notes left out: past the first bar, or with no drum of their own
    int percussionHits = 0;                     ///< of hits, the notes taken into the percussion map
    int steps = 16; ///< sixteenths in the first bar, from the time signature at the file's start (at most 24)
};

/** Reads the first bar of a Standard MIDI File into step lists. Every note-on with a velocity above 0 on any track
    and channel counts at the nearest sixteenth; the bar is as long as the time signature at the file's start says
    (4/4 when there is none), so a 3/4 file's second downbeat stays out. Lists come sorted with each step once.
    With no percussion map, percussion notes count as outside. Returns false when the file cannot be read, uses
    SMPTE time, or no note was taken. Any thread. */
bool readDrumBarFromMidi (const juce::File& file, std::vector<int>& kick, std::vector<int>& snare,
                          std::vector<int>& hat, std::vector<int>& openHat, std::vector<int>& ride,
                          std::vector<int>& sideStick, std::vector<int>& rideBell, int& hits, int& outside,
                          std::map<int, std::vector<int>>* percussion);

/** The same reading into one record; false as above. When the file could not be read at all (no regular file,
    too large, no MIDI), unreadable, when given, receives a sentence that names it and says why. */
bool readDrumBarFromMidi (const juce::File& file, DrumBar& bar, juce::String* unreadable = nullptr);

/** Sixteenths in a bar of the given time signature, limited to 1..24. */
int sixteenthsPerBar (int numerator, int denominator);
} // namespace riffmill
