#include "mixer/StripAddMenu.h"

#include "engine/model/Edit.h"
#include "mixer/MixerIdentifiers.h"
#include "mixer/MixerRackRules.h"
#include "mixer/StripParts.h"
#include "timeline/BuiltInEffectMenu.h"

#include <algorithm>

namespace zell::mixer
{
MenuEntry MenuEntry::item (int id, const juce::String& text, bool enabled, bool ticked)
{
    MenuEntry e;
    e.id = id;
    e.text = text;
    e.enabled = enabled;
    e.ticked = ticked;
    return e;
}

MenuEntry MenuEntry::separator()
{
    MenuEntry e;
    e.kind = Kind::separator;
    return e;
}

MenuEntry MenuEntry::header (const juce::String& text)
{
    MenuEntry e;
    e.kind = Kind::header;
    e.text = text;
    return e;
}

MenuEntry MenuEntry::submenu (const juce::String& text, std::vector<MenuEntry> children)
{
    MenuEntry e;
    e.kind = Kind::submenu;
    e.text = text;
    e.children = std::move (children);
    return e;
}

void sortIgnoringCase (std::vector<NamedId>& pairs)
{
    std::stable_sort (pairs.begin(), pairs.end(),
                      [] (const NamedId& a, const NamedId& b) { return a.name.compareIgnoreCase (b.name) < 0; });
}

std::vector<MenuEntry> pluginMenuItems (const std::vector<NamedId>& sorted)
{
    constexpr size_t runLength = 30;
    std::vector<MenuEntry> result;

    if (sorted.size() <= runLength)
    {
        for (const auto& p : sorted)
            result.push_back (MenuEntry::item (p.id, p.name));

        return result;
    }

    const juce::String between (juce::CharPointer_UTF8 ("  \xe2\x80\xa6  "));

    for (size_t start = 0; start < sorted.size(); start += runLength)
    {
        const auto end = std::min (sorted.size(), start + runLength);
        std::vector<MenuEntry> run;

        for (auto i = start; i < end; ++i)
            run.push_back (MenuEntry::item (sorted[i].id, sorted[i].name));

        result.push_back (MenuEntry::submenu (
            sorted[start].name.substring (0, 16) + between + sorted[end - 1].name.substring (0, 16), std::move (run)));
    }

    return result;
}

juce::PopupMenu toPopupMenu (const std::vector<MenuEntry>& entries)
{
    juce::PopupMenu menu;

    for (const auto& e : entries)
    {
        switch (e.kind)
        {
        case MenuEntry::Kind::item:
            menu.addItem (e.id, e.text, e.enabled, e.ticked);
            break;
        case MenuEntry::Kind::separator:
            menu.addSeparator();
            break;
        case MenuEntry::Kind::header:
            menu.addSectionHeader (e.text);
            break;
        case MenuEntry::Kind::submenu:
            menu.addSubMenu (e.text, toPopupMenu (e.children), e.enabled);
            break;
        }
    }

    return menu;
}

const MenuEntry* findEntry (const std::vector<MenuEntry>& entries, int id)
{
    for (const auto& e : entries)
    {
        if (e.kind == MenuEntry::Kind::item && e.id == id)
            return &e;

        if (auto* found = findEntry (e.children, id))
            return found;
    }

    return nullptr;
}

const MenuEntry* findSubmenu (const std::vector<MenuEntry>& entries, const juce::String& text)
{
    for (const auto& e : entries)
    {
        if (e.kind == MenuEntry::Kind::submenu && e.text == text)
            return &e;

        if (auto* found = findSubmenu (e.children, text))
            return found;
    }

    return nullptr;
}

StripAddMenu buildStripAddMenu (const engine::AudioTrack& track, const juce::KnownPluginList& known)
{
    StripAddMenu menu;
    auto& entries = menu.entries;
    const auto& edit = track.edit;
    menu.insertPlugins = insertPluginsOf (track);

    const auto ownBus = returnBusOf (track);
    const auto isFx = track.state.hasProperty (zell::IDs::zellFxChannel) || ownBus >= 0;
    const auto isBus = zell::isGroupBus (track);

    if (!isFx && !isBus)
    {
        entries.push_back (MenuEntry::item (addSoundFontId, "Add SoundFont instrument (GM)"));
        entries.push_back (MenuEntry::item (add4OscId, "Add instrument (4osc synth - for piano-roll testing)"));
    }

    if (!hasChannelStrip (track))
    {
        entries.push_back (MenuEntry::item (channelStripId, "Add Channel Strip  (gate + EQ + compressor)"));
        entries.push_back (MenuEntry::separator());
    }

    std::vector<MenuEntry> effects;

    for (const auto& row : zell::builtInEffectMenu())
    {
        if (row.separatorBefore)
            effects.push_back (MenuEntry::separator());

        effects.push_back (MenuEntry::item (row.menuId, row.name));
    }

    entries.push_back (MenuEntry::submenu ("Add effect", std::move (effects)));

    // One copy of the list, taken under its lock: a scan may add entries while the menu is open, and the answer
    // must insert the description that was shown, not whatever stands at that index by then.
    const auto types = known.getTypes();
    std::vector<NamedId> instruments, others;

    for (int n = 0; n < types.size(); ++n)
    {
        const auto id = knownPluginFirstId + n;
        menu.knownPlugins[id] = types.getReference (n);
        (types.getReference (n).isInstrument ? instruments : others).push_back ({types.getReference (n).name, id});
    }

    sortIgnoringCase (instruments);
    sortIgnoringCase (others);

    if (!instruments.empty())
        entries.push_back (MenuEntry::submenu ("Add instrument (VSTi)", pluginMenuItems (instruments)));

    if (!others.empty())
        entries.push_back (MenuEntry::submenu ("Add effect (VST)", pluginMenuItems (others)));

    menu.fxChannels = fxChannelsOf (edit);

    if (isFx)
    {
        entries.push_back (MenuEntry::separator());
        entries.push_back (MenuEntry::header (receivingFromText (edit, ownBus)));
        entries.push_back (MenuEntry::item (deleteFxChannelId, "Delete this FX channel"));
    }
    else
    {
        if (!menu.fxChannels.isEmpty())
        {
            std::vector<MenuEntry> sends;

            for (int k = 0; k < menu.fxChannels.size(); ++k)
            {
                auto fx = menu.fxChannels.getUnchecked (k);
                sends.push_back (MenuEntry::item (sendFirstId + k, fx->getName(), true,
                                                  !sendsToBus (track, returnBusOf (*fx)).isEmpty()));
            }

            entries.push_back (MenuEntry::submenu ("Send this track to FX", std::move (sends)));
        }
        else
        {
            entries.push_back (
                MenuEntry::item (noFxChannelId, "Send to FX  (right-click empty mixer space to add one)", false));
        }

        const auto buses = groupBusesOf (edit);

        if (!isBus && !buses.isEmpty())
        {
            std::vector<MenuEntry> outputs;
            const auto* destination = track.getOutput().getDestinationTrack();
            auto anyTicked = false;

            for (int j = 0; j < buses.size() && j < 99; ++j)
            {
                const auto ticked = buses.getUnchecked (j).get() == destination;
                anyTicked = anyTicked || ticked;
                outputs.push_back (
                    MenuEntry::item (groupBusFirstId + j, buses.getUnchecked (j)->getName(), true, ticked));
            }

            outputs.push_back (MenuEntry::separator());
            outputs.push_back (MenuEntry::item (masterOutputId, "Master (default)", true, !anyTicked));
            entries.push_back (MenuEntry::separator());
            entries.push_back (MenuEntry::submenu ("Output to group bus", std::move (outputs)));
        }
    }

    if (!menu.insertPlugins.isEmpty())
    {
        entries.push_back (MenuEntry::separator());
        entries.push_back (MenuEntry::header ("Open editor"));

        for (int i = 0; i < menu.insertPlugins.size(); ++i)
            entries.push_back (MenuEntry::item (openEditorFirstId + i, menu.insertPlugins.getUnchecked (i)->getName()));

        entries.push_back (MenuEntry::separator());
        entries.push_back (MenuEntry::header ("Remove"));

        for (int i = 0; i < menu.insertPlugins.size(); ++i)
            entries.push_back (MenuEntry::item (removeFirstId + i, menu.insertPlugins.getUnchecked (i)->getName()));
    }

    return menu;
}
} // namespace zell::mixer
