/*
 * Feeds a table of key presses, each with a state, to zell::timelineKeyCommand and compares the
 * command it returns with the one in the row. No panel, edit or window is built, and no row
 * depends on the one before it.
 */
#include "timeline/TimelineKeys.h"

#include <gtest/gtest.h>

// The timeline's editing keys as a rule: which command a key gives with the chords, region and chord clipboard as
// they stand.
TEST (TimelineKeys, EachKeyGivesItsCommand)
{
    using Command = zell::TimelineKeyCommand;
    using K = juce::KeyPress;
    // These are plain flags, so ctrl | shift is an int that converts to ModifierKeys where a
    // KeyPress is built.
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier,
               alt = juce::ModifierKeys::altModifier;
    // chords also has its second flag, the region, set, so its Delete row proves that selected
    // chords win over a region. plain keeps the type's defaults, which can't all be false: Ctrl+V
    // gives pasteClips with it but pasteChords with heldChords.
    const zell::TimelineKeyState plain, chords{true, true, true}, region{false, true, true}, heldChords{false, false, false};

    // Filled by position, so the members must stay in the order the rows use.
    struct Case
    {
        const char* name;
        K key;
        zell::TimelineKeyState state;
        Command command;
    };

    const Case cases[] = {
        {"Delete with chords selected", K (K::deleteKey), chords, Command::deleteChords},
        {"Delete with a region", K (K::deleteKey), region, Command::deleteRegion},
        {"Delete", K (K::deleteKey), plain, Command::deleteClips},
        {"Backspace with a region", K (K::backspaceKey), region, Command::deleteRegion},
        {"Shift+Delete is left to the window", K (K::deleteKey, shift, 0), region, Command::none},
        {"S", K ('s'), plain, Command::split},
        {"Shift+S", K ('S', shift, 0), plain, Command::split},
        {"Ctrl+S is the window's save", K ('s', ctrl, 0), plain, Command::none},
        {"G", K ('g'), plain, Command::glue},
        {"Ctrl+G", K ('g', ctrl, 0), plain, Command::glue},
        {"M", K ('m'), plain, Command::addMarker},
        {",", K (',', {}, ','), plain, Command::previousMarker},
        {".", K ('.', {}, '.'), plain, Command::nextMarker},
        {"Ctrl+C", K ('c', ctrl, 0), plain, Command::copyClips},
        {"Ctrl+C with chords selected", K ('c', ctrl, 0), chords, Command::copyChords},
        {"Ctrl+Shift+C is no copy", K ('c', ctrl | shift, 0), plain, Command::none},
        {"Ctrl+V", K ('v', ctrl, 0), plain, Command::pasteClips},
        {"Ctrl+V while the chord clipboard holds chords", K ('v', ctrl, 0), heldChords, Command::pasteChords},
        {"Ctrl+Alt+V", K ('v', ctrl | alt, 0), plain, Command::none},
        {"Ctrl+D", K ('d', ctrl, 0), plain, Command::duplicate},
        {"Shift+Up", K (K::upKey, shift, 0), plain, Command::transposeUp},
        {"Shift+Down", K (K::downKey, shift, 0), plain, Command::transposeDown},
        {"Up", K (K::upKey), plain, Command::none},
        {"Space", K (K::spaceKey), plain, Command::none},
        {"L", K ('l'), plain, Command::none},
    };

    for (const auto& c : cases)
    {
        // Names the row in a failure, and EXPECT_EQ lets the later rows still run.
        SCOPED_TRACE (c.name);
        EXPECT_EQ ((int)zell::timelineKeyCommand (c.key, c.state), (int)c.command);
    }
}
