/*
 * Builds a mixer strip's add menu as plain data, along with the tables that turn a chosen id back
 * into an object. Single actions have fixed ids; plugins, FX channels, group buses and the open
 * and remove rows use a first id plus an index. The known plugins, FX channels and inserts are
 * stored in the returned menu as they stood when it was built, so the answer should be looked up
 * there and not in a fresh query. What kind of strip it is decides which sections appear.
 */
#include "mixer/StripAddMenu.h"

#include "engine/model/Edit.h"
#include "mixer/MixerIdentifiers.h"
#include "mixer/MixerRackRules.h"
#include "mixer/StripParts.h"
#include "timeline/BuiltInEffectMenu.h"

#include <algorithm>

namespace zell::mixer
{
MenuEntry submenu (const juce::String& text, std::vector<MenuEntry> entries)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::submenu;
    e.text = text;
    e.entries = std::move (entries);
    return e;
}

void sortIgnoringCase (std::vector<NamedId>& pairs)
{
    // Stable, so entries whose names differ only in case or not at all, such as one plugin in two
    // formats, keep the known list's order.
    std::stable_sort (pairs.begin(), pairs.end(),
                      [] (const NamedId& a, const NamedId& b) { return a.name.compareIgnoreCase (b.name) < 0; });
}

std::vector<MenuEntry> pluginMenuItems (const std::vector<NamedId>& sorted)
{
    // Up to 30 plugins are listed directly. More are cut into submenus of 30, each titled with its
    // first and last name, which makes sense only for sorted input: 65 plugins give runs of 30, 30
    // and 5.
    constexpr size_t runLength = 30;
    std::vector<MenuEntry> result;

    if (sorted.size() <= runLength)
    {
        for (const auto& p : sorted)
            result.push_back (zell::menuItem (p.id, p.name));

        return result;
    }

    // The text holds bytes outside ASCII, which a juce::String takes correctly only when told that
    // they are UTF-8.
    const juce::String between (juce::CharPointer_UTF8 ("  \xe2\x80\xa6  "));

    for (size_t start = 0; start < sorted.size(); start += runLength)
    {
        const auto end = std::min (sorted.size(), start + runLength);
        std::vector<MenuEntry> run;

        for (auto i = start; i < end; ++i)
            run.push_back (zell::menuItem (sorted[i].id, sorted[i].name));

        // Names are cut to 16 characters to keep the title short. The run is never empty, so end -
        // 1 is a valid index.
        result.push_back (submenu (
            sorted[start].name.substring (0, 16) + between + sorted[end - 1].name.substring (0, 16), std::move (run)));
    }

    return result;
}

MenuEntry builtInEffectsSubmenu()
{
    std::vector<MenuEntry> effects;

    for (const auto& row : zell::builtInEffectMenu())
    {
        if (row.separatorBefore)
            effects.push_back (zell::menuSeparator());

        effects.push_back (zell::menuItem (row.menuId, row.name));
    }

    return submenu ("Add effect", std::move (effects));
}

KnownPluginItems collectKnownPlugins (const juce::KnownPluginList& known,
                                      std::map<int, juce::PluginDescription>& descriptions)
{
    // One copy of the list, taken under its lock: a scan may add entries while the menu is open, and the answer
    // must insert the description that was shown, not whatever stands at that index by then.
    const auto types = known.getTypes();
    KnownPluginItems items;

    for (int n = 0; n < types.size(); ++n)
    {
        // The id comes from the position before sorting and is stored with its description, so
        // sorting moves rows without changing what they mean. Instruments and effects share the
        // one count, so no id occurs twice: the third type is first id plus 2 in whichever list it
        // lands.
        const auto id = knownPluginFirstId + n;
        descriptions[id] = types.getReference (n);
        (types.getReference (n).isInstrument ? items.instruments : items.effects)
            .push_back ({types.getReference (n).name, id});
    }

    sortIgnoringCase (items.instruments);
    sortIgnoringCase (items.effects);
    return items;
}

