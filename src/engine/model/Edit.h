#pragma once

#include "engine/EditItemID.h"
#include "engine/EngineBehaviour.h"
#include "engine/ProjectItemID.h"
#include "engine/model/ArrangerTrack.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/EditItemCache.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/MarkerTrack.h"
#include "engine/model/PitchSequence.h"
#include "engine/model/TempoSequence.h"

#include <atomic>
#include <unordered_set>

namespace engine
{
class AutomationRecordManager;
class EditPlaybackContext;
class Engine;
class MarkerManager;
class OfflineGraphRenderer;
class PluginCache;
class TrackList;
class TransportControl;
class UndoBoundaryTimer;
class VolumeAndPanPlugin;

/** An edit: the song's whole state in one EDIT value tree, its undo manager and the objects that view the tree.

    The tree is the truth. Tracks, clips and plugins are made from it by object lists, so loading, pasting, undoing
    and redoing all give the same objects. Loading repairs what the engine needs (see EditRepair) and reports what
    it repaired or ignored in getLoadMessages(); unknown elements and properties survive load and save unchanged.
    Message thread only.
*/
class Edit : private juce::ValueTree::Listener
{
public:
    /** forExamining loads no plugin instances. */
    enum class Role
    {
        forEditing,
        forRendering,
        forExamining
    };

    /** Progress of a load, for a caller that shows it. */
    struct LoadContext
    {
        std::atomic<float> progress{0.0f};
        std::atomic<bool> completed{false};
    };

    struct Options
    {
        Engine& engine;
        juce::ValueTree editState;
        ProjectItemID editProjectItemID;
        Role role = Role::forEditing;
        LoadContext* loadContext = nullptr;
        int numUndoLevels = 30;
        std::function<juce::File()> editFileRetriever;                           // may return {} (untitled)
        std::function<juce::File (const juce::String& source)> filePathResolver; // replaces resolveSource's rules
    };

    /** Loads an edit from its tree. Null, with the reason in errorMessage, when the root is not EDIT. */
    static std::unique_ptr<Edit> createEdit (Options, juce::String* errorMessage = nullptr);

    /** An EDIT holding only appVersion; loading adds the rest. */
    static juce::ValueTree createEmptyEditState (const juce::String& appVersion);

    ~Edit() override;

    Engine& engine;
    juce::ValueTree state;
    const ProjectItemID editProjectItemID;
    const EditItemID editItemID;
    const Role role;

private:
    // Declared here because the sequences below need the repaired tree: these are made first.
    juce::UndoManager undoManager;
    mutable std::unordered_set<juce::uint64> usedItemIDs;
    bool loading = true;
    const juce::StringArray loadMessages;

public:
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    /** Suspends the idle undo boundary while it lives, so a long asynchronous command stays one transaction. */
    struct ScopedTransactionHold
    {
        explicit ScopedTransactionHold (Edit&);
        ~ScopedTransactionHold();

    private:
        Edit& edit;
        JUCE_DECLARE_NON_COPYABLE (ScopedTransactionHold)
    };

    bool isLoading() const noexcept { return loading; }

    /** What loading repaired, ignored or found out of range, one line each. */
    const juce::StringArray& getLoadMessages() const noexcept { return loadMessages; }

    /** Writes pending state into the tree (plugin states, clip caches, the bookkeeping properties); call before
        createXml. */
    void flushState();

    /** The edit's file from the retriever; {} when untitled. */
    juce::File getEditFile() const;
    void setEditFileRetriever (std::function<juce::File()>);

    /** The folder of the edit file, else the default recordings folder of the settings, else the user's music
        folder. */
    juce::File getRecordingsFolder() const;

    /** A clip "source" as a file: empty gives {}; "<project>_<item>" the project item's file; an absolute path
        itself; anything else a path relative to the edit file's folder ("/" or "\" separators, ".." allowed).
        {} when it cannot be resolved. */
    juce::File resolveSource (const juce::String& source) const;

