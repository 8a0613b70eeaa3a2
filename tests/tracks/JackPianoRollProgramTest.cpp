#include "../app/ProgramOnDisplay.h"
#include "../timeline/TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/devices/DeviceTestSupport.h"
#include "engine/model/EditFileOperations.h"
#include "tracks/PianoRollContentRules.h"
#include "tracks/PianoRollRules.h"
#include "tracks/TrackHeaderRules.h"

// The real program on the JACK server, its outputs recorded by jack_rec: a click on a note in the piano roll of a
// clip on a SoundFont track sounds until the button is let go; Solo in the roll's toolbar while two tracks play
// silences the other one; with View > Keyboard shown, a click on a key of the on-screen keyboard sounds on the
// selected track.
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
    g.width = size.width - 12;        // beside the pitch scroll bar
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
    // Our clock is paired with the take's through jack_rec's end, which a loaded machine can see late: a take whose
    // sound seems to begin long after the press is taken again (a real delay fails every try).
    const auto onsetOf = [&] { return fields[0].getDoubleValue() + recordingBegan; };
    const auto timely = [&] { return fields.size() == 3 && onsetOf() < pressed + 0.4; };

    for (int attempt = 0; attempt < 3 && !timely(); ++attempt)
    {
        take.deleteFile();
        fields.clear();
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
    const auto onset = onsetOf(), last = fields[1].getDoubleValue() + recordingBegan;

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

namespace
{
/** The loudest 5 ms window of each channel of jack_rec's WAV within each span "a:b" (seconds), in dBFS: "left
    right" per span, spans apart by " | ". */
const char* const channelPeaks = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
channels, rate = w.getnchannels(), w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels) / 32768.0
out = []
for span in sys.argv[2:]:
    s, e = (max(0, int(float(t) * rate)) for t in span.split(':'))
    part = a[s:e]
    peaks = [np.abs(part[:, c]).max() if len(part) else 0.0 for c in range(channels)]
    out.append(' '.join('%.1f' % (20 * np.log10(p + 1e-9)) for p in peaks))
print(' | '.join(out))
)";

/** Starts the program on the project and opens the named clip's roll by a double-click; the window id, or empty. */
struct RollOnJack
{
    RollOnJack (DisplayWithWindowManager& s, const juce::File& project, const juce::String& title,
                const juce::String& moreSteps = {})
        : screen (s)
        , log (s.home.getChildFile ("program.log"))
        , go (s.home.getChildFile ("go"))
    {
        const auto portsBefore = engine::test::portsBeforeOpening();
        program = std::make_unique<Program> (
            screen, juce::StringArray{project.getFullPathName()}, log,
            juce::StringArray{"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\ntimeline" + moreSteps});

        if (!waitFor ([&] { return (main = screen.mainWindow ("^" + title + "  -  Zellbox")).isNotEmpty(); }, 30000) ||
            !waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000))
            return;

        outputs = engine::test::waitForNewOutputPorts (portsBefore);
        go.create();
        waitFor ([&] { return logValue (log, "Timeline clips: ").isNotEmpty(); }, 60000);
        timeline = juce::Rectangle<int>::fromString (logValue (log, "Timeline bounds: "));
    }

    juce::String openRoll (int clipIndex, const juce::String& name)
    {
        const auto clips = juce::StringArray::fromTokens (logValue (log, "Timeline clips: "), "|", {});
        // Near the clip's start: a long clip runs on past the window.
        const auto clip = juce::Rectangle<int>::fromString (clips[clipIndex].trim());
        const auto centre = timeline.getPosition() +
                            juce::Point<int> (clip.getX() + juce::jmin (clip.getWidth() / 2, 150), clip.getCentreY());
        juce::String roll;

        for (int attempt = 0; attempt < 3 && roll.isEmpty(); ++attempt)
        {
            screen.x ({"xdotool", "windowactivate", "--sync", main});
            screen.x ({"xdotool", "mousemove", "--window", main, juce::String (centre.x), juce::String (centre.y)});
            screen.x ({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
            waitFor ([&] { return (roll = screen.mainWindow ("^Piano Roll - " + name)).isNotEmpty(); }, 8000);
        }

        return roll;
    }

    void click (const juce::String& window, juce::Point<int> p) const
    {
        screen.x ({"xdotool", "windowactivate", "--sync", window});
        screen.x ({"xdotool", "mousemove", "--window", window, juce::String (p.x), juce::String (p.y)});
        screen.x ({"xdotool", "click", "1"});
    }

    DisplayWithWindowManager& screen;
    const juce::File log, go;
    std::unique_ptr<Program> program;
    juce::String main;
    juce::StringArray outputs;
    juce::Rectangle<int> timeline;
};

/** jack_rec on both outputs for the seconds given; during it, each action runs at its time (seconds after the start,
    in order). Returns when the recording began on the same clock as the actions' times, or a negative number. */
double recordWhile (const juce::StringArray& outputs, const juce::File& take, double seconds,
                    const std::vector<std::pair<double, std::function<void()>>>& actions, std::vector<double>& doneAt)
{
    take.deleteFile();
    doneAt.clear();
    juce::ChildProcess recorder;

    if (!recorder.start (juce::StringArray{"jack_rec", "-f", take.getFullPathName(), "-d", juce::String (seconds), "-b",
                                           "16", outputs[0], outputs[1]},
                         0))
        return -1.0;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto since = [&] { return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0; };

    for (const auto& [at, action] : actions)
    {
        while (since() < at)
            juce::Thread::sleep (5);

        action();
        doneAt.push_back (since());
    }

    // jack_rec ends once it has its take: its recording began that long before it ended, on our clock.
    while (recorder.isRunning() && since() < seconds + 25.0)
        juce::Thread::sleep (1);

    if (recorder.isRunning())
    {
        recorder.kill();
        return -1.0;
    }

    return since() - seconds;
}
} // namespace

