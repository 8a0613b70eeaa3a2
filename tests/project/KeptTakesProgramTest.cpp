#include "ProgramStartSupport.h"

#include "../app/ChildProcessSupport.h"
#include "../engine/devices/DeviceTestSupport.h"
#include "timeline/TimelinePanel.h"
#include "tracks/TrackHeaderRules.h"

#include <csignal>
#include <cstring>
#include <optional>

// The real program on the test JACK server records a tone into a copy of the example song and is then left in each
// way a user can leave a project: the take being recorded must end up in the saved project, on disk beside it when
// the user does not save, in the recovery file when the program is killed, and kept when the disk fills up.
namespace
{
using namespace programtest;

constexpr double toneHz = 1000.0, toneLevel = 0.25;

/** A JACK client (after engine::test::jackClientPython) that plays a steady sine (argv[2] Hz, argv[3] peak) into each
   of the comma-separated ports of argv[1], makes the file argv[4] once it is connected, and ends when the file argv[5]
    appears or after argv[6] seconds. */
constexpr const char* toneFeeder = R"(
import os, sys, time
import numpy as np
targets, frequency, peak, ready, stop, limit = sys.argv[1].split(','), float(sys.argv[2]), float(sys.argv[3]), \
    sys.argv[4], sys.argv[5], float(sys.argv[6])
deadline = time.monotonic() + limit
client = jack.jack_client_open(b'zelltone', 1, None)  # JackNoStartServer
if not client:
    sys.exit(2)
port = jack.jack_port_register(client, b'out', b'32 bit float mono audio', 2, 0)  # JackPortIsOutput
step = 2 * np.pi * frequency / jack.jack_get_sample_rate(client)
state = {'phase': 0.0}
def process(frames, arg):
    out = np.ctypeslib.as_array((C.c_float * frames).from_address(jack.jack_port_get_buffer(port, frames)))
    out[:] = peak * np.sin(state['phase'] + step * np.arange(frames))
    state['phase'] = (state['phase'] + step * frames) % (2 * np.pi)
    return 0
callback = C.CFUNCTYPE(C.c_int, C.c_uint32, C.c_void_p)(process)
jack.jack_set_process_callback(client, callback, None)
if jack.jack_activate(client) != 0:
    sys.exit(3)
for target in targets:
    if jack.jack_connect(client, b'zelltone:out', target.encode()) != 0:
        sys.exit(4)
open(ready, 'w').close()
while not os.path.exists(stop) and time.monotonic() < deadline:
    time.sleep(0.05)
jack.jack_client_close(client)
)";

/** Each AUDIOCLIP of a project file (argv[1]; relative sources resolve from the folder argv[2]) as "<file name>
    <start> <length> <seconds its WAV holds, -1 when unreadable> <1 when marked as still being recorded>", tab
    separated. */
constexpr const char* listClips = R"(
import os, sys, wave, xml.etree.ElementTree as ET
project, recordings = sys.argv[1:3]
for clip in ET.parse(project).getroot().iter('AUDIOCLIP'):
    source = clip.get('source', '')
    path = source if os.path.isabs(source) else os.path.join(recordings, source)
    try:
        with wave.open(path, 'rb') as w:
            seconds = w.getnframes() / w.getframerate()
    except Exception:
        seconds = -1
    print('%s\t%s\t%s\t%.6f\t%d' % (os.path.basename(path), clip.get('start', '0'), clip.get('length', '0'), seconds,
                                    'zellRecordingInProgress' in clip.attrib))
)";

/** For the take argv[1] placed at argv[3] seconds in the mix argv[2]: how many half-second windows the take has, in
    how many of them the take holds the fed tone (argv[4] Hz at argv[5] peak) within 1 dB, and in how many the mix
    plays it at the take's own level within 1 dB. */
