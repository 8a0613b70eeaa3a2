#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A menu as lines: "id text", " [x]" when ticked, " (off)" when disabled, "---" for separators, sub-menus as
    "> name" with their items indented by two blanks. */
struct MenuLines
{
    static juce::StringArray of (const juce::PopupMenu& menu, const juce::String& indent = {})
    {
        juce::StringArray lines;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            juce::String line = indent;

            if (item.isSeparator)
                line << "---";
            else if (item.subMenu != nullptr)
                line << "> " << item.text;
            else
                line << item.itemID << " " << item.text;

            if (item.isTicked)
                line << " [x]";

            if (!item.isEnabled)
                line << " (off)";

            lines.add (line);

            if (item.subMenu != nullptr)
                lines.addArray (of (*item.subMenu, indent + "  "));
        }

        return lines;
    }
};
