/*
 * Holds the parts of band placement that need no edit: reading feature references out of MIDI
 * data, checking their paths, and turning levels, speeds and key names into values for the
 * project. Missing or odd text falls back to a default or a clamped number, so one poor field does
 * not lose a reference.
 */
#include "project/BandPlacementRules.h"

#include "platform/WholeFileReader.h"
#include "riffmill/engine/TaggedMetaEvent.h"

#include <cmath>

// Leading spaces are skipped and reading stops at the first other character: " 12ab" gives 12,
// while "-5" and "" give 0. Nine digits at most are used, which keeps the result within an int.
int zell::leadingWholeNumber (const juce::String& text)
{
    const auto digits = text.trimStart().initialSectionContainingOnly ("0123456789");
    return digits.isEmpty() ? 0 : digits.substring (0, 9).getIntValue();
}

std::vector<zell::FeatureReference> zell::readFeatureReferences (const juce::MemoryBlock& midiFile)
{
    std::vector<FeatureReference> references;
    juce::MemoryInputStream in (midiFile, false);
    juce::MidiFile file;

    // A time format of 0 or below, as files timed in SMPTE frames have, gives no ticks per quarter
    // note to turn into beats.
    if (!file.readFrom (in, false) || file.getTimeFormat() <= 0 || file.getNumTracks() == 0)
        return references;

    const auto ticksPerQuarter = (double)file.getTimeFormat();

    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* event : *file.getTrack (t))
        {
            juce::StringPairArray pairs;

            if (!riffmill::readTaggedMetaEvent (event->message, "ZBAU", pairs) || !pairs.containsKey ("path"))
                continue;

            // The fallback stands in for a missing key, not for an empty value: without a level
            // the recording gets 100, but an empty level reads as 0.
            const auto value = [&pairs] (const char* key, const char* fallback)
            { return pairs.containsKey (key) ? pairs[key] : juce::String (fallback); };

            FeatureReference reference;
            reference.path = pairs["path"];
            reference.slot = leadingWholeNumber (value ("slot", "1"));
            reference.clipName = value ("name", "");

            if (reference.clipName.isEmpty())
                reference.clipName = juce::File::createFileWithoutCheckingPath (reference.path)
                                         .getFileNameWithoutExtension();

            reference.beat = event->message.getTimeStamp() / ticksPerQuarter;
            reference.nudgeSeconds = value ("nudge", "0").getDoubleValue();
            reference.bpm = value ("bpm", "0").getDoubleValue();
            reference.speed = juce::jmax (0.01, value ("speed", "1").getDoubleValue());
            reference.fileOffsetSeconds = value ("file", "0").getDoubleValue();
            reference.level = juce::jlimit (0, 127, leadingWholeNumber (value ("level", "100")));
            references.push_back (reference);
        }

    return references;
}

bool zell::isSafeFeatureSource (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && platform::isRegularFile (juce::File (path));
}

float zell::featureVolumeDecibels (int level)
{
    level = juce::jlimit (0, 127, level);
    // Level 100 is 0 dB, 50 about -18.1 dB and 127 about +6.2 dB; 0 is handled apart because its
    // logarithm has no finite value.
    return level == 0 ? -100.0f : (float)(60.0 * std::log10 (level / 100.0));
}

double zell::featureSourceTempo (const FeatureReference& reference, double editTempoAtStart)
{
    // Without a tempo of its own, a recording played at speed 2 in a 120 bpm edit counts as 60
    // bpm.
    return reference.bpm > 0.0 ? reference.bpm : editTempoAtStart / juce::jmax (0.01, reference.speed);
}

std::optional<zell::KeyOfName> zell::keyOfName (const juce::String& name)
{
    struct Row
    {
        const char* name;
        int semitone;
        bool sharps;
    };

    // Names match exactly, including case. C# and Db share semitone 1 and differ in the sharps
    // flag; a spelling not listed, such as Cb, gives no key.
    static const Row rows[] = {{"C", 0, true},   {"C#", 1, true},  {"Db", 1, false}, {"D", 2, true},
                               {"D#", 3, true},  {"Eb", 3, false}, {"E", 4, true},   {"F", 5, false},
                               {"F#", 6, true},  {"Gb", 6, false}, {"G", 7, true},   {"G#", 8, true},
                               {"Ab", 8, false}, {"A", 9, true},   {"A#", 10, true}, {"Bb", 10, false},
                               {"B", 11, true}};
    const auto trimmed = name.trim();

    for (const auto& row : rows)
        if (trimmed == row.name)
            return KeyOfName{row.semitone, row.sharps};

    return std::nullopt;
}