constexpr const char* compareTone = R"(
import sys, wave, numpy as np
def read(path):
    with wave.open(path, 'rb') as w:
        width, channels, rate = w.getsampwidth(), w.getnchannels(), w.getframerate()
        raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8)
    raw = raw[:len(raw) // (width * channels) * width * channels].reshape(-1, width)
    x = sum(raw[:, i].astype(np.int64) << (8 * i) for i in range(width))
    x = np.where(x >= 1 << (8 * width - 1), x - (1 << (8 * width)), x) / float(1 << (8 * width - 1))
    return x.reshape(-1, channels)[:, 0], rate
take, rate = read(sys.argv[1])
mix, mixRate = read(sys.argv[2])
start, frequency, fed = float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
assert rate == mixRate
def level(x):
    t = np.arange(len(x)) / rate
    return 2 * abs(np.mean(x * np.exp(-2j * np.pi * frequency * t)))
def near(a, b):
    return a > 0 and b > 0 and abs(20 * np.log10(a / b)) < 1.0
hop, offset = rate // 2, int(round(start * rate))
windows = len(take) // hop
recorded = played = 0
for i in range(windows):
    part = take[i * hop:(i + 1) * hop]
    heard = mix[offset + i * hop:offset + (i + 1) * hop]
    recorded += near(level(part), fed)
    played += len(heard) == hop and near(level(heard), level(part))
print(windows, recorded, played)
)";

/** Seconds of audio a WAV file that is still being written holds: from its size, or with byHeader from the length its
    header gives, which the writer brings up to date only now and then; 0 while it has no data chunk yet. */
double secondsWritten (const juce::File& wav, bool byHeader = false)
{
    juce::MemoryBlock header;
    {
        juce::FileInputStream in (wav);

        if (!in.openedOk())
            return 0;

        in.readIntoMemoryBlock (header, 4096);
    }

    const auto* bytes = static_cast<const char*> (header.getData());
    const auto size = (juce::int64)header.getSize();
    juce::uint32 rate = 0, blockAlign = 0;

    for (juce::int64 pos = 12; pos + 8 <= size;)
    {
        const auto chunkSize = juce::ByteOrder::littleEndianInt (bytes + pos + 4);

        if (std::memcmp (bytes + pos, "fmt ", 4) == 0 && pos + 24 <= size)
        {
            rate = juce::ByteOrder::littleEndianInt (bytes + pos + 12);
            blockAlign = juce::ByteOrder::littleEndianShort (bytes + pos + 20);
        }

        if (std::memcmp (bytes + pos, "data", 4) == 0)
        {
            if (rate == 0 || blockAlign == 0)
                return 0.0;

            const auto dataBytes = byHeader ? (juce::int64)chunkSize : wav.getSize() - pos - 8;
            return (double)(dataBytes / blockAlign) / (double)rate;
        }

        pos += 8 + (juce::int64)chunkSize + (chunkSize & 1);
    }

    return 0;
}

struct Clip
{
    juce::String file;
    double start = 0, length = 0, wavSeconds = -1;
    bool inProgress = false;
};

/** The project's clip that plays the file of that name, read with python3's xml.etree and wave. */
std::optional<Clip> clipOf (const juce::File& project, const juce::File& recordings, const juce::String& fileName)
{
    juce::String output;

    if (engine::test::runPython (listClips, {project.getFullPathName(), recordings.getFullPathName()}, output) != 0)
        return std::nullopt;

    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});

        if (fields.size() == 5 && fields[0] == fileName)
            return Clip{fields[0], fields[1].getDoubleValue(), fields[2].getDoubleValue(), fields[3].getDoubleValue(),
                        fields[4] == "1"};
    }

    return std::nullopt;
}

/** A copy of the example song "Night Drive" (one audio track, "Sine", playing "sine.wav") in a home of its own. */
struct Song
{
    juce::File home, project, recordings;

    /** The recording the program made in the song's folder, or none yet. */
    juce::File take() const
    {
        for (const auto& file : recordings.findChildFiles (juce::File::findFiles, false, "*.wav"))
            if (file.getFileName() != "sine.wav")
                return file;

        return {};
    }
};

enum class Way
{
    quitSignal,
    fileExit,
    closeButton,
    fileNew,
    fileOpen
};

