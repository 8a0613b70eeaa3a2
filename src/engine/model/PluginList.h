#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A plugin chain: the PLUGIN children of a track, a clip or MASTERPLUGINS, in processing order, at most the
    limit of its owner (16 on a track, 16 on the master, 5 on a clip; every plugin counts). Message thread only. */
class PluginList
{
public:
    explicit PluginList (Edit&);
    ~PluginList();

    /** Starts mirroring the PLUGIN children of a tree. */
    void initialise (const juce::ValueTree& parentState);

    int size() const;
    Plugin* operator[] (int index) const;
    juce::Array<Plugin*> getPlugins() const;
    int indexOf (const Plugin*) const;

    template <class T>
    T* findFirstPluginOfType() const
    {
        for (auto* p : getPlugins())
            if (auto* t = dynamic_cast<T*> (p))
                return t;

        return nullptr;
    }

    /** The most plugins this list takes. */
    int getMaximumNumPlugins() const;
    bool canInsertPlugin() const;

    /** Inserts before index (index < 0 or >= size appends). A state whose id belongs to a live, detached plugin
        re-attaches that plugin, copying the state's properties into it when the state is a copy; a state whose id
        is in use gets a fresh id. Null, and nothing changed, at the limit. */
    Plugin::Ptr insertPlugin (const juce::ValueTree& state, int index);

    /** Inserts a plugin object of this edit; one in another list is moved here. Null at the limit. */
    Plugin::Ptr insertPlugin (Plugin::Ptr, int index);

    juce::ValueTree getParentState() const;
    Edit& getEdit() const noexcept { return edit; }
    bool isMasterList() const;

private:
    Edit& edit;
    struct ObjectList;
    std::unique_ptr<ObjectList> list;

    int getChildIndexForPluginIndex (int index) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginList)
};

} // namespace engine
