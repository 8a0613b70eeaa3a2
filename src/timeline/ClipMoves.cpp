/*
 * Holds a wanted drag or trim to what the timeline allows, and cuts back neighbouring audio so
 * that moved clips fit in. The limiting functions are arithmetic on the values passed in and
 * change nothing, while the other two edit clips directly. Room is made around the places the
 * moved clips have at that moment, so they must already be on their final track and at their final
 * time.
 */
#include "timeline/ClipMoves.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditOperations.h"
#include "engine/model/MidiClip.h"
#include "timeline/TrackInputMenu.h"

double zell::groupTimeDelta (double wanted, const juce::Array<double>& memberStarts)
{
    if (memberStarts.isEmpty())
        return wanted;

    auto earliest = memberStarts.getFirst();

    for (const auto start : memberStarts)
        earliest = juce::jmin (earliest, start);

    // Starts of 2 and 5 with -3 wanted give -2. A group that already begins before 0 gets a limit
    // of 0, so it cannot move further left.
    return juce::jmax (wanted, -juce::jmax (0.0, earliest));
}

int zell::groupRowDelta (int wanted, const juce::Array<int>& memberRows, int numRows)
{
    auto lowest = -1, highest = -1;

    for (const auto row : memberRows)
    {
        if (row < 0)
            continue;

        lowest = lowest < 0 ? row : juce::jmin (lowest, row);
        highest = juce::jmax (highest, row);
    }

    if (lowest < 0 || numRows < 1)
        return 0;

    // The upper bound is raised to the lower one when the group spans more rows than there are,
    // because jlimit needs its bounds in order. Rows 1 and 3 of 5 allow -1 to 1.
    return juce::jlimit (-lowest, juce::jmax (-lowest, numRows - 1 - highest), wanted);
}

double zell::trimmedStart (double wanted, const engine::ClipPosition& position)
{
    const auto lower = juce::jmax (0.0, position.getStart() - position.offset);
    const auto upper = juce::jmax (position.getEnd() - shortestTrimmedClip, lower);
    // A start of 4, an offset of 1 and an end of 10 allow 3 to 9.95.
    return wanted < lower ? lower : juce::jmin (upper, wanted);
}

double zell::trimmedEnd (double wanted, const engine::ClipPosition& position, double maximumLength)
{
    const auto shortest = position.getStart() + shortestTrimmedClip;
    const auto longest = position.getStart() + juce::jmax (maximumLength, shortestTrimmedClip);
    return wanted < shortest ? shortest : juce::jmin (longest, wanted);
}

zell::RoomForMovedClips zell::makeRoomForMovedClips (const juce::Array<engine::Clip*>& moved)
{
    constexpr double tolerance = 1.0e-6;
    RoomForMovedClips result;
    juce::Array<engine::Clip*> touched;

    for (auto* clip : moved)
    {
        auto* track = clip != nullptr ? clip->getClipTrack() : nullptr;

        if (track == nullptr || dynamic_cast<engine::AudioClipBase*> (clip) == nullptr)
            continue;

        const auto b = clip->getStart(), d = clip->getEnd();
        const auto overlap = juce::jmin (0.25 * (d - b), giveWayOverlap);

        // A copy: splitting adds clips to the track, and a right-hand piece is never looked at again here.
        for (auto* other : track->getClips())
        {
            if (other == clip || moved.contains (other) || result.removed.contains (other) ||
                dynamic_cast<engine::AudioClipBase*> (other) == nullptr)
                continue;

            const auto u = other->getStart(), w = other->getEnd();

            if (w <= b + tolerance || u >= d - tolerance)
                continue;

            touched.addIfNotAlreadyThere (clip);
            result.changed = true;

            if (u >= b - tolerance && w <= d + tolerance)
            {
                // Held before it leaves the track, so a pointer to it in touched stays valid for
                // the last loop.
                result.removed.add (other);
                other->removeFromParent();
            }
            else if (u < b && w > d)
            {
                // The split comes first, while the clip still reaches past d. For a moved clip at
                // 10 to 12 the overlap is 0.01, so a clip at 8 to 15 becomes 8 to 10.01 and 11.99
                // to 15.
                if (auto right = engine::split (*other, d))
                {
                    right->setStart (d - overlap, true, false);
                    touched.addIfNotAlreadyThere (right.get());
                }

                other->setEnd (b + overlap, true);
                touched.addIfNotAlreadyThere (other);
            }
            else if (u < b)
            {
                other->setEnd (juce::jmin (b + overlap, w), true);
                touched.addIfNotAlreadyThere (other);
            }
            else
            {
                other->setStart (juce::jmax (d - overlap, u), true, false);
                touched.addIfNotAlreadyThere (other);
            }
        }
    }

    for (auto* clip : touched)
    {
        // A clip shortened for one moved clip may since have been covered by another and removed,
        // so clips no longer in the edit are skipped.
        if (auto* audio = dynamic_cast<engine::AudioClipBase*> (clip); audio != nullptr && audio->isPartOfEdit())
        {
            audio->setAutoCrossfade (true);
            audio->updateAutoCrossfadesAsync (true);
        }
    }

    return result;
}

bool zell::moveClipToTrack (engine::Clip& clip, engine::AudioTrack& track)
{
    // The track's channel as it was: once there, the clip itself would count among the track's clips.
    const auto channel = getTrackMidiChannel (track);

    if (clip.getClipTrack() == &track || !clip.moveTo (track))
        return false;

    // A channel of 0 or less leaves the sequence's channel alone.
    if (auto* midi = dynamic_cast<engine::MidiClip*> (&clip); midi != nullptr && channel > 0)
        midi->getSequence().setMidiChannel (channel, &clip.edit.getUndoManager());

    return true;
}
