/*
 * Builds tempo, meter and key data, converts bar numbers to ticks, prepares the capo copy of a
 * song and describes the feature tracks' recordings as text. For recordings, audioReferences
 * resolves the path with featureAudioFile, finds the tick with barStartTick and formats the result
 * with audioReferenceText. The only state kept between calls is the feature audio folder, which
 * has no lock and has to be set before relative paths can resolve.
 */
#include "riffmill/engine/ConductorEvents.h"

#include "riffmill/engine/ChordVocabulary.h"
#include "riffmill/engine/TaggedMetaEvent.h"
#include "riffmill/model/ChordNames.h"

#include <charconv>
#include <cmath>

namespace riffmill
{
namespace
{
constexpr int ticksPerBeat = 480;
// Bar counts are sums of fractions such as thirds of a bar, which may miss a whole number by a
// rounding error; comparisons allow this much.
constexpr double barEpsilon = 0.000001;

// The song reader's tempo range; tempos outside it only reach a render from code.
constexpr int minTempo = 20, maxTempo = 400;

/** Fixed-point text with exactly `places` decimals and a point, whatever the locale; non-finite values read 0. */
juce::String fixed (double value, int places)
{
    if (!std::isfinite (value) || value == 0.0)
        value = 0.0; // also turns -0 into 0

    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, places);

    // A number whose fixed text needs more than the 64 characters, such as 1e80, ends here and
    // reads as 0 too.
    if (result.ec != std::errc())
        return juce::String (0.0, places);

    // to_chars writes no terminating zero, so the length has to be passed.
    return juce::String (buffer, (size_t)(result.ptr - buffer));
}

bool isWindowsAbsolute (const juce::String& path)
{
    return path.startsWithChar ('\\') || (path.length() >= 2 && path[1] == ':');
}
} // namespace

int featureTrackChannel (int featureIndex)
{
    static constexpr int channels[] = {6, 9, 14, 15};
    return channels[juce::jlimit (0, 3, featureIndex)];
}

juce::MidiMessage tempoEvent (int bpm)
{
    // Microseconds per beat: 120 BPM gives 500000, sent as the bytes 07 A1 20. The floor of 20 BPM
    // rules out a division by zero and keeps the value at 3000000 or less, which fits the three
    // bytes.
    const auto micros = (int)std::lround (60000000.0 / juce::jmax (bpm, minTempo));
    const juce::uint8 bytes[] = {0xff,
                                 0x51,
                                 0x03,
                                 (juce::uint8) ((micros >> 16) & 0xff),
                                 (juce::uint8) ((micros >> 8) & 0xff),
                                 (juce::uint8) (micros & 0xff)};
    return juce::MidiMessage (bytes, (int)sizeof (bytes), 0.0);
}

juce::MidiMessage meterEvent (int beatsPerBar, bool compound, bool cutTime)
{
    // Beats are counted in quarter notes here: three quarters last as long as 6/8, six as long as
    // 12/8, and four as long as 2/2. The signature changes how the bar is written, not its length.
    if (compound && beatsPerBar == 3)
        return juce::MidiMessage::timeSignatureMetaEvent (6, 8);
    if (compound && beatsPerBar == 6)
        return juce::MidiMessage::timeSignatureMetaEvent (12, 8);
    if (cutTime && beatsPerBar == 4)
        return juce::MidiMessage::timeSignatureMetaEvent (2, 2);

    return juce::MidiMessage::timeSignatureMetaEvent (juce::jlimit (2, 7, beatsPerBar), 4);
}

int keySignatureSharps (const juce::String& key, bool minor)
{
    struct Row
    {
        const char* names[2];
        int major, minor;
    };

    // Each minor value is the major value minus 3, and all stay within the -7..7 that a MIDI key
    // signature can hold.
    static const Row rows[] = {
        {{"C", nullptr}, 0, -3}, {{"C#", nullptr}, 7, 4},  {{"D", nullptr}, 2, -1}, {{"Eb", "D#"}, -3, -6},
        {{"E", nullptr}, 4, 1},  {{"F", nullptr}, -1, -4}, {{"F#", nullptr}, 6, 3}, {{"G", nullptr}, 1, -2},
        {{"Ab", "G#"}, -4, -7},  {{"A", nullptr}, 3, 0},   {{"Bb", "A#"}, -2, -5},  {{"B", nullptr}, 5, 2},
    };

    for (const auto& row : rows)
        for (const auto* name : row.names)
            if (name != nullptr && key == name)
                return minor ? row.minor : row.major;

    return 0;
}

double barStartTick (const ChordTimeline& timeline, const Song& song, int barNumber)
{
    jassert (!timeline.empty());

    if (timeline.empty())
        return 0.0;

    const double wanted = juce::jmax (barNumber - 1, 0);

    // The timeline holds only a part of the song here, so its slots cannot be counted from bar 1.
    // With barOffset 4 and four beats, bar 3 gives (2 - 4) * 4 * 480 = -3840.
    if (song.barOffset != 0)
        return (wanted - song.barOffset) * timeline.front().meterBeats * ticksPerBeat;

    double bars = 0.0, ticks = 0.0;

    for (const auto& slot : timeline)
    {
        if (bars >= wanted - barEpsilon)
            break;

        const double slotBars = slot.lengthBeats / juce::jmax (slot.meterBeats, 1);

        // The wanted bar starts inside this slot, so only the part before it counts. For bar 3 in
        // 4/4, after one bar (1920 ticks), an eight-beat slot adds (2 - 1) * 4 * 480, giving 3840.
        if (bars + slotBars > wanted + barEpsilon)
        {
            ticks += (wanted - bars) * slot.meterBeats * ticksPerBeat;
            bars = wanted;
            break;
        }

        bars += slotBars;
        ticks += slot.lengthBeats * ticksPerBeat;
    }

    if (bars < wanted - barEpsilon)
        ticks += (wanted - bars) * timeline.back().meterBeats * ticksPerBeat;

    return ticks;
}

