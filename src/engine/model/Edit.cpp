/*
 * Builds, serves and tears down the objects that view one EDIT tree, and keeps its item ids,
 * source paths and dirty state. Construction repairs the tree first, then makes the plugin cache,
 * master chain, tracks and transport from it, and only then starts listening. From there the tree
 * callbacks record new ids and pass through noteChange, which applies the dirty rule and informs
 * the undo boundary timer. flushState goes the other way, writing what the live objects hold back
 * into the tree before a save. Destruction takes the parts down in the reverse of the order they
 * were made.
 */
#include "engine/model/Edit.h"

#include "engine/EngineAssert.h"
#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/model/EditRepair.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/TrackList.h"
#include "engine/model/UndoBoundaryTimer.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/OfflineGraphRenderer.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "platform/CallSlot.h"

namespace engine
{

namespace
{
// Packs a valid project item id into one number, project in the upper 32 bits and item in the
// lower: project 2, item 5 gives 2 * 4294967296 + 5 = 8589934597. Without a valid one the id is
// random and not zero.
EditItemID makeEditItemID (ProjectItemID id)
{
    if (id.isValid())
        return EditItemID::fromRawID (((juce::uint64)id.projectID << 32) | (juce::uint64)id.itemID);

    juce::uint64 raw = 0;

    while (raw == 0)
        raw = (juce::uint64)juce::Random::getSystemRandom().nextInt64() & EditItemID::maxValue;

    return EditItemID::fromRawID (raw);
}

bool isVolatileType (const juce::Identifier& type)
{
    return type == IDs::TRANSPORT || type == IDs::INPUTDEVICES || type == IDs::INPUTDEVICE ||
           type == IDs::INPUTDEVICEINSTANCE || type == IDs::INPUTDEVICEDESTINATION;
}

bool looksLikeWindowsDrivePath (const juce::String& path)
{
    // Expects forward slashes, so resolveSource converts the path first. "C:/a.wav" matches,
    // "C:a.wav" does not.
    return path.length() >= 3 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':' && path[2] == '/';
}
} // namespace

//======================================================================================================================
std::unique_ptr<Edit> Edit::createEdit (Options options, juce::String* errorMessage)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (!options.editState.isValid() || !options.editState.hasType (IDs::EDIT))
    {
        if (errorMessage != nullptr)
            *errorMessage = "This file is not a Zellbox project.";

        return {};
    }

    // Must come before the constructor, whose repair asks the plugin manager which types are
    // registered.
    options.engine.getPluginManager().registerEngineBuiltInTypes();
    return std::unique_ptr<Edit> (new Edit (options));
}

juce::ValueTree Edit::createEmptyEditState (const juce::String& appVersion)
{
    juce::ValueTree edit (IDs::EDIT);
    edit.setProperty (IDs::appVersion, appVersion, nullptr);
    return edit;
}

