/*
 * Renders the same song twice, with a key change at pitch 60 and again after it is raised to 62,
 * and compares the strongest frequency in two one-second windows of each file. Every render saves
 * the edit and hands it to a separate program, so the test judges the sound of the saved project
 * rather than note numbers in memory. Bar 1 serves as the control for bar 3.
 */
#include "../engine/EngineTestSupport.h"
#include "KeyChangeTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/plugins/PluginCache.h"
#include "plugins/OwnPluginTypes.h"
#include "plugins/SoundFontPlugin.h"
#include "timeline/KeyChanges.h"

// A key change from C to D at bar 3 moves what sounds: rendered through the SoundFont instrument by
// zellbox-render-edit, an A held in bar 3 sounds a whole tone higher (B) once the stretch's MIDI moved, while an A
// in bar 1, before the change, keeps its pitch. numpy reads the fundamentals.
namespace
{
using KeyMoveSoundFixture = engine::test::EngineFixture;

/** The fundamentals (Hz) near 220 Hz, between 190 and 280, in 1 s from 0.3 s and from 4.3 s into a rendered file. */
juce::String fundamentalsOf (const juce::File& wav)
{
    juce::String output;
    // Samples are built from three little-endian bytes, so the render has to be 24-bit; values
    // from 1 << 23 up become negative, and only the first channel is read. Padding each second to
    // 1 << 20 points narrows the bins: at a rate of 48000 they lie about 0.05 Hz apart.
    EXPECT_EQ (engine::test::runPython (R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1])
rate, ch = w.getframerate(), w.getnchannels()
a = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)
s = (a[:,0].astype(np.int32) | (a[:,1].astype(np.int32) << 8) | (a[:,2].astype(np.int32) << 16))
s = (np.where(s >= 1 << 23, s - (1 << 24), s) / float(1 << 23)).reshape(-1, ch)[:, 0]
out = []
for start in (0.3, 4.3):
    seg = s[int(start * rate):int((start + 1.0) * rate)]
    n = 1 << 20
    spectrum = np.abs(np.fft.rfft(seg * np.hanning(len(seg)), n))
    freqs = np.fft.rfftfreq(n, 1.0 / rate)
    band = (freqs > 190) & (freqs < 280)
    k = np.flatnonzero(band)[np.argmax(spectrum[band])]
    out.append('%.3f' % freqs[k])
print(' '.join(out))
)",
                                        {wav.getFullPathName()}, output),
               0)
        << output;
    return output.trim();
}
} // namespace

TEST_F (KeyMoveSoundFixture, AHeldNoteInTheMovedStretchSoundsTwoSemitonesHigher)
{
#ifndef ZELLBOX_RENDER_EDIT_PATH
    GTEST_SKIP() << "zellbox-render-edit is not built";
#else
    zell::registerOwnPluginTypes (engine);
    auto& edit = createEdit();
    edit.pitchSequence.getPitch (0)->state.setProperty (zell::songKeySetProperty, true, nullptr);
    auto key = edit.pitchSequence.insertPitch (8.0, 60, 0, true, nullptr);
    keytest::addChord (edit, "C", 3, 1);

    auto& clip = keytest::addMidi (edit, "Keys", 1, 5);
    // Note 57 is the A at 220 Hz. Three beats last 1.5 s at 120 BPM, so a window from 0.3 s to 1.3
    // s after the start misses the onset and ends before the note does.
    clip.getSequence().addNote (57, 0.0, 3.0, 100, 0, nullptr); // bar 1
    clip.getSequence().addNote (57, 8.0, 3.0, 100, 0, nullptr); // bar 3
    auto* track = edit.getAudioTracks().getLast();
    auto instrument = edit.getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {});
    ASSERT_NE (instrument, nullptr);
    track->pluginList.insertPlugin (instrument, 0);

    const auto folder = getTempFolder ("key-move-sound");
    const auto render = [&] (const juce::String& name)
    {
        const auto project = folder.getChildFile (name + ".zellbox"), wav = folder.getChildFile (name + ".wav");
        // The renderer is another process and sees only the file, so the edit's current state is
        // saved on each call.
        EXPECT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
        juce::String output;
        EXPECT_EQ (engine::test::runProgram (
                       {ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(), wav.getFullPathName()}, output),
                   0)
            << output;
        return fundamentalsOf (wav);
    };

    const auto before = juce::StringArray::fromTokens (render ("before"), " ", {});
    key->setPitch (62);
    // The 2 is the distance from the key's old pitch, 60, to its new one, 62.
    const auto moved = zell::transposeMidiInKeyRange (edit, *key, 2, true, true);
    EXPECT_EQ (moved.moved, 1);
    const auto after = juce::StringArray::fromTokens (render ("after"), " ", {});
    ASSERT_EQ (before.size(), 2);
    ASSERT_EQ (after.size(), 2);

    EXPECT_NEAR (before[0].getDoubleValue(), 220.0, 2.0) << "an A";
    EXPECT_NEAR (after[0].getDoubleValue() / before[0].getDoubleValue(), 1.0, 0.005) << "before the change it stays";
    // Two semitones are a factor of about 1.122, so 220 Hz becomes about 247 Hz, still inside the
    // band searched. The 0.5 % tolerance is far below one semitone, which is about 6 %.
    EXPECT_NEAR (after[1].getDoubleValue() / before[1].getDoubleValue(), std::pow (2.0, 2.0 / 12.0),
                 0.005 * std::pow (2.0, 2.0 / 12.0))
        << "in the stretch it moved up 2 semitones";
    folder.deleteRecursively();
#endif
}