TEST_F (JackPianoRollProgram, SoloInTheRollSilencesTheOtherTrack)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto project = timelinetest::projectFileWithoutMixer (screen, "solo");
    ASSERT_TRUE (project != juce::File());

    // A note on every beat for a minute on each track: "Lead" panned hard left, "Bass" hard right, so each output
    // carries one track.
    const auto fill =
        [&] (engine::AudioTrack& t, const juce::String& name, const juce::String& clipName, int pitch, float pan)
    {
        t.setName (name);
        t.pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), 0);
        t.getVolumePlugin()->setPan (pan);
        auto clip = t.insertMIDIClip ({0.0, 60.0}, clipName);
        for (int beat = 0; beat < 120; ++beat)
            clip->getSequence().addNote (pitch, beat, 0.9, 110, 0, nullptr);
    };
    fill (*track, "Lead", "Tune", 72, -1.0f);
    fill (*edit.insertNewAudioTrack ({nullptr, track.get()}), "Bass", "Low", 48, 1.0f);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    RollOnJack program (screen, project, "solo");
    ASSERT_EQ (program.outputs.size(), 2) << program.outputs.joinIntoString (", ") << "\n"
                                          << program.log.loadFileAsString();
    const auto roll = program.openRoll (0, "Tune");
    ASSERT_TRUE (roll.isNotEmpty()) << program.log.loadFileAsString();
    const auto layout = zell::layOutToolbar (windowInfo (screen, roll).width, zell::pianoRollToolbarLeft(),
                                             zell::pianoRollToolbarRight());
    const auto button = [&] (int index) {
        return juce::Point<int> (layout.left[(size_t)index].getStart() + layout.left[(size_t)index].getLength() / 2,
                                 15);
    };

    // The roll's Play; then Solo 2 s into a 5 s take. A take whose outputs were not yet connected before the solo
    // (silent on a channel that plays) is taken again, with the solo off first.
    program.click (roll, button (0));
    const auto take = screen.home.getChildFile ("solo.wav");
    bool soloed = false;
    juce::StringArray spans;
    juce::String output;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (soloed)
        {
            program.click (roll, button (2));
            soloed = false;
        }

        std::vector<double> doneAt;
        const auto began = recordWhile (program.outputs, take, 5.0,
                                        {{2.0,
                                          [&]
                                          {
                                              program.click (roll, button (2));
                                              soloed = true;
                                          }}},
                                        doneAt);
        ASSERT_GE (began, 0.0);
        const auto solo = doneAt[0] - began;
        ASSERT_TRUE (engine::test::runPython (channelPeaks,
                                              {take.getFullPathName(),
                                               juce::String (solo - 1.5) + ":" + juce::String (solo - 0.1),
                                               juce::String (solo + 0.5) + ":" + juce::String (solo + 2.5)},
                                              output) == 0)
            << output;
        spans = juce::StringArray::fromTokens (output.trim(), "|", {});

        if (spans.size() == 2 && !spans[0].contains ("-180"))
            break;
    }

    program.click (roll, button (1));
    ASSERT_EQ (spans.size(), 2) << output;
    const auto before = juce::StringArray::fromTokens (spans[0].trim(), " ", {});
    const auto after = juce::StringArray::fromTokens (spans[1].trim(), " ", {});
    ASSERT_EQ (before.size(), 2) << output;
    ASSERT_EQ (after.size(), 2) << output;
    std::cout << "Solo: left/right peaks before " << spans[0].trim() << " dBFS, after " << spans[1].trim() << " dBFS"
              << std::endl;
    EXPECT_GT (before[0].getDoubleValue(), -40.0) << "Lead plays";
    EXPECT_GT (before[1].getDoubleValue(), -40.0) << "Bass plays";
    EXPECT_GT (after[0].getDoubleValue(), -40.0) << "Lead plays on, soloed";
    EXPECT_LT (after[1].getDoubleValue(), -80.0) << "Bass is silent";
}

