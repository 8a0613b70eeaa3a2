#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

/** The 29 band actions a MIDI pad, button, footswitch or key can fire; a PadAction is one of these values. */
enum PadAction : int
{
    padFill = 0,
    padNextPart,
    padPreviousPart,
    padSongPattern,
    padStopBand,
    padMuteDrums,
    padMuteBass,
    padMutePiano,
    padMuteGuitar,
    padMuteMelody,
    padMutePad,
    padPart1,
    padPart2,
    padPart3,
    padPart4,
    padPart5,
    padPart6,
    padPart7,
    padPart8,
    padIntro,
    padEnding,
    padSongMode,
    padSetListNext,
    padSetListPrevious,
    padSetListPlay,
    padRecordTake,
    padMomentaryChords,
    padOnBarTiming,
    padPanic,
    padActionCount
};

/** One learned pad: a note (kind 0, its note-on fires) or a controller (kind 1, a value above 0 fires) on one
    channel 1..16, or 0 for any channel, firing an action. Kinds other than 0 and 1 never match. */
struct PadMapping
{
    int kind = 0;
    int number = 0;
    int channel = 0;
    int action = 0;

    bool operator== (const PadMapping&) const = default;
};

/*  The rules of the pad mappings, plain functions of their records. Matching and learning run on the MIDI thread
    (no lock, no allocation but the list growing); the text form and the labels on the message thread. */
namespace padmap
{
inline constexpr int noteKind = 0, controllerKind = 1;

/** The channel a message is matched on: 1..16 for a channel message, 0 otherwise. */
int channelOf (const juce::MidiMessage&);

/** What a message does to the mappings while nothing is learned: nothing (no mapping matched), or the first
    matching mapping in list order swallows it, firing that mapping's action when the note velocity or controller
    value is above 0. */
struct Match
{
    bool matched = false;
    bool fires = false;
    int action = -1;
};
Match match (const std::vector<PadMapping>&, const juce::MidiMessage&);

/** The pad a message teaches while an action is learned: a note-on (velocity above 0) or a controller with a value
    above 0, on its own channel; nothing for every other message. */
std::optional<PadMapping> padTaughtBy (const juce::MidiMessage&, int action);

/** Learning replaces: every mapping of the pad's action goes and the pad is appended at the end. */
void learn (std::vector<PadMapping>&, const PadMapping& pad);

/** Removes every mapping of an action, keeping the others in their order. */
void clearAction (std::vector<PadMapping>&, int action);

/** The first mapping of an action, or nothing. */
std::optional<PadMapping> find (const std::vector<PadMapping>&, int action);

/** The arrangerPadMap text: "action:kind:number:channel;" per mapping in list order, nothing between entries. */
juce::String toText (const std::vector<PadMapping>&);

/** The mappings of an arrangerPadMap text, read leniently: entries at ";", fields at ":"; four fields are action,
    kind, number and channel, three leave the channel 0 (any), other counts are skipped; each field is its leading
    decimal integer (0 without digits, saturating beyond 32 bits), ranges untested. */
std::vector<PadMapping> fromText (const juce::String&);

/** A note's name with its octave, C4 for 60 and C-1 for 0; empty above 127 or below 0. */
juce::String noteNameWithOctave (int note);

/** What a pad-mapping row shows for a mapping: "CC 64  ch1", "Note C2 (36)  ch10", with "  (any ch - re-learn)"
    for channel 0. */
juce::String mappingText (const PadMapping&);
} // namespace padmap
