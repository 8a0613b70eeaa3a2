/*
 * Offers each root with each chord kind as a two-level popup menu and turns the picked item into a
 * chord name. No table links the ids to the names: the menu and the flat name list run through the
 * same nested loops, so id n stands for entry n - 1. A change of order in just one of them would
 * make the picker answer with the wrong chord.
 */
#include "timeline/ChordPicker.h"

namespace zell
{
namespace
{
constexpr const char* roots[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The suffix becomes part of the chord's name; the other text only explains it in the menu.
struct ChordKind
{
    const char* suffix;
    const char* shown;
};

constexpr ChordKind kinds[] = {
    {"", " (major)"},       {"m", " (minor)"},       {"7", " (dom 7)"},    {"maj7", " (major 7)"}, {"m7", " (minor 7)"},
    {"9", " (9)"},          {"13", " (13)"},         {"sus2", " (sus2)"},  {"sus4", " (sus4)"},    {"dim", " (dim)"},
    {"aug", " (aug)"},      {"m7b5", " (half-dim)"}, {"6", " (major 6)"},  {"m6", " (minor 6)"},   {"add9", " (add 9)"},
    {"6/9", " (six-nine)"}, {"maj9", " (major 9)"},  {"m9", " (minor 9)"}, {"7sus4", " (7 sus4)"},
};
} // namespace

const juce::StringArray& chordPickerNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray all;

        for (const auto* root : roots)
            for (const auto& kind : kinds)
                all.add (juce::String (root) + kind.suffix);

        return all;
    }();

    return names;
}

juce::PopupMenu chordPickerMenu()
{
    juce::PopupMenu menu;
    // Ids start at 1 because a dismissed menu answers 0. With 19 kinds to a root, "C#m" gets 19 +
    // 2 = 21 and is names[20].
    int id = 1;

    for (const auto* root : roots)
    {
        juce::PopupMenu kindsOfRoot;

        for (const auto& kind : kinds)
            kindsOfRoot.addItem (id++, juce::String (root) + kind.suffix + kind.shown);

        menu.addSubMenu (root, kindsOfRoot);
    }

    return menu;
}

juce::String chordPickerAnswer (int menuResult)
{
    const auto& names = chordPickerNames();
    return menuResult >= 1 && menuResult <= names.size() ? names[menuResult - 1] : juce::String();
}

void showChordPicker (juce::Point<int> screenPosition, std::function<void (juce::String)> onPicked)
{
    // Returns at once; the callback runs later, so whatever onPicked refers to must still exist
    // then.
    chordPickerMenu().showMenuAsync (
        juce::PopupMenu::Options().withTargetScreenArea ({screenPosition.x, screenPosition.y, 1, 1}),
        [onPicked = std::move (onPicked)] (int result)
        {
            if (const auto name = chordPickerAnswer (result); name.isNotEmpty() && onPicked != nullptr)
                onPicked (name);
        });
}
} // namespace zell