Song applyCapo (const Song& song)
{
    Song copy = song;
    copy.capo = 0;

    // A capo of 14 shifts by 2; a capo of 12 shifts by 0, and the notes stay as they are.
    const int shift = pitchClassOf (song.capo);

    if (shift == 0)
        return copy;

    copy.capoShift = shift;

    for (auto& track : copy.features)
    {
        if (track.midi.getSize() == 0)
            continue;

        // A track that already follows from a base key keeps it. The others are tied to the key
        // before the shift, so that the move to the new key carries them along.
        if (!(track.followKey && track.baseKey.isNotEmpty()))
        {
            track.baseKey = song.key;
            track.followKey = true;
        }
    }

    copy.key = transposeNote (copy.key, shift);

    for (auto& section : copy.sections)
    {
        for (auto& chord : section.chords)
        {
            chord.note = transposeNote (chord.note, shift);

            // An empty bass means no slash chord; transposing it would count it as "C" and invent
            // a bass note.
            if (chord.bass.isNotEmpty())
                chord.bass = transposeNote (chord.bass, shift);
        }
    }

    return copy;
}

juce::String& featureAudioFolder()
{
    static juce::String folder;
    return folder;
}

void setFeatureAudioFolder (const juce::String& folderPath)
{
    featureAudioFolder() = folderPath;
}

juce::String featureAudioFolderText()
{
    return featureAudioFolder();
}

juce::File featureAudioFile (const FeatureTrack& track)
{
    const auto& path = track.audio;

    // Has to come before the absolute-path test: on macOS and Linux a drive path such as
    // "C:\take.wav" counts as relative and would be joined to the folder.
    if (path.isEmpty() || isWindowsAbsolute (path))
        return {};

    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    const auto folder = featureAudioFolderText();

    if (!juce::File::isAbsolutePath (folder))
        return {};

    // Sketches written on Windows separate folders with backslashes.
    return juce::File (folder).getChildFile (path.replaceCharacter ('\\', '/'));
}

int safeSongTempo (int bpm)
{
    return juce::jlimit (minTempo, maxTempo, bpm);
}

juce::String audioReferenceText (int featureIndex, const FeatureTrack& track, double startSeconds, double songBpm,
                                 double audioBpm, const juce::String& path)
{
    // ";" ends a field and "=" ends its label, so a name like "Solo;v=2" is written as "Solo,v-2".
    const auto name = track.name.replaceCharacter (';', ',').replaceCharacter ('=', '-');

    juce::String text;
    // The channel is written 0-based but the slot 1-based: feature index 0 gives ch=5 and slot=1.
    // Speed is song tempo over recording tempo, so 120 over 100 gives 1.20000000, and a nudge of
    // 25 ms becomes 0.025000 seconds.
    text << "ch=" << (featureTrackChannel (featureIndex) - 1) << ";file=" << fixed (startSeconds, 6)
         << ";speed=" << fixed (songBpm / audioBpm, 8) << ";nudge=" << fixed (track.nudgeMs / 1000.0, 6)
         << ";level=" << juce::jlimit (0, 127, track.level) << ";bpm=" << fixed (audioBpm, 4)
         << ";slot=" << (featureIndex + 1) << ";name=" << name << ";path=" << path;
    return text;
}

juce::MidiMessage audioReferenceEvent (const juce::String& text)
{
    return makeTaggedMetaEvent ("ZBAU", text);
}

std::vector<AudioReference> audioReferences (const ChordTimeline& timeline, const Song& song, double endTick)
{
    std::vector<AudioReference> references;

    if (timeline.empty())
        return references;

    const double songTempo = safeSongTempo (song.bpm);

    for (int i = 0; i < Song::numFeatureTracks; ++i)
    {
        const auto& track = song.features[i];

        if (track.muted || track.audio.isEmpty())
            continue;

        const auto file = featureAudioFile (track);

        if (file == juce::File() || !file.existsAsFile())
            continue;

        // A recording is told the tempo it was made at, whatever it is; only one without a usable tempo plays at
        // the song's, so that the speed stays 1 and finite.
        const double audioTempo = track.audioBpm > 0.0 && std::isfinite (track.audioBpm) ? track.audioBpm : songTempo;

        double tick = barStartTick (timeline, song, track.startBar);
        double startSeconds = std::isfinite (track.audioStartSec) ? juce::jmax (0.0, track.audioStartSec) : 0.0;

        if (tick >= endTick)
            continue;

        if (tick < 0.0)
        {
            // The skipped beats are converted at the recording's own tempo, because startSeconds
            // is a position in the recording. A tick of -3840 is 8 beats, which at 100 BPM skips
            // 4.8 seconds.
            startSeconds += (-tick / ticksPerBeat) * 60.0 / audioTempo;
            tick = 0.0;
        }

        references.push_back (
            {tick, audioReferenceText (i, track, startSeconds, songTempo, audioTempo, file.getFullPathName())});
    }

    return references;
}
} // namespace riffmill