/** The real program on its display and the JACK server, with the tone feeder it records from. */
struct KeptTakesProgram : public JackProgramTest
{
    /** The feeder goes before the program, whose client the next JACK test waits out. */
    void TearDown() override
    {
        stopFeeding();
        JackProgramTest::TearDown();
    }

    Song copySong (const juce::String& homeName) const
    {
        const auto home = screen->home.getChildFile (homeName);
        const auto folder = home.getChildFile ("Songs/Night Drive");
        EXPECT_TRUE (juce::File (ZELLBOX_APP_PATH).getSiblingFile ("Examples/Night Drive").copyDirectoryTo (folder));
        return {home, folder.getChildFile ("Night Drive.zellbox"), folder.getChildFile ("Recordings")};
    }

    /** The main window of the song, once it is maximised; empty when it did not show. */
    juce::String songWindow() const
    {
        const auto id = waitForWindow (*screen, "^Night Drive  -  Zellbox [0-9.]+$", 30000);

        if (id.isEmpty() || !waitFor ([&] { return windowInfo (*screen, id).maximised; }, 10000))
            return {};

        return id;
    }

    /** Starts the program on the song, arms its track with the header's R button, feeds its inputs the tone and
        presses "r"; returns once the take's file holds over three seconds. Sets window and take. */
    void startRecording (const Song& song, juce::int64 fileSizeLimit = 0)
    {
        const auto portsBefore = engine::test::portsBeforeOpening();
        const auto marker = song.home.getChildFile ("report-the-timeline");
        program = std::make_unique<ProgramStart> (*screen, song.home, "program.log", song.project,
                                                  "wait-for " + marker.getFullPathName() + "\ntimeline", fileSizeLimit);
        ASSERT_GT (program->pid, 0);
        window = songWindow();
        ASSERT_TRUE (window.isNotEmpty()) << program->logText() << windowNames (*screen);

        // The header's place in the timeline and the timeline's in the window do not change with the window's size.
        ASSERT_TRUE (marker.create());
        juce::String bounds, rows;
        ASSERT_TRUE (waitFor (
            [&]
            {
                for (const auto& line : juce::StringArray::fromLines (program->logText()))
                {
                    if (line.startsWith ("Timeline bounds: "))
                        bounds = line.fromFirstOccurrenceOf (": ", false, false);

                    if (line.startsWith ("Timeline rows: "))
                        rows = line.fromFirstOccurrenceOf (": ", false, false);
                }

                return rows.isNotEmpty();
            },
            20000))
            << program->logText();
        ASSERT_TRUE (rows.startsWith ("Sine ")) << rows;
        const auto header = juce::Rectangle<int>::fromString (rows.fromFirstOccurrenceOf ("Sine ", false, false));
        ASSERT_EQ (header.getWidth(), TimelinePanel::defaultHeaderWidth) << rows;
        const auto info = windowInfo (*screen, window);
        const auto arm = zell::layoutTrackHeader (header.getWidth(), header.getHeight(), false, false).arm +
                         juce::Rectangle<int>::fromString (bounds).getPosition() + header.getPosition() +
                         juce::Point<int> (info.x, info.y);
        screen->x (
            {"xdotool", "mousemove", juce::String (arm.getCentreX()), juce::String (arm.getCentreY()), "click", "1"});

        // A tone, so the take is not quiet (a quiet take's notice would take the keys meant for the questions).
        juce::StringArray inputs;
        ASSERT_TRUE (waitFor (
            [&]
            {
                inputs.clear();

                for (auto port : juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"})))
                    if (!portsBefore.contains (port) && (port.endsWith (":in_1") || port.endsWith (":in_2")))
                        inputs.add (port.trim());

                return inputs.size() == 2;
            },
            10000))
            << inputs.joinIntoString (", ");
        feed (inputs);

        screen->x ({"xdotool", "key", "--window", window, "r"});
        ASSERT_TRUE (waitFor ([&] { return (take = song.take()).existsAsFile(); }, 20000))
            << program->logText() << windowNames (*screen);
        ASSERT_TRUE (waitFor ([&] { return secondsWritten (take) > 3.2; }, 30000))
            << take.getFullPathName() << " holds " << secondsWritten (take) << " s\n"
            << program->logText() << windowNames (*screen);
    }

    void feed (const juce::StringArray& ports)
    {
        const auto ready = screen->home.getChildFile ("tone-playing");
        ready.deleteFile();
        feedStop.deleteFile();
        feeder = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE (feeder->start (
            juce::StringArray{ZELLBOX_TEST_PYTHON, "-c", juce::String (engine::test::jackClientPython) + toneFeeder,
                              ports.joinIntoString (","), juce::String (toneHz), juce::String (toneLevel),
                              ready.getFullPathName(), feedStop.getFullPathName(), "180"},
            0));
        ASSERT_TRUE (waitFor ([&] { return ready.existsAsFile() || !feeder->isRunning(); }, 20000));
        ASSERT_TRUE (ready.existsAsFile()) << "the tone feeder did not connect to " << ports.joinIntoString (", ");
    }

    void stopFeeding()
    {
        if (feeder == nullptr)
            return;

        feedStop.create();

        if (!feeder->waitForProcessToFinish (5000))
            feeder->kill();

        feeder.reset();
    }

    /** Opens the File menu with a click on the menu bar, moves with the keys and presses Return on the item until
        the menu has gone (now and then the menu lets a first Return pass). */
    void chooseFromFileMenu (const juce::StringArray& moves)
    {
        const auto info = windowInfo (*screen, window);
        screen->x ({"xdotool", "windowactivate", "--sync", window});
        screen->x ({"xdotool", "mousemove", juce::String (info.x + 25), juce::String (info.y + 12), "click", "1"});
        ASSERT_TRUE (waitForWindow (*screen, "^menu$", 10000).isNotEmpty()) << windowNames (*screen);
        juce::Thread::sleep (400); // the menu takes keys once it is up
        juce::StringArray keys{"xdotool", "key"};
        keys.addArray (moves);
        screen->x (keys);
        const auto menuGone = [&] { return screen->mainWindow ("^menu$").isEmpty(); };

        for (int attempt = 0; attempt < 10 && !menuGone(); ++attempt)
        {
            screen->x ({"xdotool", "key", "Return"});
            waitFor (menuGone, 1000);
        }

        EXPECT_TRUE (menuGone()) << windowNames (*screen);
    }

    ::testing::AssertionResult answer (const juce::String& title, const juce::String& key)
    {
        return answerBox (*screen, title, key, program->logText());
    }

    int quit() { return quitAnsweringNo (*screen, *program); }

    /** Leaves the project the way given while the take is being recorded. */
    void leave (Way way)
    {
        switch (way)
        {
        case Way::quitSignal:
            ::kill (program->pid, SIGTERM);
            break;
        case Way::fileExit:
            chooseFromFileMenu ({"Up"});
            break;
        case Way::closeButton:
            // Through the window manager's own key, which asks the window to close as its close button does.
            screen->x ({"xdotool", "windowactivate", "--sync", window});
            screen->x ({"xdotool", "key", "alt+F4"});
            break;
        case Way::fileNew:
            chooseFromFileMenu ({"Down"});
            break;
        case Way::fileOpen:
            chooseFromFileMenu ({"Down", "Down"});
            break;
        }
    }

    juce::File recoveryFileIn (const Song& song) const
    {
        return song.home.getChildFile (".config/Zellbox/recovery.zellbox");
    }

    std::unique_ptr<juce::ChildProcess> feeder;
    juce::File feedStop = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("stop-the-tone");
    juce::String window;
    juce::File take;
};

/** The take's clip in the project must play its whole WAV, closed and of at least 2.5 s. */
void expectTakeSaved (const Song& song, const juce::File& take)
{
    const auto clip = clipOf (song.project, song.recordings, take.getFileName());
    ASSERT_TRUE (clip.has_value()) << song.project.loadFileAsString();
    EXPECT_FALSE (clip->inProgress);
    EXPECT_GE (clip->wavSeconds, 2.5) << take.getFullPathName();
    EXPECT_NEAR (clip->length, clip->wavSeconds, 0.02) << song.project.loadFileAsString();
}
} // namespace

