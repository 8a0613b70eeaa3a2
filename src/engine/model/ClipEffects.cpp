/*
 * Reads and edits the EFFECTS list of an audio clip, resolving each plugin effect's PLUGIN tree to
 * a live plugin through the edit's cache. The tree is the only store: getEffects builds a fresh
 * list on each call, and getHash and removeEffect work from that list. The hash lets callers
 * notice when a rendered copy no longer fits.
 */
#include "engine/model/ClipEffects.h"

#include "engine/Identifiers.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/Edit.h"
#include "engine/plugins/PluginCache.h"

namespace engine
{
namespace
{
const juce::String pluginEffectType ("filter");
}

ClipEffects::ClipEffects (AudioClipBase& clipToUse)
    : clip (clipToUse)
{
}

std::vector<ClipEffects::Effect> ClipEffects::getEffects() const
{
    std::vector<Effect> effects;

    for (const auto& child : clip.state.getChildWithName (IDs::EFFECTS))
    {
        if (!child.hasType (IDs::EFFECT))
            continue;

        Effect effect{child, child.getProperty (IDs::type).toString(), {}};

        if (effect.type == pluginEffectType)
            if (const auto pluginState = child.getChildWithName (IDs::PLUGIN); pluginState.isValid())
                effect.plugin = clip.edit.getPluginCache().getOrCreatePluginFor (pluginState);

        effects.push_back (std::move (effect));
    }

    return effects;
}

void ClipEffects::addEffect (const Plugin::Ptr& plugin)
{
    if (plugin == nullptr)
        return;

    auto* um = &clip.edit.getUndoManager();
    auto list = clip.state.getOrCreateChildWithName (IDs::EFFECTS, um);
    juce::ValueTree effect (IDs::EFFECT);
    effect.setProperty (IDs::type, pluginEffectType, nullptr);

    // Flushed first so that the tree about to be moved holds the plugin's current settings.
    plugin->flushPluginStateToValueTree();
    auto pluginState = plugin->state;

    // A tree can have one parent only, so a plugin already placed elsewhere is taken out,
    // undoably, before it joins the effect.
    if (pluginState.getParent().isValid())
        pluginState.getParent().removeChild (pluginState, um);

    pluginState.setProperty (IDs::process, false, nullptr);
    effect.appendChild (pluginState, nullptr);
    list.appendChild (effect, um);
}

juce::int64 ClipEffects::getHash() const
{
    juce::String text;

    // Effects without a plugin add nothing, so adding or removing one leaves the hash as it was.
    for (const auto& effect : getEffects())
        if (effect.plugin != nullptr)
            if (const auto xml = effect.plugin->state.createXml())
                text << "|" << xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return text.hashCode64();
}

void ClipEffects::removeEffect (int index, juce::UndoManager* um)
{
    auto list = clip.state.getChildWithName (IDs::EFFECTS);
    int found = 0;

    for (int i = 0; i < list.getNumChildren(); ++i)
    {
        // The counter advances on EFFECT children only, which makes index match the order of
        // getEffects. With children other, EFFECT, EFFECT, index 1 removes the third child.
        if (list.getChild (i).hasType (IDs::EFFECT) && found++ == index)
        {
            list.removeChild (i, um);

            // Nothing left to render: the clip plays its source again.
            const auto effects = getEffects();

            if (std::none_of (effects.begin(), effects.end(), [] (const Effect& e) { return e.plugin != nullptr; }))
                clip.state.setProperty (IDs::effectsEnabled, false, um);

            return;
        }
    }
}

} // namespace engine