    /** The source text for a file: relative with "/" when inside the edit file's folder, else the full path. */
    juce::String makeSourceString (const juce::File&) const;

    /** A random 53-bit id used by no item of any open edit, nor earlier in this session of this edit. */
    EditItemID createNewItemID() const;

    /** Whether this edit has used the id in this session. */
    bool isItemIDUsed (EditItemID) const;

    EditLimits getLimits() const;

    //==================================================================================================================
    /** Tree order, depth-first, each folder before its tracks; the marker, chord and arranger tracks where their
        elements stand. */
    juce::Array<Track*> getAllTracks() const;
    juce::Array<Track*> getTopLevelTracks() const;

    /** Every TRACK at any depth, in tree order. */
    juce::Array<AudioTrack*> getAudioTracks() const;

    /** Every track that holds clips (audio, marker, chord and arranger tracks). */
    juce::Array<ClipTrack*> getClipTracks() const;

    /** TRACK and FOLDERTRACK elements at any depth, the number the track limit counts. */
    int getNumContentTracks() const;

    /** "Track N" with N one more than the number of audio tracks; with addDefaultPlugins a volume then a level
        plugin. Null at the track limit or for an insert point outside the edit. */
    AudioTrack::Ptr insertNewAudioTrack (TrackInsertPoint, bool addDefaultPlugins = true);
    FolderTrack::Ptr insertNewFolderTrack (TrackInsertPoint, bool asSubmix);

    /** Moves a content track; a folder cannot go inside itself. */
    void moveTrack (Track::Ptr, TrackInsertPoint);

    /** Removes a track with its clips and plugins, undoably. */
    void deleteTrack (Track*);

    MarkerTrack* getMarkerTrack() const;
    ChordTrack* getChordTrack() const;
    ArrangerTrack* getArrangerTrack() const;
    ChordTrack& ensureChordTrack();
    MarkerTrack& ensureMarkerTrack();

    Track* findTrackForID (EditItemID) const;
    Clip* findClipForID (EditItemID) const;

    /** The live object viewing a tree, or null. */
    Track* findTrackForState (const juce::ValueTree&) const;
    Clip* findClipForState (const juce::ValueTree&) const;

    //==================================================================================================================
    PluginList& getMasterPluginList();

    /** The master fader (MASTERVOLUME's volume plugin). */
    VolumeAndPanPlugin* getMasterVolumePlugin() const;

    /** How automation of the master chain (its plugins and the master fader) is recorded, as a track's mode is:
        "automationMode" of MASTERPLUGINS, read when absent. Edit undo. */
    AutomationMode getMasterAutomationMode() const;
    void setMasterAutomationMode (AutomationMode);

    /** Whether a plugin is the master fader or in the master chain. */
    bool isOnMasterChain (const Plugin&) const;

    PluginCache& getPluginCache() { return *pluginCache; }

    /** The plugin list that mirrors a tree's PLUGIN children (a track, a clip or MASTERPLUGINS), or null. */
    PluginList* getPluginListForTree (const juce::ValueTree&) const;

    TempoSequence tempoSequence;
    PitchSequence pitchSequence;

    MarkerManager& getMarkerManager() { return *markerManager; }

    /** Play, stop, position, loop and click; it owns the live playback context. */
    TransportControl& getTransport() const noexcept { return *transport; }

    /** Automation reading and writing, and the recording of parameter moves. */
    AutomationRecordManager& getAutomationRecordManager() const noexcept { return *automationRecordManager; }

    /** Asks the live graph to be rebuilt (coalesced). Harmless when nothing plays. */
    void restartPlayback();

    /** The live playback context, or null while it is freed. */
    EditPlaybackContext* getCurrentPlaybackContext() const;

    /** The latest clip end on any clip track; 0 when there are none. */
    double getLength() const;

    /** The song's end: the latest end of any clip on an audio track, nested ones included (chord, marker and
        arranger clips do not count); 0 when there is none. */
    double getEndOfAudioClips() const;

