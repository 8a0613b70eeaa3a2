/*
 * Joins clips, closes gaps in the song and transposes notes together with chord names. Gluing
 * sorts the clips and then picks a way: MIDI is merged, audio cut from one recording is restored
 * by growing its first piece, other audio goes to the joiner passed in, and a mixture is refused.
 * Transposing works out one shift that keeps the chosen notes in range, drums left out, and uses
 * it for the chord track too when the whole song is moved. Key changes are moved in beats,
 * measured by the tempo sequence.
 */
#include "timeline/ClipGlue.h"

#include "engine/Identifiers.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiNote.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/KeyNames.h"
#include "timeline/TimelineDrawing.h"
#include "tracks/ClipDeclicker.h"

namespace
{
// Differences within these limits still count as one continuous recording; a larger one sends the
// glue to the joiner. The first two are in seconds.
constexpr double joinGapAllowed = 0.02;
constexpr double offsetTolerance = 0.002;
constexpr double speedTolerance = 1.0e-6;
constexpr double gainToleranceDb = 0.001;

void sortByStart (juce::Array<engine::Clip*>& clips)
{
    // Stable, so clips with the same start keep the order they were given in.
    std::stable_sort (clips.begin(), clips.end(),
                      [] (const engine::Clip* a, const engine::Clip* b) { return a->getStart() < b->getStart(); });
}

/** Both clips hold the same child of that type: none (or an empty one) in both, or equal ones. */
bool sameChild (const engine::Clip& a, const engine::Clip& b, const juce::Identifier& type)
{
    const auto childA = a.state.getChildWithName (type), childB = b.state.getChildWithName (type);

    // A missing child is an invalid tree with no children, so it matches one that is there but
    // empty.
    if (childA.getNumChildren() == 0 && childB.getNumChildren() == 0)
        return true;

    return childA.isEquivalentTo (childB);
}

/** A fade the user made at that edge; the declicker's own 4 ms fades at cut edges do not count. */
bool hasUserFade (const engine::AudioClipBase& clip, bool atEnd)
{
    const auto length = atEnd ? clip.getFadeOut() : clip.getFadeIn();
    const auto& marker = atEnd ? zell::ClipDeclicker::autoFadeOutID : zell::ClipDeclicker::autoFadeInID;
    return length > 0.0 && !(bool)clip.state.getProperty (marker, false);
}

/** The pitch class (0..11) and how many characters spell it at the start of a name; a length of 0 when no note
    name starts it. */
std::pair<int, int> rootAtStart (const juce::String& text)
{
    static const int naturals[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    // Empty text reads as character 0 here, which is below 'A', so it is turned away before the
    // second character is looked at.
    const auto letter = juce::CharacterFunctions::toUpperCase (text[0]);

    if (letter < 'A' || letter > 'G')
        return {0, 0};

    const auto natural = naturals[letter - 'A'];

    if (text[1] == '#')
        return {(natural + 1) % 12, 2};

    if (text[1] == 'b')
        return {(natural + 11) % 12, 2};

    return {natural, 1};
}

/** The text with its root moved; nullopt when the text does not start with a note name. */
std::optional<juce::String> moveRoot (const juce::String& text, int semitones, bool flats)
{
    const auto [pitchClass, length] = rootAtStart (text);

    if (length == 0)
        return std::nullopt;

    return zell::noteName (pitchClass + semitones, !flats) + text.substring (length);
}
} // namespace

juce::String zell::noGlueNeighbour (bool left)
{
    return juce::String ("No clip touching the ") + (left ? "left" : "right") + " edge to glue with.";
}

engine::Clip* zell::findGlueNeighbour (const engine::Clip& clip, bool left)
{
    auto* track = clip.getClipTrack();

    if (track == nullptr)
        return nullptr;

    engine::Clip* nearest = nullptr;
    auto nearestDistance = glueReach;

    for (auto* other : track->getClips())
    {
        if (other == &clip)
            continue;

        // Measured between the two facing edges without sign, so a small overlap counts the same
        // as a gap of that size.
        const auto distance = std::abs (left ? other->getEnd() - clip.getStart() : other->getStart() - clip.getEnd());

        // A clip exactly glueReach away still counts, and of two at equal distance the later in
        // the list wins.
        if (distance <= nearestDistance)
        {
            nearest = other;
            nearestDistance = distance;
        }
    }

    return nearest;
}

bool zell::continuesRecording (const engine::AudioClipBase& first, const engine::AudioClipBase& previous,
                               const engine::AudioClipBase& next)
{
    // The file is compared with the first clip's, the other values with those of the clip just
    // before. Clips that have no file never count as one recording.
    const auto file = first.getOriginalFile();

    // The offset has to move on as far as the start does: after a clip at 10 s with offset 3, one
    // at 14 s must have offset 7, give or take 2 ms. Speed, gain, pitch, effects and warping must
    // match as well, since the grown first clip plays the whole span with its own settings.
    return file != juce::File() && next.getOriginalFile() == file && !next.isLooping() &&
           next.getStart() <= previous.getEnd() + joinGapAllowed &&
           std::abs (next.getOffset() - (previous.getOffset() + next.getStart() - previous.getStart())) <=
               offsetTolerance &&
           next.getAutoTempo() == previous.getAutoTempo() &&
           std::abs (next.getSpeedRatio() - previous.getSpeedRatio()) <= speedTolerance &&
           std::abs (next.getGainDB() - previous.getGainDB()) <= gainToleranceDb &&
           next.getPitchChange() == previous.getPitchChange() && next.getTranspose() == previous.getTranspose() &&
           next.getIsReversed() == previous.getIsReversed() && next.getAutoPitch() == previous.getAutoPitch() &&
           next.getWarpTime() == previous.getWarpTime() && !hasUserFade (previous, true) &&
           !hasUserFade (next, false) && sameChild (previous, next, engine::IDs::EFFECTS) &&
           sameChild (previous, next, engine::IDs::WARPMARKERS);
}

bool zell::gluesWithoutRendering (const juce::Array<engine::Clip*>& sortedClips)
{
    auto* first = dynamic_cast<engine::AudioClipBase*> (sortedClips.getFirst());

    if (first == nullptr || first->isLooping())
        return false;

    for (int i = 1; i < sortedClips.size(); ++i)
    {
        auto* previous = dynamic_cast<engine::AudioClipBase*> (sortedClips.getUnchecked (i - 1));
        auto* next = dynamic_cast<engine::AudioClipBase*> (sortedClips.getUnchecked (i));

        if (previous == nullptr || next == nullptr || !continuesRecording (*first, *previous, *next))
            return false;
    }

    return true;
}

zell::GlueWay zell::glueClips (juce::Array<engine::Clip*> clips, const ClipJoiner& join, juce::String& error)
{
    if (clips.size() < 2)
        return GlueWay::nothing;

    // What follows depends on this order: neighbours are compared in pairs, and the first and last
    // clips set the start and end.
    sortByStart (clips);
    auto allMidi = true, allAudio = true;

    for (auto* clip : clips)
    {
        allMidi = allMidi && dynamic_cast<engine::MidiClip*> (clip) != nullptr;
        allAudio = allAudio && dynamic_cast<engine::AudioClipBase*> (clip) != nullptr;
    }

    if (allMidi)
    {
        juce::Array<engine::MidiClip*> midi;

        for (auto* clip : clips)
            midi.add (static_cast<engine::MidiClip*> (clip));

        engine::mergeMidiClips (midi);
        return GlueWay::merged;
    }

    if (!allAudio)
    {
        error = glueMixedKinds;
        return GlueWay::refused;
    }

    if (!gluesWithoutRendering (clips))
        return join && join (clips, error) ? GlueWay::joined : GlueWay::refused;

    // The first segment grows over the others with its offset kept, so the audio stays where it was, and ends as
    // the last one ended.
    auto* first = static_cast<engine::AudioClipBase*> (clips.getFirst());
    // What is needed from the last clip is read before it is taken off the track below.
    auto* last = static_cast<engine::AudioClipBase*> (clips.getLast());
    const auto end = last->getEnd();
    const auto fadeOut = last->getFadeOut();
    const auto fadeOutType = last->getFadeOutType();
    const auto fadeOutBehaviour = last->getFadeOutBehaviour();
    const auto autoFadeOut = last->state.getProperty (ClipDeclicker::autoFadeOutID);

    for (int i = clips.size(); --i >= 1;)
        clips.getUnchecked (i)->removeFromParent();

    first->setEnd (end, true);
    first->setFadeOut (fadeOut);
    first->setFadeOutType (fadeOutType);
    first->setFadeOutBehaviour (fadeOutBehaviour);

    // The mark that a fade is the declicker's own has to travel with the fade. Without it
    // hasUserFade would take the fade for the user's and block a later glue at this edge, and a
    // mark left over from the first clip would hide a real one.
    if (autoFadeOut.isVoid())
        first->state.removeProperty (ClipDeclicker::autoFadeOutID, nullptr);
    else
        first->state.setProperty (ClipDeclicker::autoFadeOutID, autoFadeOut, nullptr);

    return GlueWay::extended;
}

//==============================================================================
void zell::shiftKeyChangesAfterDelete (engine::Edit& edit, engine::TimeRange range)
{
    const auto from = edit.tempoSequence.toBeats (range.start);
    const auto to = edit.tempoSequence.toBeats (range.end);
    const auto length = to - from;

    if (!(length > 0.0))
        return;

    auto& keys = edit.pitchSequence;
    auto* um = &edit.getUndoManager();
    // Sorted into lists before anything changes, since removing or moving a key would upset the
    // walk by index; the counted references keep the keys alive.
    juce::Array<engine::PitchSetting::Ptr> inside, after;
    auto startsAtEnd = false;

    for (int i = 1; i < keys.getNumPitches(); ++i)
    {
        auto* key = keys.getPitch (i);
        const auto beat = key->getStartBeat();

        if (beat >= from && beat < to)
            inside.add (key);
        else if (beat >= to)
            after.add (key);

        startsAtEnd = startsAtEnd || beat == to;
    }

    // The key in force at the range's end carries on from its start, unless another change starts right there.
    engine::PitchSetting::Ptr carrier = !startsAtEnd && !inside.isEmpty() ? inside.getLast() : nullptr;

    // Deleting beats 8 to 16 with changes at 10, 12 and 20 removes the one at 10, moves the one at
    // 12 to 8 and the one at 20 to 12. With a further change at 16, both inner ones go and that
    // one lands on 8.
    for (auto& key : inside)
        if (key != carrier)
            keys.removePitch (*key, um);

    if (carrier != nullptr)
    {
        auto* first = keys.getPitch (0);

        // The song's first key change cannot move, so when it stands at the range's start it takes the key.
        if (first != nullptr && first->getStartBeat() >= from)
        {
            first->setPitch (carrier->getPitch(), um);
            first->setScale (carrier->getScale(), um);
            first->setSharp (carrier->isSharp(), um);
            keys.removePitch (*carrier, um);
        }
        else
        {
            carrier->setStartBeat (from, um);
        }
    }

    // Earlier first, so no change passes another on its way.
    for (auto& key : after)
        key->setStartBeat (key->getStartBeat() - length, um);
}

void zell::closeGapInSong (engine::Edit& edit, engine::TimeRange range)
{
    shiftKeyChangesAfterDelete (edit, range);
    engine::deleteRegionOfTracks (edit, range, false, true, nullptr);
}

//==============================================================================
bool zell::isDrumClip (const engine::MidiClip& clip)
{
    // Channel 10 is the General MIDI drum channel; failing that, the track's name decides, so a
    // clip on "Drums 2" counts as drums whatever its channel.
    if (clip.getNumTakes() > 0 && clip.getSequence().getMidiChannel() == 10)
        return true;

    auto* track = clip.getClipTrack();
    return track != nullptr && track->getName().containsIgnoreCase ("drum");
}

int zell::clampTransposeShift (int semitones, int lowestNote, int highestNote)
{
    // Notes from 40 to 120 allow -40 to 7, so a request of 12 becomes 7. Both notes must lie in
    // 0..127, or the limits could cross.
    return juce::jlimit (-lowestNote, 127 - highestNote, semitones);
}

int zell::transposeMidi (engine::Edit& edit, const juce::Array<engine::Clip*>& selected, int semitones, bool wholeSong)
{
    juce::Array<engine::MidiClip*> clips;
    const auto take = [&clips] (engine::Clip* clip)
    {
        // A clip listed twice must be kept once, or its notes would be shifted twice.
        if (auto* midi = dynamic_cast<engine::MidiClip*> (clip); midi != nullptr && !isDrumClip (*midi))
            clips.addIfNotAlreadyThere (midi);
    };

    if (wholeSong)
    {
        for (auto* track : edit.getAudioTracks())
            for (auto* clip : track->getClips())
                take (clip);
    }
    else
    {
        for (auto* clip : selected)
            take (clip);
    }

    // Starting outside 0..127 lets highest tell at the end whether a note was found; without one
    // nothing is moved, chord names included.
    auto lowest = 128, highest = -1;

    for (auto* clip : clips)
        for (auto* note : clip->getSequence().getNotes())
        {
            lowest = juce::jmin (lowest, note->getNoteNumber());
            highest = juce::jmax (highest, note->getNoteNumber());
        }

    if (highest < 0)
        return 0;

    const auto shift = clampTransposeShift (semitones, lowest, highest);

    if (shift == 0)
        return 0;

    auto& um = edit.getUndoManager();
    // Opened only once there is something to move, so a request that comes to nothing adds no undo
    // step.
    um.beginNewTransaction (wholeSong ? "Transpose song" : clips.size() > 1 ? "Transpose clips" : "Transpose clip");

    for (auto* clip : clips)
        for (auto* note : clip->getSequence().getNotes())
            note->setNoteNumber (note->getNoteNumber() + shift, &um);

    // The chords take the limited shift, not the one asked for, so they stay in step with the
    // notes. Transposing a selection leaves them alone.
    if (wholeSong)
        if (auto* chords = edit.getChordTrack())
            for (auto* clip : chords->getClips())
                if (auto* chord = dynamic_cast<engine::ChordClip*> (clip))
                {
                    const auto name = chordClipName (*chord);
                    const auto moved = transposeChordName (name, shift, false);

                    if (moved != name)
                        setChordClipName (*chord, moved);
                }

    return shift;
}

juce::String zell::transposeChordName (const juce::String& name, int semitones, bool flats)
{
    const auto slash = name.indexOfChar ('/');
    const auto chord = slash >= 0 ? name.substring (0, slash) : name;
    const auto movedChord = moveRoot (chord, semitones, flats);

    // Text that starts with no note name comes back whole, with a bass after the slash left alone
    // too.
    if (!movedChord)
        return name;

    if (slash < 0)
        return *movedChord;

    const auto bass = name.substring (slash + 1);
    // "C/G" up 2 becomes "D/A"; in "C6/9" the part after the slash spells no note and is kept,
    // giving "D6/9".
    return *movedChord + "/" + moveRoot (bass, semitones, flats).value_or (bass);
}
