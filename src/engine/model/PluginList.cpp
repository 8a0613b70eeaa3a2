/*
 * Presents the PLUGIN children of one tree as a chain of live plugin objects. The tree is the
 * source of truth: insertions and moves edit it through the edit's undo manager, and ObjectList
 * mirrors the result as plugins fetched from the edit's plugin cache. Reads go to the mirror, so
 * initialise must run first; until then the chain is empty and refuses insertions. Both
 * insertPlugin overloads translate a chain position into a child index, because the parent may
 * hold children of other types too.
 */
#include "engine/model/PluginList.h"

#include "engine/EngineAssert.h"
#include "engine/Identifiers.h"
#include "engine/ValueTreeObjectList.h"
#include "engine/model/Edit.h"
#include "engine/plugins/PluginCache.h"

namespace engine
{

// Mirror of the PLUGIN children. It stores raw pointers but owns one counted reference for each,
// taken in createNewObject and given back in deleteObject.
struct PluginList::ObjectList : public ValueTreeObjectList<Plugin>
{
    ObjectList (Edit& e, const juce::ValueTree& parentTree)
        : ValueTreeObjectList<Plugin> (parentTree)
        , edit (e)
    {
        // Called here and not from the base constructor, where the overrides below could not be
        // reached and edit would not be set yet.
        rebuildObjects();
    }

    // Must happen in this destructor: by the time the base one runs, deleteObject no longer
    // dispatches to this class.
    ~ObjectList() override { freeObjects(); }

    bool isSuitableType (const juce::ValueTree& v) const override { return v.hasType (IDs::PLUGIN); }

    Plugin* createNewObject (const juce::ValueTree& v) override
    {
        auto plugin = edit.getPluginCache().getOrCreatePluginFor (v);

        if (plugin == nullptr)
            return nullptr;

        // The local pointer drops its reference on return, so the list takes its own.
        plugin->incReferenceCount();
        return plugin.get();
    }

    void deleteObject (Plugin* p) override { p->decReferenceCount(); }

    Edit& edit;
};

PluginList::PluginList (Edit& e)
    : edit (e)
{
}

PluginList::~PluginList() = default;

void PluginList::initialise (const juce::ValueTree& parentState)
{
    // The old mirror lets go of its plugins before a new one is built. An invalid tree leaves the
    // chain uninitialised.
    list.reset();

    if (parentState.isValid())
        list = std::make_unique<ObjectList> (edit, parentState);
}

int PluginList::size() const
{
    return list != nullptr ? list->objects.size() : 0;
}

Plugin* PluginList::operator[] (int index) const
{
    // An index out of range gives nullptr, as juce::Array does for pointers.
    return list != nullptr ? list->objects[index] : nullptr;
}

// Returns a copy, so callers may change the chain while iterating. The pointers in it hold no
// reference.
juce::Array<Plugin*> PluginList::getPlugins() const
{
    return list != nullptr ? list->objects : juce::Array<Plugin*>();
}

int PluginList::indexOf (const Plugin* p) const
{
    return list != nullptr ? list->objects.indexOf (const_cast<Plugin*> (p)) : -1;
}

juce::ValueTree PluginList::getParentState() const
{
    return list != nullptr ? list->parent : juce::ValueTree();
}

bool PluginList::isMasterList() const
{
    return getParentState().hasType (IDs::MASTERPLUGINS);
}

int PluginList::getMaximumNumPlugins() const
{
    const auto parent = getParentState();
    const auto limits = edit.getLimits();

    if (parent.hasType (IDs::MASTERPLUGINS))
        return limits.maxNumMasterPlugins;

    if (Clip::getClipType (parent.getType()).has_value())
        return limits.maxPluginsOnClip;

    return limits.maxPluginsOnTrack;
}

bool PluginList::canInsertPlugin() const
{
    return list != nullptr && size() < getMaximumNumPlugins();
}

// Maps a chain position to a child index. With children X, PLUGIN, PLUGIN, Y, position 1 gives
// child 2, while -1 or 2 appends at child 3. Without plugins the result is 0.
int PluginList::getChildIndexForPluginIndex (int index) const
{
    const auto parent = getParentState();

    if (juce::isPositiveAndBelow (index, size()))
        return parent.indexOf (list->objects[index]->state);

    // Appending: right after the last plugin, so the chain stays ahead of any clips.
    int last = -1;

    for (int i = 0; i < parent.getNumChildren(); ++i)
        if (parent.getChild (i).hasType (IDs::PLUGIN))
            last = i;

    return last + 1;
}

Plugin::Ptr PluginList::insertPlugin (const juce::ValueTree& pluginState, int index)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    // Checked before anything is touched, so a refusal changes neither the tree nor the state.
    if (!pluginState.hasType (IDs::PLUGIN) || !canInsertPlugin())
        return {};