// Members are initialised in the order the header declares them, not the order of this list. The
// undo manager gets a unit limit of 0, so the number of transactions alone sets how much history
// stays, and that is at least 1 even for a zero or negative option.
Edit::Edit (const Options& options)
    : engine (options.engine)
    , state (options.editState)
    , editProjectItemID (options.editProjectItemID)
    , editItemID (makeEditItemID (options.editProjectItemID))
    , role (options.role)
    , undoManager (0, std::max (1, options.numUndoLevels))
    , loadMessages (repairForLoad (options))
    , tempoSequence (state.getChildWithName (IDs::TEMPOSEQUENCE), &undoManager)
    , pitchSequence (state.getChildWithName (IDs::PITCHSEQUENCE), &undoManager)
    , editFileRetriever (options.editFileRetriever)
    , filePathResolver (options.filePathResolver)
{
    automationRecordManager = std::make_unique<AutomationRecordManager> (*this);
    pluginCache = std::make_unique<PluginCache> (*this);
    undoBoundaryTimer = std::make_unique<UndoBoundaryTimer> (undoManager, engine.getUIBehaviour());
    markerManager = std::make_unique<MarkerManager> (*this);

    // The first "volume" plugin under MASTERVOLUME becomes the master fader. It comes from the
    // plugin cache, which therefore has to exist by now.
    for (const auto& child : state.getChildWithName (IDs::MASTERVOLUME))
        if (child.hasType (IDs::PLUGIN) && child[IDs::type].toString() == "volume")
        {
            masterVolumePlugin = pluginCache->getOrCreatePluginFor (child);
            break;
        }

    masterPluginList = std::make_unique<PluginList> (*this);
    masterPluginList->initialise (state.getChildWithName (IDs::MASTERPLUGINS));
    topLevelTracks = std::make_unique<TrackList> (*this, state, 0);
    transport = std::make_unique<TransportControl> (*this);

    if (editProjectItemID.isValid() && state[IDs::projectID].toString() != editProjectItemID.toString())
        state.setProperty (IDs::projectID, editProjectItemID.toString(), nullptr);

    // Loading ends in this order so that its own writes cannot be undone and do not mark the edit
    // as changed: the history is dropped before the listener is attached. The engine hears of the
    // edit only once it is whole.
    loading = false;
    undoManager.clearUndoHistory();
    state.addListener (this);
    engine.editCreated (*this);

    if (options.loadContext != nullptr)
    {
        // Progress is set before completed, so a thread that sees completed also reads 1.0.
        options.loadContext->progress = 1.0f;
        options.loadContext->completed = true;
    }
}

Edit::~Edit()
{
    transport.reset(); // stops and frees the live context before anything it plays goes
    // Detached early, because a late change would reach noteChange, which uses the undo boundary
    // timer freed below.
    state.removeListener (this);
    engine.editDeleted (*this);

    // A render still running on another thread stops before anything its graph reads goes.
    for (auto* render : std::vector<OfflineGraphRenderer*> (offlineRenders))
        render->stopForDeletedEdit();

    // The loop above walks a copy, since a stopping render may call removeOfflineRender and change
    // this list.
    offlineRenders.clear();
    undoManager.clearUndoHistory();

    // Tracks, master list and fader let go of their plugins before the cache that made them is
    // released.
    topLevelTracks.reset();
    masterPluginList.reset();
    masterVolumePlugin = nullptr;
    markerManager.reset();
    undoBoundaryTimer.reset();
    pluginCache->releaseAll();
    pluginCache.reset();
    automationRecordManager.reset();
}

// Runs while loadMessages is being initialised, so it may use only members declared before that
// one. The state shares its data with the tree in the options, so the caller's tree is repaired
// too.
juce::StringArray Edit::repairForLoad (const Options& options)
{
    auto& pluginManager = options.engine.getPluginManager();
    EditRepair::Context context{
        usedItemIDs, [this] { return createNewItemID(); }, options.engine.getEngineBehaviour().getEditLimits(),
        [&pluginManager] (const juce::String& type) { return pluginManager.isRegisteredType (type); }};
    return EditRepair::repair (state, context);
}

//======================================================================================================================
Edit::ScopedTransactionHold::ScopedTransactionHold (Edit& e)
    : edit (e)
{
    // The hold keeps a reference to the edit, so it must end before the edit is deleted.
    edit.getUndoBoundaryTimer().hold();
}

Edit::ScopedTransactionHold::~ScopedTransactionHold()
{
    edit.getUndoBoundaryTimer().release();
}

