#include "tracks/AudioRecorder.h"

AudioRecorder::AudioRecorder (engine::Engine& engineToUse)
    : engine (engineToUse)
{
}

AudioRecorder::~AudioRecorder() = default;
