/*
 * Reads and writes a clip's position, name, colour and mute through cached values bound to its
 * state tree and the edit's undo manager. The position setters work out a start, length and offset
 * from their own rules and hand them to writePosition, which applies the final limits and writes
 * what changed. Getters clamp again, because the tree can hold values that came from elsewhere.
 * Mutators first ask isPartOfEdit, so a detached clip ignores them, and moving or removing a clip
 * means moving its state between parents.
 */
#include "engine/model/Clip.h"

#include "engine/EngineAssert.h"
#include "engine/Identifiers.h"
#include "engine/ValueTreeUtilities.h"
#include "engine/model/Edit.h"

namespace engine
{

Clip::Clip (Edit& e, const juce::ValueTree& v, ClipType t)
    : edit (e)
    , state (v)
    , itemID (EditItemID::fromID (v))
    , type (t)
{
    auto* um = &edit.getUndoManager();
    name.referTo (state, IDs::name, um);
    colour.referTo (state, IDs::colour, um);
    start.referTo (state, IDs::start, um, 0.0);
    length.referTo (state, IDs::length, um, 0.0);
    offset.referTo (state, IDs::offset, um, 0.0);
    mute.referTo (state, IDs::mute, um, false);
    // Registered last, once the cached values are bound, so a clip found through the cache can
    // already be read.
    edit.getClipCache().add (*this);
}

Clip::~Clip()
{
    notifyListenersOfDeletion();
    edit.getClipCache().remove (*this);
}

juce::Identifier Clip::getElementType (ClipType t)
{
    switch (t)
    {
    case ClipType::wave:
        return IDs::AUDIOCLIP;
    case ClipType::midi:
        return IDs::MIDICLIP;
    case ClipType::chord:
        return IDs::CHORDCLIP;
    case ClipType::marker:
        return IDs::MARKERCLIP;
    case ClipType::arranger:
        return IDs::ARRANGERCLIP;
    }

    return IDs::AUDIOCLIP;
}

std::optional<ClipType> Clip::getClipType (const juce::Identifier& element)
{
    // The reverse lookup goes through getElementType, so a new clip type needs an entry in this
    // list as well as in the switch.
    for (auto t : {ClipType::wave, ClipType::midi, ClipType::chord, ClipType::marker, ClipType::arranger})
        if (getElementType (t) == element)
            return t;

    return std::nullopt;
}

juce::UndoManager* Clip::getUndoManager() const
{
    return &edit.getUndoManager();
}

double Clip::clampTime (double t)
{
    return std::isfinite (t) ? juce::jlimit (0.0, EditLimits::maxEditTimeSeconds, t) : 0.0;
}

juce::String Clip::findTimeBeyondLimit (const juce::ValueTree& v)
{
    constexpr auto limit = EditLimits::maxEditTimeSeconds;
    // Only rounding separates a start and length the engine wrote from the limit.
    constexpr auto endTolerance = 1.0e-6;
    const auto read = [&v] (const juce::Identifier& property) { return (double)v.getProperty (property, 0.0); };

    // A NaN fails this comparison and passes on, to count as 0 below; positive infinity is
    // reported as that property.
    for (const auto& property : {IDs::start, IDs::length, IDs::offset})
        if (read (property) > limit)
            return property.toString();

    // Repaired like the getters do, so a negative start cannot hide a length that is too long.
    // With the limit at 172800 s, start 172000 and length 900 add up to 172900 and give "end".
    const auto startRead = read (IDs::start), lengthRead = read (IDs::length);
    const auto clipStart = std::isfinite (startRead) ? std::max (0.0, startRead) : 0.0;
    const auto clipLength = std::isfinite (lengthRead) ? std::max (0.0, lengthRead) : 0.0;
    return clipStart + clipLength > limit + endTolerance ? "end" : "";
}

double Clip::getStart() const
{
    return clampTime (start.get());
}

double Clip::getLength() const
{
    const auto l = length.get();
    // The length is cut to what remains after the start, so getEnd stays within the limit: start
    // 172790 with a stored length of 20 reads as 10.
    const auto available = EditLimits::maxEditTimeSeconds - getStart();
    return std::isfinite (l) ? juce::jlimit (0.0, available, l) : 0.0;
}

double Clip::getEnd() const
{
    return getStart() + getLength();
}

double Clip::getOffset() const
{
    return clampTime (offset.get());
}

ClipPosition Clip::getPosition() const
{
    return {{getStart(), getEnd()}, getOffset()};
}

double Clip::getMaximumLength() const
{
    return EditLimits::maxEditTimeSeconds;
}

double Clip::getContentTimeBetween (double fromSeconds, double toSeconds) const
{
    return toSeconds - fromSeconds;
}

void Clip::writePosition (double newStart, double newLength, double newOffset)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    // The start is clamped first because the upper bound of the length depends on it. The inner
    // max keeps the bounds in order near the limit: at start 172800 nothing remains, yet the
    // length still gets its minimum.
    newStart = clampTime (newStart);
    newLength =
        juce::jlimit (getMinimumLength(), std::max (getMinimumLength(), EditLimits::maxEditTimeSeconds - newStart),
                      std::isfinite (newLength) ? newLength : getMinimumLength());
    newOffset = clampTime (newOffset);

    // Only what changes is written, so an unchanged value keeps its text (and a removed property stays removed).
    if (newStart != getStart() || !state.hasProperty (IDs::start))
        start = newStart;

    if (newLength != getLength() || !state.hasProperty (IDs::length))
        length = newLength;

    // Unlike start and length, an absent offset is not written while the new value is 0, the value
    // it already reads as.
    if (newOffset != getOffset())
        offset = newOffset;
}

