#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The guitar and bass pattern editors' rules, apart from their windows: what each editor is called and shows, the
    shared layout, the names they refuse and how a grid value maps to what a pattern stores. Message thread (they
    keep no state). */

namespace riffmill
{
/** What tells the pitched editors apart; one frame serves them all. */
struct PitchedEditorKind
{
    const char* title;
    int windowWidth, windowHeight, panelWidth, panelHeight;
    const char* helpAnchor;
    const char* defaultName;
    const char* hint;
    /** The built-in ids the Start from menu offers and the save refuses. */
    juce::StringArray (*presetIds)();
    /** The Start from menu's headings, and whether it offers only the presets that suit the song's meter. */
    const char* presetsHeading = "Presets";
    const char* usersHeading = "Your patterns";
    bool presetsByMeter = true;
};

const PitchedEditorKind& guitarEditorKind();
const PitchedEditorKind& bassEditorKind();
const PitchedEditorKind& pianoEditorKind();
const PitchedEditorKind& melodyEditorKind();

/** Where the frame's controls go in a panel of this size. */
struct PitchedEditorLayout
{
    juce::Rectangle<int> nameLabel, nameField, startFromLabel, startFrom, grid, hint, deleteButton, playButton,
        status, help, closeButton, saveButton;
};

PitchedEditorLayout pitchedEditorLayout (int width, int height);

/** The piano editor's: the frame's bottom rows, the name on a first row, then Start from, "L.H.", the voicing box
    and "Roll chords" on a second, the grid below. */
struct PianoEditorLayout : PitchedEditorLayout
{
    juce::Rectangle<int> handLabel, voicing, roll;
};

PianoEditorLayout pianoEditorLayout (int width, int height);

/** The melody editor's: the frame's, with Length, the Length box, the resolution box and Suggest at the top row's
    end (from 490 past the content's left edge where they fit; else the name field, down to 120, and then the Start
    from box give way so that Suggest stays whole). */
struct MelodyEditorLayout : PitchedEditorLayout
{
    juce::Rectangle<int> lengthLabel, lengthBox, resolutionBox, suggest;
};

MelodyEditorLayout melodyEditorLayout (int width, int height);

/** The status of a save under a refused name. */
inline constexpr const char* reservedPatternNameText = "That name is reserved - pick another.";

/** Whether a save under this name is refused: a built-in id of the kind, or "off" (compared exactly). */
bool isReservedPitchedName (const PitchedEditorKind& kind, const juce::String& name);

/** A stored guitar voice as the grid holds it: 1..7, 6 (strum) when missing. */
int guitarGridValue (const juce::Array<int>& voices, int index);

/** The bass grid's value for a stored semitone number, and back (0 for an empty step). */
int bassGridValueForDegs (int degs);
int bassDegsForGridValue (int value);
} // namespace riffmill