//======================================================================================================================
void Edit::flushState()
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    // The cache can also hold plugins that are not in the edit at present; they are passed over,
    // and so are such clips below.
    for (auto* plugin : pluginCache->getPlugins())
        if (plugin->isPartOfEdit())
            plugin->flushPluginStateToValueTree();

    clipCache.forEach (
        [] (Clip& c)
        {
            if (c.isPartOfEdit())
                c.flushStateToValueTree();
        });

    transport->writePositionToState();

    // Comes last so that changes made by the flushes above are dated as well. Zero means nothing
    // counted since the last flush, and the old values then stay. The dirty rule ignores both
    // properties, so writing them does not mark the edit as changed.
    if (lastSignificantChangeTime != 0)
    {
        state.setProperty (IDs::lastSignificantChange, juce::String::toHexString (lastSignificantChangeTime), nullptr);

        auto user = juce::SystemStats::getFullUserName().trim();
        state.setProperty (IDs::modifiedBy, user.isNotEmpty() ? user : juce::SystemStats::getLogonName(), nullptr);
        lastSignificantChangeTime = 0;
    }
}

juce::File Edit::getEditFile() const
{
    return zell::askSlot (editFileRetriever, juce::File());
}

void Edit::setEditFileRetriever (std::function<juce::File()> retriever)
{
    editFileRetriever = std::move (retriever);
}

