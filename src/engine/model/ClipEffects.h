#pragma once

#include "engine/plugins/Plugin.h"

#include <vector>

namespace engine
{
class AudioClipBase;

/** The effects of an audio clip, stored in its EFFECTS tree as EFFECT children in order. A plugin effect is an
    EFFECT of type "filter" owning a PLUGIN whose "process" is 0: it never runs in the edit's graph, only in the
    clip's rendered copy. Message thread only. */
class ClipEffects
{
public:
    explicit ClipEffects (AudioClipBase&);

    struct Effect
    {
        juce::ValueTree state;
        juce::String type;
        Plugin::Ptr plugin; // a plugin effect's plugin; null for other effects and an unknown plugin type
    };

    /** The clip's effects in their stored order. */
    std::vector<Effect> getEffects() const;

    /** Appends a plugin effect holding the plugin's tree, turned off for the edit's graph. */
    void addEffect (const Plugin::Ptr&);
    /** Removes the effect at index; removing the last plugin effect turns the clip's effects off. */
    void removeEffect (int index, juce::UndoManager*);

    /** A hash of the plugin effects' stored states in order: effects that process alike hash alike, so a clip's
        rendered copy is made again only when they change. */
    juce::int64 getHash() const;

private:
    AudioClipBase& clip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipEffects)
};

} // namespace engine
