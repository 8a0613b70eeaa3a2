/*
 * Turns a key press and the timeline's current state into one command, without carrying it out.
 * The tests run from top to bottom and the first match returns, so a new key has to be placed with
 * regard to the looser tests above it. A key that matches nothing gives none.
 */
#include "timeline/TimelineKeys.h"

zell::TimelineKeyCommand zell::timelineKeyCommand (const juce::KeyPress& key, TimelineKeyState state)
{
    using Command = TimelineKeyCommand;
    const auto mods = key.getModifiers();
    const auto shift = mods.isShiftDown(), ctrl = mods.isCtrlDown(), alt = mods.isAltDown();
    const auto none = !shift && !ctrl && !alt;
    const auto ctrlOnly = ctrl && !shift && !alt, shiftOnly = shift && !ctrl && !alt;
    const auto code = key.getKeyCode();
    // Folds lower-case codes to upper case so one comparison serves both; other codes, such as the
    // arrows, pass unchanged.
    const auto letter = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    const auto character = key.getTextCharacter();

    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && none)
        return state.chordsSelected ? Command::deleteChords
               : state.regionActive ? Command::deleteRegion
                                    : Command::deleteClips;

    if (letter == 'S' && !ctrl)
        return Command::split;
    if (letter == 'G')
        return Command::glue;
    if (letter == 'M')
        return Command::addMarker;
    // Testing the code too catches the key when a modifier changes or removes its character.
    if (character == ',' || code == ',')
        return Command::previousMarker;
    if (character == '.' || code == '.')
        return Command::nextMarker;

    if (ctrlOnly && letter == 'C')
        return state.chordsSelected ? Command::copyChords : Command::copyClips;
    // The clipboard decides here, not the selection: copied chords are pasted even when no chord
    // is selected.
    if (ctrlOnly && letter == 'V')
        return state.chordClipboardEmpty ? Command::pasteClips : Command::pasteChords;
    if (ctrlOnly && letter == 'D')
        return Command::duplicate;

    if (shiftOnly && code == juce::KeyPress::upKey)
        return Command::transposeUp;
    if (shiftOnly && code == juce::KeyPress::downKey)
        return Command::transposeDown;

    return Command::none;
}
