/*
 * Builds the chord lane's right-click menu from a snapshot of the selection and the clipboard, in
 * one layout for a click on a chord and another for empty lane. On a chord, the first entries
 * speak either of the whole selection or of a single chord. The same three entries close both
 * layouts. Nothing is carried out here: the result is data, and the ids tell the caller what was
 * picked.
 */
#include "timeline/ChordLaneMenu.h"

#include "app/NotAvailable.h"

bool zell::chordLaneMenuIsForSelection (const ChordLaneMenuState& state)
{
    return state.onChord && state.selectedCount >= 2 && state.clickedSelected;
}

zell::HeaderMenu zell::chordLaneMenu (const ChordLaneMenuState& state)
{
    HeaderMenu menu;
    const auto paste = "Paste " + juce::String (state.clipboardCount) + " chords at playhead";
    // Made once because the two layouts place it differently; canConform sets both its text and
    // whether it is enabled.
    const auto conform = menuItem (chordsConformId, offeredItemText ("Conform whole song to chords", state.canConform),
                                   state.canConform);

    if (state.onChord)
    {
        if (chordLaneMenuIsForSelection (state))
        {
            const auto n = juce::String (state.selectedCount);
            menu.push_back (menuItem (chordsDeleteSelectedId, "Delete " + n + " selected chords"));
            menu.push_back (menuItem (chordsCopySelectedId, "Copy " + n + " selected chords"));
        }
        else
        {
            menu.push_back (menuItem (chordChangeId, "Change chord..."));
            menu.push_back (menuItem (chordDeleteId, "Delete chord"));
            // Shares its id with the entry for several chords, so the id alone does not tell which
            // text was shown.
            menu.push_back (menuItem (chordsCopySelectedId, "Copy chord"));
        }

        if (state.clipboardCount > 0)
            menu.push_back (menuItem (chordsPasteAtPlayheadId, paste));

        menu.push_back (menuSeparator());
        menu.push_back (conform);
        menu.push_back (menuSeparator());
        menu.push_back (menuItem (chordsPasteTextId, "Paste chords from text (replaces all)..."));
    }
    else
    {
        // On empty lane a single selected chord is enough for a copy entry, and no delete is
        // offered.
        if (state.selectedCount > 0)
            menu.push_back (menuItem (chordsCopySelectedId, "Copy " + juce::String (state.selectedCount)
                                                                + (state.selectedCount == 1 ? " selected chord"
                                                                                            : " selected chords")));
        if (state.clipboardCount > 0)
            menu.push_back (menuItem (chordsPasteAtPlayheadId, paste));

        // Without this check, a menu with no selection and an empty clipboard would open with a
        // separator.
        if (!menu.empty())
            menu.push_back (menuSeparator());

        menu.push_back (menuItem (chordsPasteTextId, "Paste chords from text (replaces all)..."));
        menu.push_back (menuSeparator());
        menu.push_back (conform);
        menu.push_back (menuSeparator());
    }

    menu.push_back (menuItem (chordsSendToRiffmillId, "Send all chords to Riffmill"));
    menu.push_back (menuItem (chordsToMidiId, "Chords to MIDI (new track)"));
    menu.push_back (menuItem (chordsCopyAsTextId, "Copy chords as text"));
    return menu;
}
