/*
 * Answers for an audio file's length and validity by asking the engine's AudioFileManager for the
 * header each time, keeping no copy here.
 */
#include "engine/audio/AudioFile.h"

#include "engine/Engine.h"
#include "engine/audio/AudioFileManager.h"

namespace engine
{

AudioFile::AudioFile (Engine& e, const juce::File& f)
    : engine (&e)
    , file (f)
{
}

AudioFileInfo AudioFile::getInfo() const
{
    return engine->getAudioFileManager().getInfo (file);
}

double AudioFile::getLength() const
{
    return getInfo().getLengthSeconds();
}

bool AudioFile::isValid() const
{
    return getInfo().isValid();
}

} // namespace engine
