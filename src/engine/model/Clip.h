#pragma once

#include "engine/EditItemID.h"
#include "engine/Selectable.h"
#include "engine/model/ClipPosition.h"

#include <juce_graphics/juce_graphics.h>

namespace engine
{
class ClipTrack;
class Edit;
class PluginList;

enum class ClipType
{
    wave,
    midi,
    chord,
    marker,
    arranger
};

/** The base of every clip: a thin view over its tree (AUDIOCLIP, MIDICLIP, CHORDCLIP, MARKERCLIP or
    ARRANGERCLIP). Positions are seconds, clamped to 0..48 h by every setter; reads repair values a file got wrong
    (not finite, negative) without writing them back, and a clip whose file places it past 48 h is never made (see
    findTimeBeyondLimit). A removed clip stays valid, detached, while a Ptr
    holds it; its mutators then do nothing. Message thread only. */
class Clip : public juce::ReferenceCountedObject, public Selectable
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Clip>;

    Clip (Edit&, const juce::ValueTree&, ClipType);
    ~Clip() override;

    Edit& edit;
    juce::ValueTree state;
    const EditItemID itemID;
    const ClipType type;

    /** The element type of a clip type, and back (nullopt for other elements). */
    static juce::Identifier getElementType (ClipType);
    static std::optional<ClipType> getClipType (const juce::Identifier& elementType);

    ClipPosition getPosition() const;
    double getStart() const;
    double getEnd() const;
    double getLength() const;
    double getOffset() const;

    /** preserveSync: the content stays where it is in the edit (the offset moves); keepLength: the whole clip
        moves, otherwise the end stays put. */
    void setStart (double startSeconds, bool preserveSync, bool keepLength);
    void setEnd (double endSeconds, bool preserveSync);
    void setLength (double lengthSeconds, bool preserveSync);
    void setOffset (double offsetSeconds);
    void setPosition (ClipPosition);

    /** Unlooped audio: what is left of the source at its speed; anything else 48 h. */
    virtual double getMaximumLength() const;

    /** The shortest a setter makes the clip: 1 ms (0 for markers). */
    virtual double getMinimumLength() const { return 0.001; }

    double getStartBeat() const;
    double getEndBeat() const;

    /** The edit beat where the content's beat 0 sounds. */
    virtual double getContentStartBeat() const;

    juce::String getName() const;
    void setName (const juce::String&);

    bool isMuted() const;
    void setMuted (bool);

    /** Alpha 0 means no colour of its own. */
    juce::Colour getColour() const;
    void setColour (juce::Colour);

    ClipTrack* getClipTrack() const;

    /** Moves the clip to another track that can hold it; false when it cannot or that track is full. */
    bool moveTo (ClipTrack&);

    /** Removes the clip from its track, undoably. */
    void removeFromParent();

    bool isPartOfEdit() const;
    virtual bool isLooping() const { return false; }
    virtual void flushStateToValueTree() {}

    /** The clip's own plugins, for clips that have them. */
    virtual PluginList* getPluginList() { return nullptr; }

    /** How much content time passes when the clip's start moves from one edit time to another (the change of
        offset that keeps the content in place). */
    virtual double getContentTimeBetween (double fromSeconds, double toSeconds) const;

    juce::String getSelectableDescription() override;

    /** A time made safe: finite and inside 0..48 h. */
    static double clampTime (double seconds);

    /** Which of a clip tree's times lies past the 48-hour limit ("start", "length", "offset", or "end" for a start
        and length that add up past it); empty when none does. The engine never writes such a time, so only a
        damaged file holds one, and such a clip is held: it stays in the tree as read (and is saved as it was) but no
        clip object is made of it, so it can neither play nor stretch the song to 48 hours. */
    static juce::String findTimeBeyondLimit (const juce::ValueTree& clipState);

protected:
    juce::CachedValue<juce::String> name, colour;
    juce::CachedValue<double> start, length, offset;
    juce::CachedValue<bool> mute;

    juce::UndoManager* getUndoManager() const;

private:
    void writePosition (double newStart, double newLength, double newOffset);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Clip)
};

} // namespace engine
