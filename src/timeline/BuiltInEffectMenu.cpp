/*
 * Holds the built-in effects in one table, adds them to popup menus and leads a picked item back
 * to its plugin type. The lookup must match the way the menu was filled: builtInEffectTypeForId
 * for a firstId of 0, otherwise builtInEffectTypeAt with the result less firstId.
 * setGateDefaultThreshold stands apart and works on a plugin that already exists.
 */
#include "timeline/BuiltInEffectMenu.h"

#include "engine/plugins/AutomatableParameter.h"
#include "plugins/GatePlugin.h"

namespace zell
{
const std::array<BuiltInEffectMenuItem, 12>& builtInEffectMenu()
{
    // The ids are not in menu order: "Limiter" came later and took 1014; 1011 and 1013 are not used.
    static const std::array<BuiltInEffectMenuItem, 12> rows{{
        {1001, "Equaliser", "4bandEq", false},
        {1002, "Compressor", "compressor", false},
        {1014, "Limiter", "zellLimiter", false},
        {1003, "Reverb", "reverb", false},
        {1004, "Delay", "delay", false},
        {1005, "Chorus", "chorus", false},
        {1006, "Phaser", "phaser", false},
        {1007, "High/Low-pass filter", "lowpass", false},
        {1008, "Distortion (drive)", "airwindows_drive", true},
        {1009, "Tape (warmth)", "airwindows_totape5", false},
        {1010, "De-esser (vocals)", "airwindows_deess", false},
        {1012, "Noise gate", "zellGate", false},
    }};
    return rows;
}

void addBuiltInEffectItems (juce::PopupMenu& menu, int firstId)
{
    const auto& rows = builtInEffectMenu();

    for (size_t index = 0; index < rows.size(); ++index)
    {
        const auto& row = rows[index];

        if (row.separatorBefore)
            menu.addSeparator();

        // With a firstId of 500 "Limiter", the third row, gets 502 instead of 1014. Such ids move
        // when a row is inserted, while the rows' own ids do not.
        menu.addItem (firstId != 0 ? firstId + (int)index : row.menuId, row.name, true, false);
    }
}

juce::String builtInEffectTypeForId (int menuId)
{
    for (const auto& row : builtInEffectMenu())
        if (row.menuId == menuId)
            return row.pluginType;

    return {};
}

juce::String builtInEffectTypeAt (int index)
{
    const auto& rows = builtInEffectMenu();
    // A dismissed menu answers 0, which less a positive firstId is negative and so gives the empty
    // type.
    return juce::isPositiveAndBelow (index, (int)rows.size()) ? rows[(size_t)index].pluginType : juce::String();
}

void setGateDefaultThreshold (engine::Plugin& plugin)
{
    if (auto* gate = dynamic_cast<GatePlugin*> (&plugin))
        if (auto* threshold = gate->getThresholdParameter())
            threshold->setParameter (-40.0f, juce::sendNotification);
}
} // namespace zell
