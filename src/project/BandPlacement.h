#pragma once

#include "engine/model/Edit.h"
#include "project/SketchKeyMove.h"
#include "riffmill/band/BandRig.h"
#include "riffmill/model/Song.h"

#include <functional>

/** Turns a rendered Riffmill band into ordinary project material at a time, in one undo step named "Send to
    Zellbox": a track per band lane (the band's MIDI imported onto new tracks), the feature recordings as audio
    clips on "Feature " tracks copied into the song folder, every new track marked with its band key, the earlier
    band replaced or added to, the sketch stored in the edit, the chords on the chord track, the band's key on a key
    track never chosen (or on a chosen one when the user asked for it), and a marker per section. Needs no window.
    Message thread. */
class BandPlacement
{
public:
    /** What a send hands over, copied from the Riffmill panel. */
    struct Send
    {
        riffmill::Bed bed;
        BandRig rig;
        riffmill::BandMix bandMix;
        juce::String sketchJson;
        int sendMode = 0;  ///< 0 new tracks, 1 replace the earlier band, 2 add to it
        int keyChoice = 0; ///< 0 leave the key track alone, 1 follow the sketch's key, 2 move the MIDI parts too
    };

    /** What the placing made. */
    struct Result
    {
        juce::Array<engine::AudioTrack*> newTracks; ///< the tracks that stay new, in track order
        int importedParts = 0; ///< the band's MIDI parts the import put on new tracks, before any were merged
        int featureClips = 0, markers = 0, chords = 0;
        bool layoutChanged = false; ///< tracks were deleted or clips moved: views of the tracks are remade
        juce::String problem;       ///< why the band's MIDI could not be imported, else empty
        zell::SketchKeyMove keyMove; ///< the key change chosen, and its notice
    };

    /** Where the band's MIDI file is written: "Riffmill.mid" in "Zellbox_Riffmill" of the temporary folder. */
    static juce::File midiFileIn (const juce::File& temporaryFolder);

    /** Writes the band's MIDI there whole, making its folder; false when it could not be written. */
    static bool writeMidiFile (const riffmill::Bed&, const juce::File& midiFile);

    /** The band's lane tracks as they are made, with their lane index (0..5): the lane's sound goes on them here,
        before the lane's mix. */
    std::function<void (engine::AudioTrack&, int lane, const Send&)> onLaneTrack;

    /** Places the send at the time (seconds, raised to 0) of the edit. The feature recordings are copied into the
        song folder; the band's MIDI goes through midiFile. */
    Result place (engine::Edit&, const Send&, double timeSeconds, const juce::File& songFolder,
                  const juce::File& midiFile) const;
};
