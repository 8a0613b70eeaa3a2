#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/WaveAudioClip.h"

/** Outside audio into the song: a copy the song owns, and a clip of it at a tempo ratio. Message thread. */
namespace zell
{
/** The song folder's "ImportedAudio". */
juce::File importedAudioFolder (const juce::File& songFolder);

/** The file the project should play for an outside one: the source itself when it already lies in the song
    folder's "ImportedAudio", else a copy there (an identical file of the same name is reused; another name is made
    free with a number in brackets, "Take(2).wav"). A copy that fails leaves the source. */
juce::File importAudioIntoSongFolder (const juce::File& songFolder, const juce::File& source);

/** Puts a file on a track from a time, playing from leadIn seconds into it, for a recording made at sourceTempo BPM
    (0 for the project's): a tempo other than the project's there makes the clip follow the tempo. None when the
    engine cannot read the file. */
engine::WaveAudioClip::Ptr insertAudioClipAt (engine::AudioTrack&, const juce::File&, const juce::String& name,
                                              double timeSeconds, double leadInSeconds, double sourceTempo);
} // namespace zell
