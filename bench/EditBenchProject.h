#pragma once

// The benchmark project shared by the edit and project benchmarks: 200 tracks holding 2,000 clips, half MIDI with
// 16 notes each, half wave clips.

#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"

namespace editbench
{
constexpr int numTracks = 200, clipsPerTrack = 10, notesPerClip = 16;

struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

/** One headless engine for the whole benchmark run, left to the end of the process. */
inline engine::Engine& getEngine()
{
    static auto* instance = []
    {
        juce::MessageManager::getInstance();
        return new engine::Engine (nullptr, nullptr, std::make_unique<NoDevices>());
    }();

    return *instance;
}

/** Fills an edit with the benchmark project; wave clips play "audio/take<N>.wav". */
inline void fill (engine::Edit& edit)
{
    auto* um = &edit.getUndoManager();

    for (int t = 0; t < numTracks; ++t)
    {
        auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});

        for (int c = 0; c < clipsPerTrack; ++c)
        {
            const engine::TimeRange range{c * 4.0, c * 4.0 + 3.5};

            if (c % 2 == 0)
            {
                auto clip = track->insertMIDIClip (range);

                for (int n = 0; n < notesPerClip; ++n)
                    clip->getSequence().addNote (48 + n, n * 0.5, 0.5, 100, 0, um);
            }
            else
            {
                track->insertWaveClip ("Take", "audio/take" + juce::String (c) + ".wav", {range, 0.0});
            }
        }
    }

    um->clearUndoHistory();
}
} // namespace editbench