TEST_F (JackPianoRollProgram, AClickOnTheOnScreenKeyboardSoundsOnTheSelectedTrack)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto project = timelinetest::projectFileWithoutMixer (screen, "keys");
    ASSERT_TRUE (project != juce::File());

    track->setName ("Piano");
    track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), 0);
    track->insertMIDIClip ({0.0, 2.0}, "Idea");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto report = screen.home.getChildFile ("report");
    RollOnJack program (screen, project, "keys",
                        "\nmenu View|Keyboard\nwait-for " + report.getFullPathName() + "\npanels");
    ASSERT_EQ (program.outputs.size(), 2) << program.outputs.joinIntoString (", ") << "\n"
                                          << program.log.loadFileAsString();
    ASSERT_TRUE (
        waitFor ([&] { return program.log.loadFileAsString().contains ("Test step done: menu View|Keyboard"); }, 20000))
        << program.log.loadFileAsString();

    // A click on the track's name selects it, which makes it the keyboard's target.
    auto row = juce::StringArray::fromTokens (
        juce::StringArray::fromTokens (logValue (program.log, "Timeline rows: "), "|", {})[0].trim(), " ", {});
    ASSERT_GE (row.size(), 5) << program.log.loadFileAsString();
    EXPECT_EQ (row[0], "Piano");
    row.removeRange (0, row.size() - 4);
    auto header = juce::Rectangle<int>::fromString (row.joinIntoString (" "));
    header.translate (program.timeline.getX(), program.timeline.getY());
    const auto name = zell::layoutTrackHeader (header.getWidth(), header.getHeight(), false, false).name;
    program.click (program.main, header.getPosition() + name.getCentre());

    ASSERT_TRUE (report.create());
    ASSERT_TRUE (waitFor ([&] { return logValue (program.log, "Keyboard middle C: ").isNotEmpty(); }, 20000))
        << program.log.loadFileAsString();
    const auto key = logValue (program.log, "Keyboard middle C: ");
    ASSERT_NE (key, "none") << "the keyboard is not docked in the main window";
    const auto middleC = juce::Rectangle<int>::fromString (key);
    ASSERT_GT (middleC.getHeight(), 20) << key;

    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-keyboard.png");
    screen.x ({"import", "-window", program.main, shot.getFullPathName()});
    if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
        shot.copyFileTo (juce::File (keep).getChildFile (shot.getFileName()));

    // The white key's lower part, below the black keys; pressed 1.5 s into a 5 s take and held for half a second.
    const juce::Point<int> press (middleC.getCentreX(), middleC.getBottom() - 8);
    screen.x ({"xdotool", "windowactivate", "--sync", program.main});
    screen.x ({"xdotool", "mousemove", "--window", program.main, juce::String (press.x), juce::String (press.y)});
    const auto take = screen.home.getChildFile ("keyboard.wav");
    juce::StringArray fields;
    juce::String output;
    double began = 0.0;
    std::vector<double> doneAt;
    // A take whose sound seems to begin long after the press is taken again (recordWhile's clock pairing, late on a
    // loaded machine); a real delay fails every try.
    const auto timely = [&]
    { return fields.size() == 3 && doneAt.size() == 2 && fields[0].getDoubleValue() + began < doneAt[0] + 0.4; };

    for (int attempt = 0; attempt < 3 && !timely(); ++attempt)
    {
        fields.clear();
        began = recordWhile (program.outputs, take, 5.0,
                             {{1.5,
                               [&] {
                                   screen.x ({"xdotool", "mousedown", "1"});
                               }},
                              {2.0,
                               [&] {
                                   screen.x ({"xdotool", "mouseup", "1"});
                               }}},
                             doneAt);
        ASSERT_GE (began, 0.0);

        if (engine::test::runPython (findSound, {take.getFullPathName()}, output) == 0)
            fields = juce::StringArray::fromTokens (output.trim(), " ", {});
    }

    ASSERT_EQ (fields.size(), 3) << output << program.log.loadFileAsString();
    const auto onset = fields[0].getDoubleValue() + began, last = fields[1].getDoubleValue() + began;
    std::cout << "Keyboard: pressed at " << doneAt[0] << " s, sound from " << onset << " s, last sound " << last
              << " s, released at " << doneAt[1] << " s, peak " << fields[2] << " dBFS" << std::endl;
    EXPECT_GT (onset, doneAt[0] - 0.02);
    EXPECT_LT (onset, doneAt[0] + 0.4);
    EXPECT_LT (last, 4.9) << "the note ends once the key is let go";
    EXPECT_GT (fields[2].getDoubleValue(), -40.0);
}
