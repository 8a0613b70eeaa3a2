#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

/*  The drum MIDI readers: the first bar of a drum file and, for the fills, every note-on of a file as a sixteenth
    step. Any thread. */

namespace riffmill
{
/** One note-on of a MIDI file: its General MIDI note and the nearest sixteenth from the file's start. */
struct NoteStep
{
    int note = 0, step = 0;
};

/** What readMidiNoteSteps takes from a file. */
struct MidiNoteSteps
{
    std::vector<NoteStep> notes; ///< every note-on with a velocity above 0, on any track and channel, track by track
    int firstBarSteps = 16;      ///< sixteenths in the first bar, from the time signature at the file's start
};

/** The largest drum or fill MIDI file read: a bar of drums is a few hundred bytes. */
constexpr juce::int64 maxDrumMidiFileBytes = 4 * 1024 * 1024;

/** Opens a Standard MIDI File of at most maxDrumMidiFileBytes (a larger one is refused unread) and takes its
    note-ons as sixteenth steps, any step, before or past any bar. None when the file cannot be read or uses SMPTE
    time. When the file could not be read at all (no regular file, too large, no MIDI), unreadable, when given, receives a sentence that names it and says why. */
std::optional<MidiNoteSteps> readMidiNoteSteps (const juce::File& file, juce::String* unreadable = nullptr);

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