// Quitting while recording ends the recording, asks about the unsaved take, and Yes saves it into the song; the
// quit is then clean. A quit signal also writes the take to the recovery file before it asks.
TEST_F (KeptTakesProgram, QuittingWhileRecordingAsksAndYesSavesTheTake)
{
    const struct
    {
        const char* name;
        Way way;
    } cases[] = {{"quit-signal", Way::quitSignal}, {"file-exit", Way::fileExit}, {"close-button", Way::closeButton}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto song = copySong (c.name);
        startRecording (song);

        if (HasFatalFailure())
            return;

        leave (c.way);
        ASSERT_TRUE (waitForWindow (*screen, "^Unsaved changes$", 30000).isNotEmpty())
            << program->logText() << windowNames (*screen);

        if (c.way == Way::quitSignal)
        {
            // Written before the question, so a program ended before it is answered still has the take.
            const auto recovered = clipOf (recoveryFileIn (song), song.recordings, take.getFileName());
            ASSERT_TRUE (recovered.has_value()) << recoveryFileIn (song).loadFileAsString();
            EXPECT_FALSE (recovered->inProgress);
            EXPECT_GT (recovered->length, 3.0);
        }

        EXPECT_TRUE (answer ("Unsaved changes", "y"));
        EXPECT_EQ (program->waitForExit (30000), 0) << program->logText();
        stopFeeding();
        EXPECT_TRUE (engine::test::waitForJackClientToGo ("Zellbox")) << engine::test::runTool ({"jack_lsp"});

        expectTakeSaved (song, take);
        EXPECT_FALSE (recoveryFileIn (song).exists()) << "a saved and clean end leaves nothing to recover";
    }
}