void Clip::setStart (double newStart, bool preserveSync, bool keepLength)
{
    if (!isPartOfEdit() || !std::isfinite (newStart))
        return;

    newStart = clampTime (newStart);
    const auto oldStart = getStart();

    if (keepLength)
    {
        // The start gives way rather than the length: a 10 s clip sent to 172795 lands at 172790.
        newStart = std::min (newStart, EditLimits::maxEditTimeSeconds - getLength());
        // With the base getContentTimeBetween, moving the start from 10 to 12 turns offset 1 into
        // 3. Moving it to 8 would need -1, which becomes 0, so the content then shifts.
        const auto newOffset = preserveSync ? getOffset() + getContentTimeBetween (oldStart, newStart) : getOffset();
        writePosition (newStart, getLength(), std::max (0.0, newOffset));
        return;
    }

    // The end is read before anything is written, as it is the fixed point of this trim; the start
    // can come no closer to it than the minimum length.
    const auto end = getEnd();
    newStart = std::min (newStart, end - getMinimumLength());
    newStart = std::max (0.0, newStart);
    const auto newOffset = preserveSync ? getOffset() + getContentTimeBetween (oldStart, newStart) : getOffset();

    // The longest the clip may be depends on the offset: an earlier start that keeps the content in place has more
    // source left after it, so the limit is read once the new offset is in.
    writePosition (newStart, end - newStart, std::max (0.0, newOffset));

    // The start and the new offset stand, and the end moves in when the source cannot fill the
    // length.
    if (const auto longest = getMaximumLength(); getLength() > longest)
        writePosition (newStart, longest, getOffset());
}

void Clip::setEnd (double newEnd, bool)
{
    if (!isPartOfEdit() || !std::isfinite (newEnd))
        return;

    const auto s = getStart();
    // An end at or before the start gives a zero or negative difference, which becomes the minimum
    // length.
    const auto newLength =
        juce::jlimit (getMinimumLength(), std::max (getMinimumLength(), getMaximumLength()), clampTime (newEnd) - s);
    writePosition (s, newLength, getOffset());
}

void Clip::setLength (double newLength, bool preserveSync)
{
    if (std::isfinite (newLength))
        setEnd (getStart() + newLength, preserveSync);
}

void Clip::setOffset (double newOffset)
{
    if (isPartOfEdit() && std::isfinite (newOffset))
        writePosition (getStart(), getLength(), std::max (0.0, newOffset));
}

void Clip::setPosition (ClipPosition position)
{
    if (!isPartOfEdit())
        return;

    // The length is measured from the clamped start, so a range of -5 to 10 becomes 0 to 10, not a
    // 15 s clip.
    const auto newStart = clampTime (position.time.start);
    const auto newLength = std::min (position.time.end - newStart, getMaximumLength());
    writePosition (newStart, newLength, std::isfinite (position.offset) ? std::max (0.0, position.offset) : 0.0);
}

double Clip::getStartBeat() const
{
    return edit.tempoSequence.toBeats (getStart());
}

double Clip::getEndBeat() const
{
    return edit.tempoSequence.toBeats (getEnd());
}

double Clip::getContentStartBeat() const
{
    // The subtraction is done in seconds, before the tempo conversion, and goes negative when the
    // offset exceeds the start: start 4 and offset 6 ask for the beat at -2 s.
    return edit.tempoSequence.toBeats (getStart() - getOffset());
}

juce::String Clip::getName() const
{
    return name.get();
}

void Clip::setName (const juce::String& newName)
{
    if (isPartOfEdit())
        name = newName.trim();
}

bool Clip::isMuted() const
{
    return mute.get();
}

void Clip::setMuted (bool shouldMute)
{
    if (isPartOfEdit())
        mute = shouldMute;
}

juce::Colour Clip::getColour() const
{
    const auto text = colour.get().trim().removeCharacters ("#");

    // Text that is empty or not hexadecimal reads as transparent, which callers take as no colour
    // of its own.
    if (text.isEmpty() || !text.containsOnly ("0123456789abcdefABCDEF"))
        return juce::Colours::transparentBlack;

    return juce::Colour ((juce::uint32)text.getHexValue64());
}

void Clip::setColour (juce::Colour c)
{
    if (!isPartOfEdit())
        return;

    if (c.getAlpha() == 0)
        removePropertyKeepingOrder (state, IDs::colour, getUndoManager());
    else
        colour = c.toString();
}

ClipTrack* Clip::getClipTrack() const
{
    return dynamic_cast<ClipTrack*> (edit.findTrackForState (state.getParent()));
}

bool Clip::moveTo (ClipTrack& target)
{
    if (!isPartOfEdit() || &target.edit != &edit || !target.isPartOfEdit() || !target.canContainClipType (type))
        return false;

    // Tested before canAddClip, so a clip already on a full track still reports success.
    if (getClipTrack() == &target)
        return true;

    if (!target.canAddClip())
        return false;

    // Taking the state out of its parent may drop the last other reference to this clip, so one is
    // held until the method returns. The tree must leave its old parent before it can be appended
    // to another.
    Ptr keepAlive (this);
    auto clipState = state;
    clipState.getParent().removeChild (clipState, getUndoManager());
    target.state.appendChild (clipState, getUndoManager());
    return true;
}

void Clip::removeFromParent()
{
    if (!isPartOfEdit())
        return;

    Ptr keepAlive (this);
    auto clipState = state;
    clipState.getParent().removeChild (clipState, getUndoManager());
}

// Walks up the parents until it meets the edit's root; a removed clip's chain ends earlier.
bool Clip::isPartOfEdit() const
{
    for (auto v = state; v.isValid(); v = v.getParent())
        if (v == edit.state)
            return true;

    return false;
}

juce::String Clip::getSelectableDescription()
{
    return "Clip: " + getName();
}

} // namespace engine
