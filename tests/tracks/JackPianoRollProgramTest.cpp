#include "../app/ProgramOnDisplay.h"
#include "../timeline/TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/devices/DeviceTestSupport.h"
#include "engine/model/EditFileOperations.h"
#include "tracks/PianoRollRules.h"

// The real program on the JACK server: a click on a note in the piano roll of a clip on a SoundFont track sounds on
// the program's outputs, as jack_rec records them, until the button is let go.
namespace
{
using namespace programtest;

/** Reads jack_rec's WAV in 5 ms windows; prints when sound first rose above -50 dBFS, when it last was, and the
    loudest window, in seconds and dBFS ("none" when it never did). */
const char* const findSound = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
channels, rate = w.getnchannels(), w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels) / 32768.0
size = rate // 200
n = len(a) // size
peak = np.abs(a[:n * size]).reshape(n, size * channels).max(axis=1)
loud = np.nonzero(peak > 10 ** (-50 / 20))[0]
if len(loud) == 0:
    print('none')
else:
    print('%.3f %.3f %.1f' % (loud[0] / 200.0, (loud[-1] + 1) / 200.0, 20 * np.log10(peak.max())))
)";

using JackPianoRollProgram = cliptest::ClipFixture;
} // namespace

TEST_F (JackPianoRollProgram, AClickedNoteSoundsOnTheTracksInstrument)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto project = timelinetest::projectFileWithoutMixer (screen, "audition");
    ASSERT_TRUE (project != juce::File());

    track->setName ("Piano");
    track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), 0);
    auto clip = track->insertMIDIClip ({0.0, 4.0}, "Tune");
    clip->getSequence().addNote (60, 1.0, 2.0, 110, 0, nullptr);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto portsBefore = engine::test::portsBeforeOpening();
    const auto log = screen.home.getChildFile ("program.log");
    const auto go = screen.home.getChildFile ("go");
    Program program (screen, {project.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\ntimeline"});

    juce::String mainId;
    ASSERT_TRUE (waitFor ([&] { return (mainId = screen.mainWindow ("^audition  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, mainId).maximised; }, 10000));
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ") << "\n" << log.loadFileAsString();
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return logValue (log, "Timeline clips: ").isNotEmpty(); }, 60000))
        << log.loadFileAsString();
    const auto clipArea = juce::Rectangle<int>::fromString (logValue (log, "Timeline clips: "));
    const auto timeline = juce::Rectangle<int>::fromString (logValue (log, "Timeline bounds: "));

    juce::String roll;
    for (int attempt = 0; attempt < 3 && roll.isEmpty(); ++attempt)
    {
        const auto centre = timeline.getPosition() + clipArea.getCentre();
        screen.x ({"xdotool", "windowactivate", "--sync", mainId});
        screen.x ({"xdotool", "mousemove", "--window", mainId, juce::String (centre.x), juce::String (centre.y)});
        screen.x ({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
        waitFor ([&] { return (roll = screen.mainWindow ("^Piano Roll - Tune")).isNotEmpty(); }, 8000);
    }
    ASSERT_TRUE (roll.isNotEmpty()) << log.loadFileAsString();
    screen.x ({"xdotool", "windowactivate", "--sync", roll});

    const auto size = windowInfo (screen, roll);
    zell::PianoRollGeometry g;
    g.width = size.width - 12;         // beside the pitch scroll bar
    g.height = size.height - 32 - 12; // under the toolbar, above the time scroll bar
    g.clipLength = 8.0;
    std::tie (g.lowestNote, g.highestNote) = zell::initialPitchRows ({60});
    const auto noteX = (int)g.beatToX (2.0), noteY = (int)(g.rowTop (60) + g.rowHeight() / 2) + 32;
    screen.x ({"xdotool", "mousemove", "--window", roll, juce::String (noteX), juce::String (noteY)});

    // jack_rec records 5 s; the press comes 1.5 s in and is held for half a second. jack_rec on a busy server now
    // and then closes before it has written its header, or records a port it has not yet connected as silence:
    // such a take is taken again.
    const auto take = screen.home.getChildFile ("audition.wav");
    double pressed = 0.0, released = 0.0, recordingBegan = 0.0;
    juce::String output;
    juce::StringArray fields;

    for (int attempt = 0; attempt < 3 && fields.size() != 3; ++attempt)
    {
        take.deleteFile();
        juce::ChildProcess recorder;
        ASSERT_TRUE (recorder.start (
            juce::StringArray{"jack_rec", "-f", take.getFullPathName(), "-d", "5", "-b", "16", outputs[0], outputs[1]},
            0));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto since = [&] { return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0; };
        while (since() < 1.5)
            juce::Thread::sleep (5);
        screen.x ({"xdotool", "mousedown", "1"});
        pressed = since();
        while (since() < pressed + 0.5)
            juce::Thread::sleep (5);
        screen.x ({"xdotool", "mouseup", "1"});
        released = since();

        // jack_rec ends once it has its 5 s: its recording began about 5 s before it ended, on our clock.
        while (recorder.isRunning() && since() < 30.0)
            juce::Thread::sleep (1);
        ASSERT_FALSE (recorder.isRunning());
        recordingBegan = since() - 5.0;

        if (engine::test::runPython (findSound, {take.getFullPathName()}, output) == 0)
            fields = juce::StringArray::fromTokens (output.trim(), " ", {});
    }

    ASSERT_EQ (fields.size(), 3) << output << log.loadFileAsString();
    const auto onset = fields[0].getDoubleValue() + recordingBegan, last = fields[1].getDoubleValue() + recordingBegan;

    // Sound begins after the press and fades after the release; the delay from press to sound is printed for the
    // record (at most a few milliseconds long, as jack_rec may end a little after its last frame).
    std::cout << "Audition: pressed at " << pressed << " s, sound from " << onset << " s (delay "
              << juce::roundToInt ((onset - pressed) * 1000.0) << " ms), last sound " << last << " s, released at "
              << released << " s, peak " << fields[2] << " dBFS" << std::endl;
    EXPECT_GT (onset, pressed - 0.02);
    EXPECT_LT (onset, pressed + 0.4);
    EXPECT_GT (last, released - 0.1);
    EXPECT_LT (last, 4.9) << "the note ends once the button is let go";
    EXPECT_GT (fields[2].getDoubleValue(), -40.0);
}
