#include "BandPlayerTestSupport.h"

#include "engine/EngineTestSupport.h"
#include "riffmill/band/ChordInputListener.h"

#include <thread>

namespace
{
using LeadSoundTest = band::test::BandPlayerFixture;

/** Peak frequency of each one-second stretch of a mono float file at 48 kHz, and its RMS. */
const char* const pitches = R"(
import sys
import numpy as np
a = np.fromfile(sys.argv[1], dtype='<f4')
rate = 48000
for i in range(len(a) // rate):
    s = a[i * rate:(i + 1) * rate]
    rms = float(np.sqrt(np.mean(s * s)))
    spectrum = np.abs(np.fft.rfft(s * np.hanning(len(s))))
    print('%.1f %.6f' % (np.argmax(spectrum) * rate / len(s), rms))
)";
} // namespace

// The listener's lead callbacks handed to the band player: with a lead program, keys at or above the split sound
// at their own pitch and a key below it does not; after setLeadProgram (-1) nothing sounds.
TEST_F (LeadSoundTest, KeysAboveTheSplitSoundAtTheirPitchUntilTheLeadGoes)
{
    auto& p = makePlayer();
    ASSERT_TRUE (p.ensureStarted());
    p.setLeadProgram (73); // flute: its fundamental is the strongest partial

    ChordInputListener listener;
    listener.listening.store (true);
    listener.splitNote.store (60);
    listener.leadEnabled.store (true);
    listener.onLeadNoteOn = [&p] (int note, int velocity) { p.postLeadNote (true, note, velocity); };
    listener.onLeadNoteOff = [&p] (int note) { p.postLeadNote (false, note, 0); };

    const auto play = [&listener] (const juce::MidiMessage& message)
    {
        std::thread port ([&] { listener.handleIncomingMidiMessage (nullptr, message); });
        port.join();
    };

    std::vector<float> mono;
    const auto keep = [&mono] (const juce::AudioBuffer<float>& block)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
            mono.push_back (0.5f * (block.getSample (0, i) + block.getSample (1, i)));
    };
    const auto second = [&] (int seconds)
    { ASSERT_EQ (device->processBlocks (blockOf (seconds), keep), blockOf (seconds)); };

    device->processBlocks (4);
    play (juce::MidiMessage::noteOn (1, 48, (juce::uint8)100)); // a chord key: no sound of its own
    play (juce::MidiMessage::noteOn (1, 69, (juce::uint8)110));
    second (1);
    play (juce::MidiMessage::noteOff (1, 69));
    play (juce::MidiMessage::noteOn (1, 76, (juce::uint8)110));
    mono.clear();
    second (1);
    const auto firstNote = mono;
    play (juce::MidiMessage::noteOff (1, 76));
    device->processBlocks (blockOf (2));

    p.setLeadProgram (-1);
    device->processBlocks (2);
    play (juce::MidiMessage::noteOn (1, 69, (juce::uint8)110));
    mono.clear();
    second (1);
    play (juce::MidiMessage::noteOff (1, 69));
    EXPECT_EQ (listener.heldNotes[48].load(), 1);

    std::vector<float> both (firstNote);
    both.resize ((size_t)48000);
    mono.resize ((size_t)48000);
    both.insert (both.end(), mono.begin(), mono.end());

    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("lead", ".f32");
    ASSERT_TRUE (file.replaceWithData (both.data(), both.size() * sizeof (float)));
    juce::String output;
    ASSERT_EQ (engine::test::runPython (pitches, {file.getFullPathName()}, output), 0) << output;
    file.deleteFile();

    const auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (lines.size(), 2) << output;
    const auto fields = juce::StringArray::fromTokens (lines[0], " ", {});
    EXPECT_NEAR (fields[0].getDoubleValue(), 659.3, 4.0) << output << " (note 76)";
    EXPECT_GT (fields[1].getDoubleValue(), 0.005) << output;
    EXPECT_LT (juce::StringArray::fromTokens (lines[1], " ", {})[1].getDoubleValue(), 1.0e-5)
        << output << " (nothing after the lead went)";
}