    /** Names of the aux buses 0..31, at most 20 characters. */
    void setAuxBusName (int bus, const juce::String&);
    juce::String getAuxBusName (int bus) const;
    static constexpr int numAuxBuses = 32, maxAuxBusNameLength = 20;

    //==================================================================================================================
    /** The project's dirty rule: true for a change that is bookkeeping only - anything inside TRANSPORT,
        INPUTDEVICES, INPUTDEVICE, INPUTDEVICEINSTANCE or INPUTDEVICEDESTINATION, or the EDIT's
        lastSignificantChange, modifiedBy or projectID. */
    static bool isChangeIgnoredByDirtyRule (const juce::ValueTree& changedTree, const juce::Identifier& property);

    /** The structural half of the rule: a child added to, removed from or moved inside a tree is bookkeeping when
        the tree or the child is (inside) one of those subtrees. */
    static bool isStructuralChangeIgnoredByDirtyRule (const juce::ValueTree& parent, const juce::ValueTree& child);

    /** True for a tree inside (or being) TRANSPORT, INPUTDEVICES, INPUTDEVICE, INPUTDEVICEINSTANCE or
        INPUTDEVICEDESTINATION. */
    static bool isInsideVolatileSubtree (const juce::ValueTree&);

    /** True after a change the dirty rule counts, until resetChangedStatus(). */
    bool hasChangedSinceSaved() const noexcept { return changedSinceSaved; }
    void resetChangedStatus() noexcept { changedSinceSaved = false; }

    /** Called for every change of the tree; tests drive the undo boundary through it. */
    UndoBoundaryTimer& getUndoBoundaryTimer() { return *undoBoundaryTimer; }

    //==================================================================================================================
    // Used by the object lists.
    Track::Ptr getOrCreateTrackFor (const juce::ValueTree&, int folderDepth);
    Clip::Ptr getOrCreateClipFor (const juce::ValueTree&);
    EditItemCache<Track>& getTrackCache() noexcept { return trackCache; }
    EditItemCache<Clip>& getClipCache() noexcept { return clipCache; }

    /** Gives a tree that is about to be added (and its items) fresh ids where theirs are missing or in use. */
    void assignIDsForInsertion (juce::ValueTree&);

    /** [message] The offline renders of this edit: deleting the edit stops each first (OfflineGraphRenderer). */
    void addOfflineRender (OfflineGraphRenderer&);
    void removeOfflineRender (OfflineGraphRenderer&);

private:
    Edit (const Options&);

    std::function<juce::File()> editFileRetriever;
    std::function<juce::File (const juce::String&)> filePathResolver;
    bool changedSinceSaved = false;
    juce::int64 lastSignificantChangeTime = 0;
    std::vector<OfflineGraphRenderer*> offlineRenders;

    EditItemCache<Track> trackCache;
    EditItemCache<Clip> clipCache;
    std::unique_ptr<AutomationRecordManager> automationRecordManager;
    std::unique_ptr<PluginCache> pluginCache;
    std::unique_ptr<UndoBoundaryTimer> undoBoundaryTimer;
    std::unique_ptr<MarkerManager> markerManager;
    std::unique_ptr<PluginList> masterPluginList;
    Plugin::Ptr masterVolumePlugin;
    std::unique_ptr<TrackList> topLevelTracks;
    std::unique_ptr<TransportControl> transport;

    juce::StringArray repairForLoad (const Options&);
    void noteChange (bool ignoredByDirtyRule);
    void noteIDsIn (const juce::ValueTree&);
    int findTopLevelInsertIndex (const juce::ValueTree& parent, Track* preceding) const;
    juce::ValueTree getParentTreeFor (TrackInsertPoint) const;
    int getChildIndexFor (TrackInsertPoint) const;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    // Lets a window's pending answer (a menu still open) find out whether its edit is still there.
    JUCE_DECLARE_WEAK_REFERENCEABLE (Edit)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Edit)
};

} // namespace engine