// New and Open... while recording ask about the take first; Yes saves it into the song before the next project.
TEST_F (KeptTakesProgram, ReplacingTheProjectWhileRecordingAsksAndYesSavesTheTake)
{
    const struct
    {
        const char* name;
        Way way;
    } cases[] = {{"file-new", Way::fileNew}, {"file-open", Way::fileOpen}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto song = copySong (c.name);
        startRecording (song);

        if (HasFatalFailure())
            return;

        leave (c.way);
        EXPECT_TRUE (answer ("Unsaved changes", "y"));

        if (c.way == Way::fileNew)
        {
            EXPECT_TRUE (waitForWindow (*screen, "^Untitled  -  Zellbox [0-9.]+$", 20000).isNotEmpty())
                << program->logText() << windowNames (*screen);
        }
        else
        {
            EXPECT_TRUE (answer ("Open Zellbox Project", "Escape"));
            EXPECT_TRUE (waitForWindow (*screen, "^Night Drive  -  Zellbox [0-9.]+$", 20000).isNotEmpty())
                << "the song, saved, stays open; " << windowNames (*screen);
        }

        expectTakeSaved (song, take);
        EXPECT_EQ (quit(), 0) << program->logText();
        stopFeeding();
        EXPECT_TRUE (engine::test::waitForJackClientToGo ("Zellbox")) << engine::test::runTool ({"jack_lsp"});
    }
}

