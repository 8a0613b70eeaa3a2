#include "engine/model/EditTimeRemapper.h"

#include "engine/Identifiers.h"
#include "engine/model/Clip.h"

#include <algorithm>
#include <cmath>

namespace engine
{

namespace
{
// Conversions there and back differ in the last bits; smaller differences are not written, so content the change
// does not reach keeps the exact text it had.
constexpr double writeTolerance = 1.0e-9;
constexpr double offsetThreshold = 1.0e-9;

void writeIfMoved (juce::ValueTree node, const juce::Identifier& property, double newValue, juce::UndoManager* um)
{
    const double current = (double)node.getProperty (property, 0.0);

    if (!std::isfinite (newValue) || std::abs (newValue - current) <= writeTolerance)
        return;

    node.setProperty (property, newValue, um);
}

bool isClipOnClipTrack (const juce::ValueTree& clip, const juce::ValueTree& track)
{
    if (track.hasType (IDs::TRACK))
        return clip.hasType (IDs::AUDIOCLIP) || clip.hasType (IDs::MIDICLIP);

    if (track.hasType (IDs::MARKERTRACK))
        return clip.hasType (IDs::MARKERCLIP);

    if (track.hasType (IDs::CHORDTRACK))
        return clip.hasType (IDs::CHORDCLIP);

    return false;
}

double readSeconds (const juce::ValueTree& node, const juce::Identifier& property)
{
    const double value = (double)node.getProperty (property, 0.0);
    return std::isfinite (value) ? value : 0.0;
}
} // namespace

//======================================================================================================================
EditTimeRemapper::Snapshot EditTimeRemapper::capture (const juce::ValueTree& editState, const TempoMap& map)
{
    Snapshot snapshot;
    captureNode (editState, map, snapshot);
    return snapshot;
}

void EditTimeRemapper::captureNode (const juce::ValueTree& node, const TempoMap& map, Snapshot& snapshot)
{
    for (const auto& child : node)
    {
        if (child.hasType (IDs::AUTOMATIONCURVE))
        {
            for (const auto& point : child)
                if (point.hasType (IDs::POINT))
                    snapshot.points.push_back ({point, map.toBeats (readSeconds (point, IDs::t))});

            continue;
        }

        if (child.hasType (IDs::SEQUENCE))
            continue; // notes sit in beats already

        // A clip held for lying past the limit stays as the file had it.
        if (isClipOnClipTrack (child, node) && Clip::findTimeBeyondLimit (child).isEmpty())
        {
            Snapshot::ClipEntry entry;
            entry.clip = child;

            const double start = readSeconds (child, IDs::start);
            const double length = readSeconds (child, IDs::length);
            const double offset = readSeconds (child, IDs::offset);
            entry.startBeat = map.toBeats (start);
            entry.endBeat = map.toBeats (start + length);

            // Audio offsets are seconds of source (for auto-tempo clips turned into beats through LOOPINFO's bpm),
            // so a tempo change leaves them as they are; other clips keep the beats before their start.
            if (offset > offsetThreshold && !child.hasType (IDs::AUDIOCLIP))
            {
                entry.offsetKind = Snapshot::OffsetKind::beatSpan;
                entry.offsetBeats = entry.startBeat - map.toBeats (start - offset);
            }

            snapshot.clips.push_back (entry);
        }

        captureNode (child, map, snapshot);
    }
}

void EditTimeRemapper::Snapshot::apply (const TempoMap& newMap, juce::UndoManager* um) const
{
    for (const auto& entry : clips)
    {
        const double newStart = std::clamp (newMap.toTime (entry.startBeat), 0.0, maxEditSeconds);
        const double newEnd = std::clamp (newMap.toTime (entry.endBeat), newStart, maxEditSeconds);

        writeIfMoved (entry.clip, IDs::start, newStart, um);
        writeIfMoved (entry.clip, IDs::length, newEnd - newStart, um);

        if (entry.offsetKind == OffsetKind::beatSpan)
        {
            const double contentStart = newMap.toTime (entry.startBeat - entry.offsetBeats);
            writeIfMoved (entry.clip, IDs::offset, std::max (0.0, newStart - contentStart), um);
        }
    }

    for (const auto& entry : points)
        writeIfMoved (entry.point, IDs::t, std::clamp (newMap.toTime (entry.beat), 0.0, maxEditSeconds), um);
}

} // namespace engine
