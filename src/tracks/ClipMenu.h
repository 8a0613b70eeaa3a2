#pragma once

#include "tracks/TrackHeaderMenu.h"

class ClipComponent;

namespace engine
{
class AudioClipBase;
class MidiClip;
} // namespace engine

/** The clip context menu as plain data, built fresh from the clip and the component's callbacks each time it
    opens. An item whose callback the timeline has not filled stays in its place, disabled. Message thread only. */
namespace zell
{
/** The menu's fixed ids; ranges start at their first id. */
enum ClipMenuIds
{
    clipNoTakesId = 1,
    clipUnpackTakesId = 2,
    clipSendToCompId = 4,
    clipSplitAtPlayheadId = 10,
    clipCopyId = 11,
    clipCutId = 12,
    clipPasteId = 13,
    clipDuplicateId = 14,
    clipGlueSelectedId = 16,
    clipChordsHalfBarId = 17,
    clipBounceId = 18,
    clipPasteToNewTrackId = 19,
    clipMelodyneEditId = 20,
    clipEditInMelodyneId = 21,
    clipMelodyneToMidiId = 22,
    clipRemoveMelodyneId = 23,
    clipSplitBothEdgesId = 24,
    clipSplitLeftEdgeId = 25,
    clipSplitRightEdgeId = 26,
    clipGlueLeftId = 27,
    clipGlueRightId = 28,
    clipFollowTempoId = 30,
    clipFitToTempoId = 31,
    clipSetSongTempoId = 32,
    clipTransposeSongUpId = 33,
    clipTransposeSongDownId = 34,
    clipChordsToRiffmillId = 40,
    clipExplodeNotesId = 41,
    clipRandomFillId = 42,
    clipChordsPerBarId = 43,
    clipChordsPerBeatId = 44,
    clipConformId = 45,
    clipSaveMidiId = 46,
    clipSaveAudioId = 47,
    clipMergeMidiId = 48,
    clipChordFollowOffId = 49,
    clipUndoId = 50,
    clipRedoId = 51,
    clipCloseGapId = 52,
    clipDeleteId = 15,
    clipNormaliseId = 60,
    clipGainResetId = 61,
    clipGain80Id = 62,
    clipGain60Id = 63,
    clipDuplicateFirstId = 70,      // 70..74: 2, 3, 4, 6, 8 copies
    clipTransposeUpFirstId = 301,   // + k - 1, k = 1..12
    clipTransposeDownFirstId = 321, // + k - 1
    clipTakeFirstId = 1000,
    clipSlashChordsId = 4291,
    clipDetectKeyId = 4295,
    clipEvenOutId = 4296,
    clipFillFirstId = 4300,
    clipChordLoopFirstId = 5000,
    clipKeyLoopFirstId = 5100,
    clipKeyFollowOffId = 5112,
    clipPitchFirstId = 5412, // + 12 + i for i = -12..+12, so 5424 is the original pitch
    clipReverseId = 5500,
    clipTapeStopId = 5501,
    clipTapeStartId = 5502,
    clipRemoveFadesId = 5503,
    clipAddEffectFirstId = 5600,
    clipOpenEffectFirstId = 5700,
    clipRemoveEffectFirstId = 5800,
    clipWarpActionFirstId = 5900, // + action - 1, actions 1..4
    clipDeleteMarkerId = 5904
};

/** The id of the original pitch; + i gives i semitones. */
constexpr int clipPitchZeroId = 5424;

/** The copy counts of "Duplicate multiple", in item order. */
constexpr int clipDuplicateCounts[] = {2, 3, 4, 6, 8};

/** A MIDI clip looks like drums when its notes are on channel 10, or when at least floor(0.8 n) of its n >= 1
    notes lie in the General MIDI drum range 35..81. */
bool looksLikeDrums (const engine::MidiClip&);

/** "C", "C#" .. "B" for a pitch class (taken mod 12). */
juce::String clipNoteName (int pitchClass);

/** "+12 semitones", "+1 semitone", "0  (original pitch)", "-1 semitone" .. */
juce::String clipPitchItemText (int semitones);

/** Why warp markers are off for an audio clip, or empty when they may be edited. */
juce::String warpBlockedReason (const engine::AudioClipBase&);

/** The menu of the component's clip, read from its clip, its callbacks, its warp-edit mode and the gesture's
    right-clicked marker and drum fill names, and from the slash-chord setting. */
HeaderMenu buildClipMenu (const ClipComponent&);
} // namespace zell