// Closing while recording and answering No leaves the song as it was, keeps the take's file on disk and says where.
TEST_F (KeptTakesProgram, ClosingWhileRecordingAndAnsweringNoKeepsTheTakeOnDiskAndSaysWhere)
{
    const auto song = copySong ("close-no");
    const auto before = song.project.loadFileAsString();
    startRecording (song);
    ASSERT_FALSE (HasFatalFailure());

    leave (Way::closeButton);
    const auto question = waitForWindow (*screen, "^Unsaved changes$", 30000);
    ASSERT_TRUE (question.isNotEmpty()) << program->logText() << windowNames (*screen);
    EXPECT_TRUE (shootsText (*screen, question, "kept-take-unsaved-question"));
    EXPECT_TRUE (answer ("Unsaved changes", "n"));
    EXPECT_EQ (program->waitForExit (30000), 0) << program->logText();

    EXPECT_EQ (song.project.loadFileAsString(), before);
    EXPECT_TRUE (program->logText().contains ("Not saved. Your recording stays on disk, outside any project: \"" +
                                              take.getFileName() + "\" in " + song.recordings.getFullPathName() + "."))
        << program->logText();

    juce::String seconds;
    ASSERT_EQ (engine::test::runPython ("import sys, wave\nw = wave.open(sys.argv[1], 'rb')\n"
                                        "print(w.getnframes() / w.getframerate())",
                                        {take.getFullPathName()}, seconds),
               0)
        << seconds;
    EXPECT_GE (seconds.getDoubleValue(), 2.5);
    EXPECT_FALSE (recoveryFileIn (song).exists());
}

// Killed while recording after an autosave: the next start offers the work back, and the recovered project plays the
// take as far as its file reaches, at the level it was recorded.
TEST_F (KeptTakesProgram, ATakeRecordingWhenTheProgramIsKilledIsRecoveredAndPlays)
{
    const auto song = copySong ("killed");
    const auto recovery = recoveryFileIn (song);
    startRecording (song);
    ASSERT_FALSE (HasFatalFailure());

    // The autosave writes the take in progress as a clip; every write is a new file renamed into place.
    std::optional<Clip> autosaved;
    juce::Time seen;
    ASSERT_TRUE (waitFor (
        [&]
        {
            if (recovery.getLastModificationTime() == seen)
                return false;

            seen = recovery.getLastModificationTime();
            autosaved = clipOf (recovery, song.recordings, take.getFileName());
            return autosaved.has_value();
        },
        40000))
        << recovery.loadFileAsString();
    EXPECT_TRUE (autosaved->inProgress);
    EXPECT_GT (autosaved->length, 2.0);

    // The take goes on past what the autosave knew of it, as far as its header says (which is what a reader after
    // the kill finds).
    ASSERT_TRUE (waitFor ([&] { return secondsWritten (take, true) > autosaved->length + 1.5; }, 20000));
    ::kill (program->pid, SIGKILL);
    program->waitForExit (10000);
    stopFeeding();
    ASSERT_TRUE (engine::test::waitForJackClientToGo ("Zellbox")) << engine::test::runTool ({"jack_lsp"});
    const auto crashed = recovery.getLastModificationTime();

    program = std::make_unique<ProgramStart> (*screen, song.home, "next.log", juce::File(), juce::String());
    const auto question = waitForWindow (*screen, "^Recover unsaved work$", 30000);
    ASSERT_TRUE (question.isNotEmpty()) << program->logText() << windowNames (*screen);

    EXPECT_TRUE (shootsText (*screen, question, "kept-take-recover-question"));

    ASSERT_TRUE (answer ("Recover unsaved work", "Return"));
    ASSERT_TRUE (waitForWindow (*screen, "^\\*Untitled  -  Zellbox [0-9.]+$", 20000).isNotEmpty())
        << program->logText() << windowNames (*screen);

    // The recovered project is what the next autosave writes: the take as long as its file, no longer in progress.
    ASSERT_TRUE (
        waitFor ([&] { return recovery.getLastModificationTime() != crashed && recovery.existsAsFile(); }, 30000));
    const auto recovered = clipOf (recovery, song.recordings, take.getFileName());
    ASSERT_TRUE (recovered.has_value()) << recovery.loadFileAsString();
    EXPECT_FALSE (recovered->inProgress);
    EXPECT_NEAR (recovered->length, recovered->wavSeconds, 0.02);
    EXPECT_GT (recovered->length, autosaved->length + 1.0);

#ifdef ZELLBOX_RENDER_EDIT_PATH
    const auto project = screen->home.getChildFile ("recovered.zellbox");
    const auto mix = screen->home.getChildFile ("recovered.wav");
    ASSERT_TRUE (recovery.copyFileTo (project));
    const auto rendered =
        engine::test::runTool ({ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(), mix.getFullPathName()});
    ASSERT_TRUE (mix.existsAsFile()) << rendered;

    juce::String output;
    ASSERT_EQ (engine::test::runPython (compareTone,
                                        {take.getFullPathName(), mix.getFullPathName(), juce::String (recovered->start),
                                         juce::String (toneHz), juce::String (toneLevel)},
                                        output),
               0)
        << output;
    const auto counts = juce::StringArray::fromTokens (output.trim(), " ", {});
    ASSERT_EQ (counts.size(), 3) << output;
    const auto windows = counts[0].getIntValue();
    EXPECT_GE (windows, (int)(2 * recovered->length) - 1);
    EXPECT_GE (counts[1].getIntValue(), windows * 9 / 10) << "windows of the take that hold the tone: " << output;
    EXPECT_GE (counts[2].getIntValue(), windows * 9 / 10) << "windows of the mix that play the take: " << output;
#endif

    EXPECT_EQ (quit(), 0) << program->logText();
}

