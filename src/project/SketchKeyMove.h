#pragma once

#include "engine/model/Edit.h"
#include "timeline/SketchKeyCheck.h"

/** The key change a band send makes when the user chose it: the key track follows the sketch's key, later key
    changes move by the same shift, and with the MIDI parts chosen the song's other pitched MIDI goes along. Message
    thread; every change goes through the edit's undo manager, inside the send's step. */
namespace zell
{
/** What moveKeyTrackToSketch did. */
struct SketchKeyMove
{
    int notesMoved = 0;
    juce::String toast; ///< the 2200 ms notice; empty when the keys did not differ
};

/** keyChoice 0 leaves the key track; 1 sets its first key to the sketch's and transposes the later ones by the
    shift when the modes match; 2 also moves every note of the other MIDI parts (outside the band, drums left out) by
    the shift, clamped to 0..127. */
SketchKeyMove moveKeyTrackToSketch (engine::Edit&, const juce::String& sketchKeyName, bool sketchMinor, int keyChoice);

/** "Key track: D -> E." or "Key track: D -> E, 3 MIDI notes moved with it." */
juce::String sketchKeyMoveToast (const SketchKeyCheck&, int notesMoved);
} // namespace zell
