#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace engine
{
class AudioTrack;
class Edit;
} // namespace engine

/** The track header's right-click menu as plain data: its entries with their ids, texts, ticks and states, the
    routing lists it offers (worked out again when a choice is carried out), and the choices the header makes on
    the track itself. Message thread only. */
namespace zell
{
/** One entry of the menu: an item, a separator, or a submenu holding entries of its own. */
struct HeaderMenuEntry
{
    enum class Kind
    {
        item,
        separator,
        submenu,
        header
    };

    Kind kind = Kind::item;
    int id = 0;
    juce::String text;
    bool enabled = true, ticked = false;
    std::optional<juce::Colour> colour; // an item drawn in its colour
    std::vector<HeaderMenuEntry> entries;
};

using HeaderMenu = std::vector<HeaderMenuEntry>;

/** An item, a separator and a section header, for the menus built as this data. */
HeaderMenuEntry menuItem (int id, const juce::String& text, bool enabled = true, bool ticked = false);
HeaderMenuEntry menuSeparator();
HeaderMenuEntry menuSectionHeader (const juce::String& text);
HeaderMenuEntry menuSubmenu (const juce::String& title, std::vector<HeaderMenuEntry> entries, bool enabled = true);

/** What the menu is built from besides the track: the header's selection and takes, the MIDI output devices, and
    which of the header's commands are there (an item whose command is missing is disabled and says it is not
    available yet). */
struct HeaderMenuContext
{
    int selectedCount = 0; // the timeline's selected tracks, 0 when unknown
    bool selected = false; // this header is one of them
    int takeCount = 0;
    juce::StringArray midiOutputs;
    bool canDelete = false, canFreeze = false, canBounce = false, canDuplicate = false, canInsertTrack = false,
         canInsertFile = false, canAutomate = false, canFollowTempo = false, canChooseColour = false;
};

/** The menu's ids. */
enum HeaderMenuIds
{
    headerDeleteId = 1,
    headerFreezeId = 2,
    headerBounceId = 3,
    headerClearVolumeId = 4,
    headerClearPanId = 5,
    headerClearBothId = 6,
    headerFollowTempoId = 7,
    headerDuplicateId = 8,
    headerInsertTrackId = 9,
    headerMonoId = 10,
    headerInsertFileId = 11,
    headerAutomateVolumeId = 12,
    headerAutomatePanId = 13,
    headerOutputOffId = 100,
    headerMidiSendOffId = 150,
    headerFirstDeviceId = 200,
    headerDefaultColourId = 300,
    headerMasterOutputId = 400,
    headerFirstBusId = 401,
    headerFirstModeId = 50,
    headerFirstDrumKitId = 500,
    headerFirstMidiSendId = 700
};

/** "Delete 3 tracks" for a selected header among several, else "Delete track" or "Delete track and its 2 takes". */
juce::String headerDeleteText (int selectedCount, bool selected, int takeCount);

/** True when at least one of the track's audio clips follows the project tempo. */
bool anyClipFollowsTempo (const engine::AudioTrack&);

/** The edit's group buses, in edit order. */
juce::Array<engine::AudioTrack*> groupBusesOf (const engine::Edit&);

/** True when a plugin of the track is an instrument or takes MIDI. */
bool hasInstrumentOrMidiInput (const engine::AudioTrack&);

/** The tracks the track may send its MIDI to: every other audio track that is no group bus, has an instrument or
    takes MIDI, and whose own output does not lead back to the track. */
juce::Array<engine::AudioTrack*> midiSendCandidates (const engine::AudioTrack&);

/** The menu for the track, in its order. */
HeaderMenu buildTrackHeaderMenu (const engine::AudioTrack&, const HeaderMenuContext&);

/** The entry of an id anywhere in the menu, or null. */
const HeaderMenuEntry* findHeaderMenuEntry (const HeaderMenu&, int id);

/** The menu as the framework shows it. */
juce::PopupMenu toPopupMenu (const HeaderMenu&);

/** Carries out a choice that the header makes on the track itself: the mono sum, clearing automation (one undo
    step keeping the current value), the automation mode, the drum kit, and the output routing (the lists worked out
    again; the playback restarted after a routing change). False for an id that is none of these. */
bool applyHeaderMenuChoice (engine::AudioTrack&, int id, const juce::StringArray& midiOutputs);
} // namespace zell