// A file that can no longer grow (the program's file size limit, as a full disk) stops the recording at once, says
// so, and keeps what was written: a save then holds the take as long as its file.
TEST_F (KeptTakesProgram, AFullDiskStopsTheRecordingAndKeepsTheTake)
{
    if (!juce::File ("/usr/bin/prlimit").existsAsFile())
        GTEST_SKIP() << "needs prlimit";

    // About five and a half seconds of the take fit; the project, settings and logs stay far below.
    constexpr juce::int64 limit = 800000;
    const auto song = copySong ("full-disk");
    startRecording (song, limit);
    ASSERT_FALSE (HasFatalFailure());

    const auto alert = waitForWindow (*screen, "^Recording$", 30000);
    ASSERT_TRUE (alert.isNotEmpty()) << program->logText() << windowNames (*screen);
    EXPECT_TRUE (shootsText (*screen, alert, "kept-take-full-disk-alert"));
    const auto log = program->logText();
    EXPECT_TRUE (log.contains ("Recording stopped: a recording file could no longer be written")) << log;
    EXPECT_TRUE (log.contains ("Zellbox could not write to \"" + take.getFullPathName() +
                               "\"; the disk may be full. The take keeps what was recorded up to then."))
        << log;

    // Stopped without a word from the user: the take is a clip of the song now, which makes the song unsaved.
    EXPECT_TRUE (waitForWindow (*screen, "^\\*Night Drive  -  Zellbox [0-9.]+$", 10000).isNotEmpty())
        << windowNames (*screen);
    EXPECT_TRUE (answer ("Recording", "Return"));

    const auto savedBefore = song.project.getLastModificationTime();
    screen->x ({"xdotool", "windowactivate", "--sync", window});
    screen->x ({"xdotool", "key", "--window", window, "ctrl+s"});
    ASSERT_TRUE (waitForWindow (*screen, "^Night Drive  -  Zellbox [0-9.]+$", 20000).isNotEmpty())
        << program->logText() << windowNames (*screen);
    ASSERT_GT (song.project.getLastModificationTime(), savedBefore);

    const auto clip = clipOf (song.project, song.recordings, take.getFileName());
    ASSERT_TRUE (clip.has_value()) << song.project.loadFileAsString();
    EXPECT_FALSE (clip->inProgress);
    EXPECT_GT (clip->wavSeconds, 0.0) << take.getFullPathName();
    EXPECT_NEAR (clip->length, clip->wavSeconds, 512.0 / 48000.0);

    // The take is all that fitted under the limit, not what its header said at some earlier point.
    EXPECT_GT (take.getSize(), limit - 8192);
    EXPECT_NEAR (clip->wavSeconds, secondsWritten (take), 512.0 / 48000.0);
    EXPECT_EQ (quit(), 0) << program->logText();
}
