#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The rules of placing a rendered Riffmill band into the project that need no edit: the audio references its MIDI
    carries, the feature clips' level and tempo, and the song key of a key name. Any thread. */
namespace zell
{
/** One audio reference of a band's MIDI, with the defaults of the keys it lacks. */
struct FeatureReference
{
    juce::String path;             ///< as the reference names it; see isSafeFeatureSource
    int slot = 1;                  ///< the feature track's number
    juce::String clipName;         ///< the reference's name, else the file's name without its extension
    double beat = 0.0;             ///< where the reference stands, in beats from the start of the band
    double nudgeSeconds = 0.0;     ///< added to the clip's start
    double bpm = 0.0;              ///< the recording's own tempo; 0 or less means the speed decides
    double speed = 1.0;            ///< the playback speed, at least 0.01
    double fileOffsetSeconds = 0.0; ///< where in the file the clip starts playing
    int level = 100;               ///< percent, 0..127
};

/** The leading digits of a text as a whole number (blanks before them skipped), 0 when there are none. */
int leadingWholeNumber (const juce::String&);

/** The audio references ("ZBAU" events with a path) of a band's standard MIDI file, track by track and in event
    order; none when the data is no MIDI file, has no tracks or no positive ticks per quarter note. */
std::vector<FeatureReference> readFeatureReferences (const juce::MemoryBlock& midiFile);

/** Whether a reference's path may be played: an absolute path naming a regular file. A shared sketch names any
    path it likes, so this is checked before anything is copied; whether it opens as audio is the caller's check. */
bool isSafeFeatureSource (const juce::String& path);

/** The volume of a feature track for a level in percent: 60 x log10 (level / 100) dB, -100 dB for 0; the level is
    held to 0..127 first. */
float featureVolumeDecibels (int level);

/** The tempo a feature recording was made at: its own when above 0, else the edit's tempo at its start over the
    speed (at least 0.01). */
double featureSourceTempo (const FeatureReference&, double editTempoAtStart);

/** A song key of a key name: its semitone above C and whether it is written with sharps. */
struct KeyOfName
{
    int semitone = 0;
    bool sharps = true;
};

/** The key of a name as a band writes it ("C", "C#", "Db" ... "B"; trimmed, case included); none for another
    name, such as "Cb". */
std::optional<KeyOfName> keyOfName (const juce::String&);
} // namespace zell
