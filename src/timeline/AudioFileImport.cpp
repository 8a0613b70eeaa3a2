/*
 * Brings an outside audio file into the song folder and places a clip of it on a track, stretched
 * when its tempo differs from the project's. The import returns a path even when copying fails,
 * and the insertion returns a null clip when the file has no valid length.
 */
#include "timeline/AudioFileImport.h"

#include "app/FileWork.h"
#include "engine/audio/AudioFile.h"
#include "engine/audio/TimeStretcher.h"
#include "engine/model/Edit.h"

juce::File zell::importedAudioFolder (const juce::File& songFolder)
{
    return songFolder.getChildFile ("ImportedAudio");
}

juce::File zell::importAudioIntoSongFolder (const juce::File& songFolder, const juce::File& source)
{
    const auto folder = importedAudioFolder (songFolder);

    if (!folder.createDirectory() || source.getParentDirectory() == folder)
        return source;

    auto destination = folder.getChildFile (source.getFileName());

    if (destination.existsAsFile())
    {
        if (filesAreIdentical (source, destination))
            return destination;

        destination = folder.getNonexistentChildFile (source.getFileNameWithoutExtension(), source.getFileExtension(),
                                                      true);
    }

    // The copy reports its outcome in the ok flag of the entry passed in, which decides the path
    // returned.
    std::vector<FileCopy> copies{{source, destination}};
    copyFilesWithProgress (copies, "Importing - copying the audio into the song folder");
    return copies.front().ok ? destination : source;
}

engine::WaveAudioClip::Ptr zell::insertAudioClipAt (engine::AudioTrack& track, const juce::File& file,
                                                    const juce::String& name, double timeSeconds, double leadInSeconds,
                                                    double sourceTempo)
{
    const auto info = engine::AudioFile (track.edit.engine, file).getInfo();
    const auto length = info.getLengthSeconds();

    if (!info.isValid() || length <= 0.0)
        return {};

    const auto projectTempo = track.edit.tempoSequence.getBpmAt (timeSeconds);
    // A ratio above 1 shortens the clip: a 100 BPM take in a 120 BPM project has ratio 1.2, so 12
    // seconds of audio fill 10 and a lead-in of 1.2 seconds becomes 1.
    const auto ratio = sourceTempo > 0.0 ? projectTempo / sourceTempo : 1.0;
    const auto leadIn = juce::jlimit (0.0, length, leadInSeconds);
    const engine::ClipPosition position{{timeSeconds, timeSeconds + (length - leadIn) / ratio}, leadIn / ratio};
    auto clip = track.insertWaveClip (name, file.getFullPathName(), position, false);

    if (clip != nullptr && std::abs (ratio - 1.0) > 1.0e-4)
    {
        clip->getLoopInfo().setBpm (sourceTempo);
        clip->setTimeStretchMode (engine::TimeStretcher::rubberband);
        clip->setAutoTempo (true);
        // Set again once auto tempo is on, so the clip ends at the computed range whatever those
        // settings did to it.
        clip->setPosition (position);
    }

    return clip;
}