    auto& cache = edit.getPluginCache();
    const auto id = EditItemID::fromID (pluginState);

    // Re-insertion of a live, detached plugin keeps that object (and its running instance).
    // Only a plugin whose tree stands alone is taken: one inside a removed track or clip stays with it, so undoing
    // that removal still finds it.
    if (auto existing = cache.getPluginFor (id);
        existing != nullptr && !existing->isPartOfEdit() && !existing->state.getParent().isValid())
    {
        // Trees compare by node identity, so this skips the copy when the caller passed the
        // plugin's own node. The copy bypasses undo; the insertion below does not.
        if (existing->state != pluginState)
            existing->state.copyPropertiesAndChildrenFrom (pluginState, nullptr);

        return insertPlugin (existing, index);
    }

    // A node can have only one parent, so one that already sits in a tree is inserted as a copy.
    auto state = pluginState.getParent().isValid() ? pluginState.createCopy() : pluginState;
    edit.assignIDsForInsertion (state);
    getParentState().addChild (state, getChildIndexForPluginIndex (index), &edit.getUndoManager());
    return cache.getPluginFor (state);
}

// The returned plugin can differ from the one passed in, because a plugin held by a removed track
// or clip is inserted as a copy.
Plugin::Ptr PluginList::insertPlugin (Plugin::Ptr plugin, int index)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (plugin == nullptr || &plugin->edit != &edit || list == nullptr)
        return {};

    auto pluginState = plugin->state;
    auto* um = &edit.getUndoManager();

    // A move does not change the count, so it is allowed even in a full list.
    if (pluginState.getParent() == getParentState())
    {
        // A move inside this list.
        const auto from = getParentState().indexOf (pluginState);
        auto to = getChildIndexForPluginIndex (index);

        // moveChild takes the node out first, which shifts later children down by one. Moving A
        // before C in A B C gives from 0 and to 2, corrected to 1: B A C.
        if (to > from)
            --to;

        if (to != from)
            getParentState().moveChild (from, to, um);

        return plugin;
    }

    // Comes before the removal below, so a full list leaves the plugin in its old one.
    if (!canInsertPlugin())
        return {};

    if (!plugin->isPartOfEdit() && pluginState.getParent().isValid())
    {
        // Its tree belongs to a removed track or clip that undo may bring back: insert a copy instead.
        auto copy = pluginState.createCopy();
        // Fresh ids keep the copy distinct from the original, which undo may bring back.
        EditItemID::remapIDs (copy, edit);
        getParentState().addChild (copy, getChildIndexForPluginIndex (index), um);
        return edit.getPluginCache().getPluginFor (copy);
    }

    // A plugin in another list moves here.
    if (pluginState.getParent().isValid())
        pluginState.getParent().removeChild (pluginState, um);

    // The id has to be in the node before it joins the tree. It is written without undo, so it
    // survives undoing the insertion.
    if (!EditItemID::fromID (pluginState).isValid())
        edit.createNewItemID().writeID (pluginState, nullptr);

    getParentState().addChild (pluginState, getChildIndexForPluginIndex (index), um);
    return plugin;
}

} // namespace engine