StripAddMenu buildStripAddMenu (const engine::AudioTrack& track, const juce::KnownPluginList& knownList)
{
    StripAddMenu menu;
    auto& entries = menu.entries;
    const auto& edit = track.edit;
    menu.insertPlugins = insertPluginsOf (track);

    const auto ownBus = returnBusOf (track);
    // Either sign is enough: the marker property on the track, or a return bus of its own, whose
    // number is then 0 or more.
    const auto isFx = track.state.hasProperty (zell::IDs::zellFxChannel) || ownBus >= 0;
    const auto isBus = zell::isGroupBus (track);

    // Instruments are offered only on ordinary tracks, not on FX channels or group buses.
    if (!isFx && !isBus)
    {
        entries.push_back (zell::menuItem (addSoundFontId, "Add SoundFont instrument (GM)"));
        entries.push_back (zell::menuItem (add4OscId, "Add instrument (4osc synth - for piano-roll testing)"));
    }

    if (!hasChannelStrip (track))
    {
        entries.push_back (zell::menuItem (channelStripId, "Add Channel Strip  (gate + EQ + compressor)"));
        entries.push_back (zell::menuSeparator());
    }

    entries.push_back (builtInEffectsSubmenu());

    // Also fills menu.knownPlugins, which the caller needs to find the description behind a chosen
    // id.
    const auto known = collectKnownPlugins (knownList, menu.knownPlugins);
    const auto& instruments = known.instruments;
    const auto& others = known.effects;

    if (!instruments.empty())
        entries.push_back (submenu ("Add instrument (VSTi)", pluginMenuItems (instruments)));

    if (!others.empty())
        entries.push_back (submenu ("Add effect (VST)", pluginMenuItems (others)));

    // Stored for every kind of strip, though only the strips that are not FX channels get send
    // rows from it.
    menu.fxChannels = fxChannelsOf (edit);

    if (isFx)
    {
        entries.push_back (zell::menuSeparator());
        entries.push_back (zell::menuSectionHeader (receivingFromText (edit, ownBus)));
        entries.push_back (zell::menuItem (deleteFxChannelId, "Delete this FX channel"));
    }
    else
    {
        if (!menu.fxChannels.isEmpty())
        {
            std::vector<MenuEntry> sends;

            for (int k = 0; k < menu.fxChannels.size(); ++k)
            {
                auto fx = menu.fxChannels.getUnchecked (k);
                // The index k is the channel's place in menu.fxChannels, so the second channel is
                // sendFirstId + 1. The tick shows that this track already sends to that channel's
                // return bus.
                sends.push_back (zell::menuItem (sendFirstId + k, fx->getName(), true,
                                                 !sendsToBus (track, returnBusOf (*fx)).isEmpty()));
            }

            entries.push_back (submenu ("Send this track to FX", std::move (sends)));
        }
        else
        {
            // Disabled, so it cannot be chosen; it only tells the user how to get an FX channel.
            entries.push_back (
                zell::menuItem (noFxChannelId, "Send to FX  (right-click empty mixer space to add one)", false));
        }

        const auto buses = groupBusesOf (edit);

        // A group bus gets the send rows above but no choice of output, and neither does any strip
        // while there are no buses.
        if (!isBus && !buses.isEmpty())
        {
            std::vector<MenuEntry> outputs;
            const auto* destination = track.getOutput().getDestinationTrack();
            auto anyTicked = false;

            // At most 99 buses are listed, which keeps their ids between groupBusFirstId and
            // groupBusFirstId + 98.
            for (int j = 0; j < buses.size() && j < 99; ++j)
            {
                const auto ticked = buses.getUnchecked (j).get() == destination;
                anyTicked = anyTicked || ticked;
                outputs.push_back (
                    zell::menuItem (groupBusFirstId + j, buses.getUnchecked (j)->getName(), true, ticked));
            }

            outputs.push_back (zell::menuSeparator());
            // Ticked when no listed bus is the track's destination, as when its output goes to no
            // track at all.
            outputs.push_back (zell::menuItem (masterOutputId, "Master (default)", true, !anyTicked));
            entries.push_back (zell::menuSeparator());
            entries.push_back (submenu ("Output to group bus", std::move (outputs)));
        }
    }

    if (!menu.insertPlugins.isEmpty())
    {
        entries.push_back (zell::menuSeparator());
        entries.push_back (zell::menuSectionHeader ("Open editor"));

        // Rows here and under Remove use the same index into menu.insertPlugins: the third insert
        // is openEditorFirstId + 2 and removeFirstId + 2.
        for (int i = 0; i < menu.insertPlugins.size(); ++i)
            entries.push_back (zell::menuItem (openEditorFirstId + i, menu.insertPlugins.getUnchecked (i)->getName()));

        entries.push_back (zell::menuSeparator());
        entries.push_back (zell::menuSectionHeader ("Remove"));

        for (int i = 0; i < menu.insertPlugins.size(); ++i)
            entries.push_back (zell::menuItem (removeFirstId + i, menu.insertPlugins.getUnchecked (i)->getName()));
    }

    return menu;
}
} // namespace zell::mixer
