/*
 * Writes a short played chord to a MIDI file, runs the command-line program on it under four sets
 * of options and compares everything it prints. writeSong makes the file; runTool starts the
 * program, returns its exit code and fills the output string. The last part hands it a text file
 * and then no arguments at all, and expects a failure both times. Without the program's path at
 * build time the test is compiled out.
 */
#include "../../engine/EngineTestSupport.h"

// zellbox-live-chords: a MIDI file's playing fed to the live chord listener, one line per callback.
#if defined(ZELLBOX_LIVE_CHORDS_PATH)
namespace
{
int runTool (const juce::StringArray& arguments, juce::String& output)
{
    juce::StringArray command{ZELLBOX_LIVE_CHORDS_PATH};
    command.addArray (arguments);
    return engine::test::runProgram (command, output);
}

/** A one-track file at 120 BPM of note-ons and note-offs (negative velocity) and controllers, a beat apart. */
juce::File writeSong (const juce::File& folder, const std::vector<juce::MidiMessage>& messages)
{
    juce::MidiMessageSequence track;
    double beat = 0;

    for (auto m : messages)
    {
        m.setTimeStamp (beat++ * 480);
        track.addEvent (m);
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    const auto out = folder.getChildFile ("played.mid");
    // FileOutputStream appends to a file that already exists, so an earlier played.mid has to go
    // first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    file.writeTo (stream);
    return out;
}
} // namespace

TEST (LiveChordsTool, PrintsEveryCallbackAndTheMapAndRefusesAnUnreadableFile)
{
    using M = juce::MidiMessage;
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("live-chords", {});
    ASSERT_TRUE (folder.createDirectory());
    const auto song =
        writeSong (folder, {M::noteOn (1, 52, (juce::uint8)90), M::noteOn (1, 60, (juce::uint8)90),
                            M::noteOn (1, 67, (juce::uint8)90), M::noteOn (1, 72, (juce::uint8)80), M::noteOff (1, 72),
                            M::noteOn (10, 36, (juce::uint8)100), M::noteOff (10, 36), M::noteOff (1, 52),
                            M::noteOff (1, 60), M::noteOff (1, 67), M::controllerEvent (1, 64, 127)});

    struct Case
    {
        juce::StringArray options;
        const char* expected;
    };
    // In the third case the entry 28:1:64 has only three fields and comes back with channel 0
    // added; note 36 on channel 10 fires pad 0 and controller 64 fires pad 28. In the fourth, the
    // first note, 52, is taught to action 4, so the chords start with 60.
    const Case cases[] = {
        {{}, "chord C\nmap "},
        {{"--slash-bass", "--momentary", "--split", "70", "--lead"},
         "chord C/E\nlead-on 72 80\nlead-off 72\nchord C\nchord C/E\ncleared\nmap "},
        {{"--pads", "0:0:36:10;28:1:64;"}, "chord C\npad 0\npad 28\nmap 0:0:36:10;28:1:64:0;"},
        {{"--learn", "4", "--one-finger"}, "learned 4 0 52\nchord C\nchord G\nchord C\nchord G\nmap 4:0:52:1;"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        juce::StringArray arguments{song.getFullPathName()};
        arguments.addArray (c.options);
        juce::String output;
        ASSERT_EQ (runTool (arguments, output), 0) << output;
        // With no pads the last line is "map " and ends in a space, so both sides are trimmed.
        EXPECT_EQ (output.trim(), juce::String (c.expected).trim());
    }

    const auto notMidi = folder.getChildFile ("not.mid");
    ASSERT_TRUE (notMidi.replaceWithText ("no MIDI here"));
    juce::String output;
    EXPECT_NE (runTool ({notMidi.getFullPathName()}, output), 0);
    EXPECT_TRUE (output.contains ("cannot read")) << output;
    EXPECT_NE (runTool ({}, output), 0);
    folder.deleteRecursively();
}
#endif
