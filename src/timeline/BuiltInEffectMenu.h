#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace engine
{
class Plugin;
}

namespace zell
{
/** One row of the built-in effect menu: a plain value. */
struct BuiltInEffectMenuItem
{
    int menuId = 0;          // the row's fixed popup-menu item id
    const char* name = "";   // shown in menus
    juce::String pluginType; // the engine plugin type the row creates
    bool separatorBefore = false;
};

/** The built-in effects offered wherever an effect is added without the plugin browser (a clip's effect menu, the
    mixer's insert menus), in menu order. Built once, on the first call from any thread, and never changed. */
const std::array<BuiltInEffectMenuItem, 12>& builtInEffectMenu();

/** Adds every row to a menu, each with its separator; the item ids are firstId plus the row's index, or the rows'
    own menu ids when firstId is 0. Message thread only. */
void addBuiltInEffectItems (juce::PopupMenu&, int firstId = 0);

/** The plugin type of the row with this menu id; empty (create nothing) when no row has it. */
juce::String builtInEffectTypeForId (int menuId);

/** The plugin type of the row at this index; empty when the index is outside the rows. */
juce::String builtInEffectTypeAt (int index);

/** A gate added as an effect starts working at -40 dB (a channel strip's gate starts "Off"); any other plugin is
    left alone. Message thread only. */
void setGateDefaultThreshold (engine::Plugin&);
} // namespace zell
