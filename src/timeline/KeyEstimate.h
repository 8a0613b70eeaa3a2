#pragma once

#include "timeline/SketchKeyCheck.h"

#include <array>
#include <vector>

namespace engine
{
class Edit;
} // namespace engine

namespace juce
{
class MidiFile;
} // namespace juce

/** The key that MIDI notes point to, and the sketch key against the song key. Plain functions; estimateKey runs on
    any thread, compareSketchKeyWithSongKey reads the edit on the message thread. */
namespace zell
{
/** One note for key estimation, in beats (quarter notes from the song start); notes that do not end after they
    start are ignored. */
struct KeyNote
{
    double start = 0.0;
    double end = 0.0;
    int pitch = 60;
};

/** A key with its correlation to the notes, -1..1. */
struct KeyCandidate
{
    int root = 0; ///< pitch class 0..11
    bool minor = false;
    double score = 0.0;

    bool isSameKey (const KeyCandidate& other) const noexcept { return root == other.root && minor == other.minor; }
};

/** What estimateKey found. Without notes of positive length (or with no weight in them) it stays empty and
    invalid. */
struct KeyEstimate
{
    std::vector<KeyCandidate> ranked;       ///< all 24 keys, best first
    std::vector<KeyCandidate> alternatives; ///< the chosen key, its relative, the best other key
    KeyCandidate best;
    KeyCandidate relative;
    int noteCount = 0;
    double span = 0.0;      ///< beats from the earliest to the latest note start
    bool rough = false;     ///< under 12 notes, or a span under 8 beats
    bool unsettled = false; ///< the best score is under 0.55
    bool valid = false;
};

/** The twelve weights per pitch class a key is scored on. */
using PitchClassWeights = std::array<double, 12>;

/** The Krumhansl-Kessler probe-tone profiles, tonic first. */
const PitchClassWeights& majorKeyProfile();
const PitchClassWeights& minorKeyProfile();

/** The Pearson correlation of the profile with the histogram turned to the root (profile value k against bin
    root + k); 0 when either side does not vary. */
double keyCorrelation (const PitchClassWeights& histogram, const PitchClassWeights& profile, int root);

/** Scores the 24 keys on the notes (each weighs its length, at most 4 beats), then lets a close relative of the
    best (relative, dominant, subdominant or parallel, within 0.12) take first place when the bass at the opening
    and the close and the heavier third speak clearly for it. */
KeyEstimate estimateKey (const std::vector<KeyNote>&);

/** The notes of every track of a MIDI file in beats, leaving out channel 10 (drums have no key). A file timed in
    SMPTE frames is read at 120 BPM. */
std::vector<KeyNote> keyNotesOfMidiFile (const juce::MidiFile&);

/** The sketch's key against the song key on the edit's first key setting: reports a difference only once the song
    key was chosen and the two differ, with the shift from the song key to the sketch key in -5..+6, both names and
    the project's other MIDI parts that moving would take along. */
SketchKeyCheck compareSketchKeyWithSongKey (const engine::Edit&, const juce::String& sketchKeyName, bool sketchMinor);
} // namespace zell