juce::File Edit::getRecordingsFolder() const
{
    const auto editFile = getEditFile();

    if (editFile != juce::File())
        return editFile.getParentDirectory();

    const auto stored = engine.getPropertyStorage().getProperty (SettingID::defaultRecordingsFolder).toString();

    // An empty or relative setting is passed over, because juce::File needs an absolute path.
    if (juce::File::isAbsolutePath (stored))
        return juce::File (stored);

    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

juce::File Edit::resolveSource (const juce::String& source) const
{
    // A custom resolver replaces all the rules below, the one for empty text included.
    if (filePathResolver != nullptr)
        return filePathResolver (source);

    if (source.trim().isEmpty())
        return {};

    // Tested before paths, so a relative name that reads as a project item id is taken as one.
    if (const auto itemID = ProjectItemID::fromString (source); itemID.isValid())
        return engine.getProjectManager().findFileForItem (itemID);

    // Lets relative paths written with backslashes resolve on systems that use "/".
    const auto path = source.replaceCharacter ('\\', '/');

    // Where there are no drive letters, such a path would otherwise count as relative and be
    // looked for under the edit's folder.
    if (looksLikeWindowsDrivePath (path))
        return {};

    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    const auto editFile = getEditFile();

    if (editFile == juce::File())
        return {};

    // With the edit in /songs/a, "../b/k.wav" gives /songs/b/k.wav.
    return editFile.getParentDirectory().getChildFile (path);
}

juce::String Edit::makeSourceString (const juce::File& file) const
{
    if (file == juce::File())
        return {};

    const auto editFile = getEditFile();

    if (editFile != juce::File())
    {
        const auto folder = editFile.getParentDirectory();

        // Relative text keeps working when the folder is moved with its audio. For an edit in
        // /songs/a, /songs/a/audio/k.wav becomes "audio/k.wav", while /songs/b/k.wav keeps its
        // full path.
        if (file.isAChildOf (folder))
            return file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
    }

    return file.getFullPathName();
}

EditItemID Edit::createNewItemID() const
{
    auto& random = juce::Random::getSystemRandom();

    for (;;)
    {
        // The mask also clears the sign bit, so a negative random number still gives an id in
        // range; zero is drawn again.
        const auto raw = (juce::uint64)random.nextInt64() & EditItemID::maxValue;

        if (raw == 0 || usedItemIDs.count (raw) != 0)
            continue;

        const auto id = EditItemID::fromRawID (raw);
        // Other open edits are asked too, so that a new id does not clash with one of theirs. This
        // edit's own ids were checked above, which also works during loading, before the engine is
        // told of this edit.
        const auto others = engine.getActiveEdits();

        if (std::any_of (others.begin(), others.end(),
                         [this, id] (Edit* e) { return e != this && e->isItemIDUsed (id); }))
            continue;

        // Recorded at once, before the id is in any tree, so that two calls in a row cannot return
        // the same one.
        usedItemIDs.insert (raw);
        return id;
    }
}

bool Edit::isItemIDUsed (EditItemID id) const
{
    return usedItemIDs.count (id.getRawID()) != 0;
}

EditLimits Edit::getLimits() const
{
    return engine.getEngineBehaviour().getEditLimits();
}

// Asks the live tracks, clips and plugins instead of usedItemIDs, so an item that was cut can keep
// its id when pasted. Ids are written without undo, as the undoable step is the caller's append.
void Edit::assignIDsForInsertion (juce::ValueTree& tree)
{
    std::unordered_set<juce::uint64> seen;
    std::vector<juce::ValueTree> stack{tree};

    while (!stack.empty())
    {
        // The last child pushed is visited first. If siblings A and B both carry the free id 7, B
        // keeps it and A gets a new one.
        auto v = stack.back();
        stack.pop_back();

        if (EditItemID::isItemElement (v))
        {
            const auto id = EditItemID::fromID (v);
            const bool inUse =
                id.isValid() &&
                (seen.count (id.getRawID()) != 0 || findTrackForID (id) != nullptr || findClipForID (id) != nullptr ||
                 (pluginCache->getPluginFor (id) != nullptr && pluginCache->getPluginFor (id)->isPartOfEdit()));

            if (!id.isValid() || inUse)
                createNewItemID().writeID (v, nullptr);

            // Read again because the id may just have been replaced.
            seen.insert (EditItemID::fromID (v).getRawID());
        }

        for (const auto& child : v)
            stack.push_back (child);
    }
}

//======================================================================================================================
void Edit::addOfflineRender (OfflineGraphRenderer& render)
{
    ENGINE_ASSERT_MESSAGE_THREAD;
    // Only the pointer is kept, so a render must call removeOfflineRender before it goes away.
    offlineRenders.push_back (&render);
}

void Edit::removeOfflineRender (OfflineGraphRenderer& render)
{
    ENGINE_ASSERT_MESSAGE_THREAD;
    offlineRenders.erase (std::remove (offlineRenders.begin(), offlineRenders.end(), &render), offlineRenders.end());
}

//======================================================================================================================
PluginList& Edit::getMasterPluginList()
{
    return *masterPluginList;
}

VolumeAndPanPlugin* Edit::getMasterVolumePlugin() const
{
    return dynamic_cast<VolumeAndPanPlugin*> (masterVolumePlugin.get());
}

AutomationMode Edit::getMasterAutomationMode() const
{
    return Track::automationModeFromString (
        state.getChildWithName (IDs::MASTERPLUGINS)[IDs::automationMode].toString());
}

void Edit::setMasterAutomationMode (AutomationMode mode)
{
    auto master = state.getChildWithName (IDs::MASTERPLUGINS);

    // Setting the mode already in force adds no undo step, and leaves an absent property absent.
    if (master.isValid() && mode != getMasterAutomationMode())
        master.setProperty (IDs::automationMode, Track::automationModeToString (mode), &undoManager);
}

bool Edit::isOnMasterChain (const Plugin& plugin) const
{
    // The fader sits under MASTERVOLUME, so the parent test alone would miss it.
    return &plugin == masterVolumePlugin.get() || plugin.state.getParent().hasType (IDs::MASTERPLUGINS);
}

PluginList* Edit::getPluginListForTree (const juce::ValueTree& tree) const
{
    // The parent is compared too, so a detached copy or another edit's MASTERPLUGINS does not
    // match.
    if (tree.hasType (IDs::MASTERPLUGINS) && tree.getParent() == state)
        return masterPluginList.get();

    if (auto* track = findTrackForState (tree))
        return track->getPluginList();

    if (auto* clip = findClipForState (tree))
        return clip->getPluginList();

    return nullptr;
}

void Edit::restartPlayback()
{
    if (auto* context = getCurrentPlaybackContext())
        context->triggerRebuild();
}

EditPlaybackContext* Edit::getCurrentPlaybackContext() const
{
    // The transport is null while the tracks are being built and once destruction has begun, so
    // callers at those times get null.
    return transport != nullptr ? transport->getCurrentPlaybackContext() : nullptr;
}

double Edit::getLength() const
{
    double length = 0.0;

    for (auto* t : getClipTracks())
        length = std::max (length, t->getLength());

    return length;
}

double Edit::getEndOfAudioClips() const
{
    // With an audio clip ending at 30 and a marker at 45, this gives 30 while getLength gives 45.
    double end = 0.0;

    for (auto* track : getAudioTracks())
        for (auto* clip : track->getClips())
            end = std::max (end, clip->getEnd());

    return end;
}

void Edit::setAuxBusName (int bus, const juce::String& name)
{
    if (bus < 0 || bus >= numAuxBuses)
        return;

    auto names = state.getChildWithName (IDs::AUXBUSNAMES);

    if (!names.isValid())
    {
        names = juce::ValueTree (IDs::AUXBUSNAMES);
        state.appendChild (names, &undoManager);
    }

    // Trimmed before it is cut, so leading spaces do not use up the 20 characters. The element is
    // made on first use, undoably.
    names.setProperty (IDs::busName (bus), name.trim().substring (0, maxAuxBusNameLength), &undoManager);
}

juce::String Edit::getAuxBusName (int bus) const
{
    if (bus < 0 || bus >= numAuxBuses)
        return {};

    // Cut again here because a loaded tree may hold a longer name. A missing element or property
    // gives an empty name.
    return state.getChildWithName (IDs::AUXBUSNAMES)[IDs::busName (bus)].toString().substring (0, maxAuxBusNameLength);
}

//======================================================================================================================
bool Edit::isInsideVolatileSubtree (const juce::ValueTree& tree)
{
    // Starts with the tree itself and climbs to the root; an invalid tree gives false.
    for (auto v = tree; v.isValid(); v = v.getParent())
        if (isVolatileType (v.getType()))
            return true;

    return false;
}

bool Edit::isChangeIgnoredByDirtyRule (const juce::ValueTree& tree, const juce::Identifier& property)
{
    if (isInsideVolatileSubtree (tree))
        return true;

    return tree.hasType (IDs::EDIT) &&
           (property == IDs::lastSignificantChange || property == IDs::modifiedBy || property == IDs::projectID);
}

bool Edit::isStructuralChangeIgnoredByDirtyRule (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    // A removed child has lost its parent, so the parent's ancestors are checked on their own and
    // the child by its type.
    return isInsideVolatileSubtree (parent) || isVolatileType (child.getType());
}

void Edit::noteChange (bool ignoredByDirtyRule)
{
    if (loading)
        return;

    if (!ignoredByDirtyRule)
    {
        changedSinceSaved = true;
        lastSignificantChangeTime = juce::Time::currentTimeMillis();
    }

    // Ignored changes are reported as well, since they may still be part of an undo transaction.
    // This uses the millisecond counter, which suits measuring a wait, while the time stored above
    // is calendar time.
    undoBoundaryTimer->changeHappened (juce::Time::getMillisecondCounter());
}

// A whole subtree arrives as one added child, so its descendants are walked here for their ids
// too.
void Edit::noteIDsIn (const juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> stack{tree};

    while (!stack.empty())
    {
        const auto v = stack.back();
        stack.pop_back();

        if (const auto id = EditItemID::fromID (v); id.isValid())
            usedItemIDs.insert (id.getRawID());

        for (const auto& child : v)
            stack.push_back (child);
    }
}

void Edit::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == IDs::id)
        if (const auto id = EditItemID::fromID (tree); id.isValid())
            usedItemIDs.insert (id.getRawID());

    noteChange (isChangeIgnoredByDirtyRule (tree, property));
}

void Edit::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    noteIDsIn (child);
    noteChange (isStructuralChangeIgnoredByDirtyRule (parent, child));
}

void Edit::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // The ids of a removed child stay in usedItemIDs, because undo can bring the item back.
    noteChange (isStructuralChangeIgnoredByDirtyRule (parent, child));
}

void Edit::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    noteChange (isInsideVolatileSubtree (parent));
}

} // namespace engine
