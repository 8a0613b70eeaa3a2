/*
 * Builds the instrument and effects menus and turns their result ids back into changes to a lane.
 * The menu builders and the functions applying a result share one id scheme, in which an id is a
 * base plus an index, so both sides must change together. The apply functions must also get the
 * same plugin list the menu was built from, as ids carry positions and not plugin names.
 */
#include "project/LaneSoundMenus.h"

namespace
{
BandFxSlot newSlot (const juce::String& pluginId, const juce::String& name)
{
    BandFxSlot slot;
    slot.pluginId = pluginId;
    slot.name = name;
    return slot;
}
} // namespace

juce::Array<juce::PluginDescription> lanemenus::knownPlugins (const juce::KnownPluginList& list, bool instruments)
{
    juce::Array<juce::PluginDescription> kept;

    for (const auto& description : list.getTypes())
        if (description.isInstrument == instruments)
            kept.add (description);

    return kept;
}

juce::PopupMenu lanemenus::instrumentMenu (const juce::Array<juce::PluginDescription>& instruments)
{
    juce::PopupMenu menu;

    // The placeholder is disabled, and its negative id would be refused by chooseInstrument as
    // well.
    if (instruments.isEmpty())
        menu.addItem (-1, noInstrumentsText, false);

    // Ids start at 1 because a dismissed menu gives 0: the third instrument has id 3, which
    // chooseInstrument reads as index 2.
    for (int i = 0; i < instruments.size(); ++i)
        menu.addItem (i + 1, instruments.getReference (i).name);

    return menu;
}

bool lanemenus::chooseInstrument (BandLane& lane, const juce::Array<juce::PluginDescription>& instruments, int result)
{
    if (result <= 0 || result > instruments.size())
        return false;

    const auto& chosen = instruments.getReference (result - 1);
    const auto identifier = chosen.createIdentifierString();

    // The stored state and program belong to the former plugin, so they are reset when the
    // identifier differs. The test has to precede the assignment of pluginId below; choosing the
    // same plugin again keeps its sound.
    if (identifier != lane.pluginId)
    {
        lane.pluginState = {};
        lane.pluginProgram = -1;
    }

    lane.kind = BandLane::vstInstrumentKind;
    lane.pluginId = identifier;
    lane.pluginName = chosen.name;
    return true;
}

juce::PopupMenu lanemenus::effectsMenu (const BandLane& lane, const juce::Array<juce::PluginDescription>& effects)
{
    juce::PopupMenu menu;
    const auto slots = lane.fx.size();

    if (slots > 0)
    {
        menu.addSectionHeader ("Effects on this lane (in order)");

        // Moves are offered only where a neighbour exists: of three slots, the first gets "Move
        // down", the second both and the third "Move up". A single slot can just be removed.
        for (int i = 0; i < slots; ++i)
        {
            const auto& slot = lane.fx.getReference (i);
            juce::PopupMenu actions;
            actions.addItem (removeId + i, "Remove");

            if (i > 0)
                actions.addItem (moveUpId + i, "Move up");

            if (i < slots - 1)
                actions.addItem (moveDownId + i, "Move down");

            menu.addSubMenu (juce::String (i + 1) + ". " + (slot.name.isNotEmpty() ? slot.name : slot.pluginId),
                             actions);
        }

        menu.addItem (clearAllId, "Clear all effects");
        menu.addSeparator();
    }

    menu.addSectionHeader ("Add built-in effect");

    for (const auto& effect : builtInEffects)
        menu.addItem (effect.id, effect.name);

    if (!effects.isEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader ("Add VST effect");

        for (int j = 0; j < effects.size(); ++j)
            menu.addItem (firstVstEffectId + j, effects.getReference (j).name);
    }

    return menu;
}

// Returns true for any positive result, even one whose index no longer fits the chain and so
// changes nothing; the caller then still refreshes and saves.
bool lanemenus::applyEffectsChoice (BandLane& lane, const juce::Array<juce::PluginDescription>& effects, int result)
{
    if (result <= 0)
        return false;

    auto& chain = lane.fx;

    // A match does not return, so the built-in ids must lie outside the ranges tested below, or
    // one choice would act twice.
    for (const auto& effect : builtInEffects)
        if (result == effect.id)
            chain.add (newSlot (effect.pluginId, effect.name));

    // Each indexed group spans 1000 ids from its base, and the bases must be at least that far
    // apart. Indexes are checked against the chain as it is now: with three slots, moveDownId + 1
    // swaps slots 1 and 2, while moveDownId + 2 does nothing.
    if (result == clearAllId)
        chain.clear();
    else if (result >= moveDownId && result < moveDownId + 1000)
    {
        if (const auto i = result - moveDownId; i + 1 < chain.size())
            chain.swap (i, i + 1);
    }
    else if (result >= moveUpId && result < moveUpId + 1000)
    {
        if (const auto i = result - moveUpId; i >= 1 && i < chain.size())
            chain.swap (i, i - 1);
    }
    else if (result >= removeId && result < removeId + 1000)
    {
        if (const auto i = result - removeId; i < chain.size())
            chain.remove (i);
    }
    else if (result >= firstVstEffectId && result < firstVstEffectId + 1000)
    {
        if (const auto j = result - firstVstEffectId; j < effects.size())
        {
            const auto& chosen = effects.getReference (j);
            chain.add (newSlot (chosen.createIdentifierString(), chosen.name));
        }
    }

    return true;
}
