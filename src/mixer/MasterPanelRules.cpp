/*
 * Decides what may enter the master's plugin list and where, and supplies the add menu, texts,
 * colour and rack height that go with it. The functions keep no state: they act on the list passed
 * in, and the adding ones check for room before they touch it and report the outcome as a result
 * value. The menu travels with the descriptions its ids stand for.
 */
#include "mixer/MasterPanelRules.h"

#include "engine/model/PluginList.h"
#include "mixer/MixerRackRules.h"
#include "mixer/StripParts.h"

namespace zell::mixer
{
juce::String masterFullText()
{
    return "The master is full - remove an effect from it first.";
}

juce::String masterTooFullForStripText()
{
    return "The master is too full for the Master Strip - remove an effect from it first.";
}

MasterAddMenu buildMasterAddMenu (const engine::PluginList& master, const juce::KnownPluginList& knownList)
{
    MasterAddMenu menu;

    if (!hasChannelStrip (master))
    {
        menu.entries.push_back (zell::menuItem (masterStripId, "Add Master Strip  (gate + EQ + compressor)"));
        menu.entries.push_back (zell::menuSeparator());
    }

    menu.entries.push_back (builtInEffectsSubmenu());

    // Instruments make no sound from a mix; their descriptions are dropped so no answer can insert one.
    const auto known = collectKnownPlugins (knownList, menu.knownPlugins);

    for (const auto& instrument : known.instruments)
        menu.knownPlugins.erase (instrument.id);

    if (!known.effects.empty())
        menu.entries.push_back (submenu ("Add effect (VST)", pluginMenuItems (known.effects)));

    return menu;
}

MasterAddResult addMasterStrip (engine::PluginList& list)
{
    // All five parts or none: half a strip is no strip.
    if (!hasRoomFor (list, 5))
        return MasterAddResult::full;

    zell::addChannelStrip (list, 0);
    return MasterAddResult::added;
}

MasterAddResult addMasterPlugin (engine::PluginList& list, const engine::Plugin::Ptr& plugin)
{
    if (plugin == nullptr)
        return MasterAddResult::nothing;

    if (!list.canInsertPlugin())
        return MasterAddResult::full;

    return list.insertPlugin (plugin, -1) != nullptr ? MasterAddResult::added : MasterAddResult::full;
}

bool moveMasterPlugin (engine::PluginList& list, engine::Plugin& plugin, engine::Plugin* target)
{
    if (target == &plugin || list.indexOf (&plugin) < 0)
        return false;

    const engine::Plugin::Ptr held (&plugin);
    // The plugin leaves the list before the target's index is read, so the index already allows
    // for the gap: moving A before C in A B C finds C at 1 and gives B A C. The held pointer keeps
    // the instance alive in between.
    plugin.deleteFromParent();
    const auto index = target != nullptr ? list.indexOf (target) : -1;
    return list.insertPlugin (held->state, index) != nullptr;
}

juce::String peakText (float peakDb)
{
    if (peakDb <= -60.0f)
        return "Peak  --";

    return juce::String ("Peak  ") + (peakDb > 0.0f ? "+" : "") + juce::String (peakDb, 1);
}

juce::Colour peakTextColour (float peakDb)
{
    return peakDb >= 0.0f ? juce::Colour (0xffff0000).brighter (0.2f) : juce::Colour (0xffeceef2);
}

int masterRackHeight (int numSlots, int columnHeight)
{
    const auto ideal = 25 * numSlots + 29;
    // Four slots ideally take 129. A column of 150 leaves 150 - 64 = 86, a column of 100 falls
    // back to the floor of 54, and a column of 60 allows only 60 - 30 = 30.
    return std::min ({ideal, std::max (std::min (ideal, 54), columnHeight - 64), std::max (0, columnHeight - 30),
                      columnHeight});
}
} // namespace zell::mixer
