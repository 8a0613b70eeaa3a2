#pragma once

#include "engine/EditItemID.h"
#include "engine/Selectable.h"

#include <juce_graphics/juce_graphics.h>

namespace engine
{
class Edit;
class PluginList;

/** How a track's automation behaves while the transport plays. */
enum class AutomationMode
{
    read,
    touch,
    latch,
    write
};

/** The one kind of freeze: a track frozen on its own. */
enum class FreezeType
{
    individual
};

/** The base of every track: a thin view over its tree (TRACK, FOLDERTRACK, MARKERTRACK, CHORDTRACK or
    ARRANGERTRACK). A removed track stays valid, detached, while a Ptr holds it: isPartOfEdit() turns false and its
    mutators do nothing. Message thread only. */
class Track : public juce::ReferenceCountedObject, public Selectable
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Track>;

    Track (Edit&, const juce::ValueTree&);
    ~Track() override;

    Edit& edit;
    juce::ValueTree state;
    const EditItemID itemID;

    /** The stored name, or the track kind's default when none is stored. */
    juce::String getName() const;

    /** Trimmed, at most 64 characters. */
    void setName (const juce::String&);
    static constexpr int maxNameLength = 64;

    /** With includeMuteByDestination, also muted when the track it outputs to (transitively) or a parent folder is
        muted. */
    bool isMuted (bool includeMuteByDestination) const;
    void setMute (bool);

    /** With includeIndirectSolo, also soloed when a parent folder, a track it feeds or a track feeding it (output
        routing, aux sends, submix folders) is soloed. */
    bool isSolo (bool includeIndirectSolo) const;
    void setSolo (bool);

    bool isHidden() const;
    void setHidden (bool);
    void setHidden (bool, juce::UndoManager*);

    /** Alpha 0 means the track has no colour of its own. */
    juce::Colour getColour() const;
    void setColour (juce::Colour);

    AutomationMode getAutomationMode() const;
    void setAutomationMode (AutomationMode);
    static juce::String automationModeToString (AutomationMode);
    static AutomationMode automationModeFromString (const juce::String&);

    /** The folder this track sits in, or null at the top level. */
    Track* getParentTrack() const;

    bool isPartOfEdit() const;

    virtual bool isAudioTrack() const { return false; }
    virtual bool isFolderTrack() const { return false; }
    virtual bool isMarkerTrack() const { return false; }
    virtual bool isChordTrack() const { return false; }
    virtual bool isArrangerTrack() const { return false; }
    virtual bool isClipTrack() const { return false; }

    /** The track's plugin chain, or null for tracks without one. */
    virtual PluginList* getPluginList() { return nullptr; }

    /** Tracks directly inside this one (folders only). */
    virtual juce::Array<Track*> getSubTracks() const { return {}; }

    /** The tracks this one sends its audio to directly: its output track, the tracks returning its aux sends, and
        its parent folder when that is a submix. */
    juce::Array<Track*> getTracksFedDirectly() const;

    juce::String getSelectableDescription() override;

    /** The name a track shows when it has no stored name. */
    virtual juce::String getDefaultName() const;

protected:
    juce::CachedValue<juce::String> name;
    juce::CachedValue<bool> mute, solo, hidden;
    juce::CachedValue<juce::String> colour, automationMode;

    juce::UndoManager* getUndoManager() const;

private:
    bool isSoloedUpstream() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Track)
};

/** Where a new or moved track goes: into `parent` (a folder, or the edit's top level when null), right after
    `preceding`, or first among the parent's tracks when `preceding` is null. */
struct TrackInsertPoint
{
    Track* parent = nullptr;
    Track* preceding = nullptr;
};

} // namespace engine
