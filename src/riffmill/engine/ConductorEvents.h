#pragma once

#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/*  The parts of a render that concern the song as a whole: the conductor's tempo, meter and key events, the tick
    at which a numbered bar starts, the transposed copy that stands in for a song with a capo, the band channels of
    the feature tracks, and the audio references ("ZBAU" events) that tell the band's players which recordings to
    play where. Message thread, except where a function says otherwise. */

namespace riffmill
{
/** The 1-based MIDI channel of feature track 0..3 in a rendered band: 6, 9, 14, 15; indexes outside 0..3 take the
    nearer end. Any thread. */
int featureTrackChannel (int featureIndex);

/** The tempo meta event FF 51 03 for the tempo (at least 20 BPM), time stamp 0. Any thread. */
juce::MidiMessage tempoEvent (int bpm);

/** The time-signature meta event of a bar: 6/8 and 12/8 for 3 and 6 compound beats, 2/2 for 4 beats in cut time,
    otherwise n/4 with n held to 2..7. Time stamp 0. Any thread. */
juce::MidiMessage meterEvent (int beatsPerBar, bool compound, bool cutTime);

/** Sharps (positive) or flats (negative) of a key's signature; D#, G# and A# read as Eb, Ab and Bb; a name that is
    not a sharp note name gives 0. Any thread. */
int keySignatureSharps (const juce::String& key, bool minor);

/** The tick at which the 1-based bar starts (bars 1 and below give 0 for a whole song). With a barOffset the bars
    are counted uniformly from the whole song's first bar, so bars before the rendered part lie before 0. A bar
    after the last slot continues with the last slot's meter. The timeline must not be empty. */
double barStartTick (const ChordTimeline& timeline, const Song& song, int barNumber);

/** A copy of the song with capo 0 that sounds as the capo did: key, chord roots and slash basses moved up by the
    capo (mod 12), capoShift set to that shift, and MIDI feature tracks set to follow the key from the old key. */
Song applyCapo (const Song& song);

/** The same preparation under the name the renderer's callers use. */
inline Song songForCapo (const Song& song)
{
    return applyCapo (song);
}

/** The process-wide folder against which relative feature audio paths resolve (empty until set). Message thread. */
juce::String& featureAudioFolder();

/** Sets the folder against which relative feature audio paths resolve (empty until set). */
void setFeatureAudioFolder (const juce::String& folderPath);

/** A copy of the feature audio folder's text. */
juce::String featureAudioFolderText();

/** The recording a feature track names: none for an empty path; the path itself when absolute; otherwise the path
    inside the feature audio folder (none while no absolute folder is set). Windows drive and share paths, which
    cannot name a file here, give none. Nothing is opened. */
juce::File featureAudioFile (const FeatureTrack& track);

/** The tempo a render computes with: the song's, held to 20..400 BPM as the song reader holds it. */
int safeSongTempo (int bpm);

/** The text of one audio reference: ch, file, speed, nudge, level, bpm, slot, name and path, in that order. The
    name loses its ";" and "=" to "," and "-". */
juce::String audioReferenceText (int featureIndex, const FeatureTrack& track, double startSeconds, double songBpm,
                                 double audioBpm, const juce::String& path);

/** The "ZBAU" event that carries an audio reference text, time stamp 0. */
juce::MidiMessage audioReferenceEvent (const juce::String& text);

/** One audio reference of a render: where it starts (ticks from the first chord) and its text. */
struct AudioReference
{
    double tick = 0.0;
    juce::String text;
};

/** The audio references of the song's feature tracks 1..4 in order: unmuted tracks whose recording exists as a
    file. A start before the rendered part skips into the recording and is placed at 0; a start at or after
    endTick (the end of the song, ending included) is left out, since it would never sound. */
std::vector<AudioReference> audioReferences (const ChordTimeline& timeline, const Song& song, double endTick);
} // namespace riffmill

using riffmill::featureTrackChannel;
