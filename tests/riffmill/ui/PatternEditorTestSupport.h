#pragma once

#include "../band/RiffmillOnJack.h"

#include "app/ChildProcessSupport.h"
#include "riffmill/model/Song.h"
#include "riffmill/ui/PitchedPatternEditorPanel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// What the pattern editors' tests share: the save that cannot be written, the one-lane sketch, the lane box's edit
// item and the recorded Play/Stop run.

namespace patterneditortest
{
/** A save named "Locked out" run by save in a child that lost write access to the data folder: it must say
    "Couldn't save "Locked out" - ..." in the status and leave the library's bytes as they were. */
inline ::testing::AssertionResult lockedOutSaveIsTold (const juce::File& data, const juce::File& library,
                                                       const std::function<void()>& save,
                                                       const std::function<juce::String()>& status)
{
    juce::MemoryBlock before;

    if (!library.loadFileAsData (before))
        return ::testing::AssertionFailure() << "no library to keep";

    const auto child = childtest::forkChild (
        [&]
        {
            if (!childtest::loseWriteAccessTo (data))
                _exit (2);

            save();
            _exit (status().startsWith ("Couldn't save \"Locked out\" - ") ? 0 : 1);
        });
    const auto ending = childtest::waitForChild (child, 30000);
    ::chmod (data.getFullPathName().toRawUTF8(), 0755);

    if (!ending.ended || ending.bySignal)
        return ::testing::AssertionFailure() << "the child did not end by itself";

    if (ending.exitCode != 0)
        return ::testing::AssertionFailure() << "the failed write was not told (" << ending.exitCode << ")";

    juce::MemoryBlock after;

    if (!library.loadFileAsData (after) || after != before)
        return ::testing::AssertionFailure() << "the library changed";

    return ::testing::AssertionSuccess();
}

/** A sketch at 120 BPM, one section per id on these chord roots, whose band plays only the lane kept (one of
    pad, bass, piano, guitar, drums and melody); the others are "off". */
inline riffmill::Song sketchPlayingOnly (juce::String riffmill::LanePatterns::* kept, const juce::StringArray& sections,
                                         const juce::StringArray& roots)
{
    riffmill::Song song;
    song.bpm = 120;

    for (const auto& id : sections)
    {
        riffmill::Section section;
        section.id = id;

        for (const auto& root : roots)
        {
            riffmill::Chord chord;
            chord.note = root;
            section.chords.add (chord);
        }

        song.sections.add (section);
    }

    auto& lanes = song.songLanePatterns;

    for (auto lane : {&riffmill::LanePatterns::pad, &riffmill::LanePatterns::bass, &riffmill::LanePatterns::piano,
                      &riffmill::LanePatterns::guitar, &riffmill::LanePatterns::drums, &riffmill::LanePatterns::melody})
        if (lane != kept)
            lanes.*lane = "off";

    return song;
}

/** Opens an editor through the last row of a lane box's list ("+ New / edit ..."), which is longer than the screen
    and so wheeled to its end first; tries again while no window of the title shows. The editor's window, or empty. */
inline juce::String openFromLaneBox (programtest::DisplayWithWindowManager& screen, programtest::MenuBarOnScreen& menus,
                                     programtest::RiffmillOnJack& rig, int lane, const juce::String& title,
                                     const juce::String& shotName, int attempts = 5)
{
    using namespace programtest;
    const auto found = [&] { return screen.mainWindow (title); };
    const auto origin = juce::Point<int> (rig.window.x, rig.window.y + RiffmillWindow::menuBarHeight);

    for (int attempt = 0; attempt < attempts && found().isEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", rig.program->window});
        const auto list = openPopupMenuAt (screen, menus, origin + rig.layout.lanes[lane].pattern.getCentre());

        if (list.isEmpty())
            continue;

        const auto box = windowInfo (screen, list);
        screen.x ({"xdotool", "mousemove", juce::String (box.x + box.width / 2), juce::String (box.y + box.height / 2),
                   "click", "--repeat", "60", "--delay", "15", "5"});
        juce::Thread::sleep (400);
        const auto rows = menus.rowsOf (list, 10, shotName);

        if (!rows.empty())
            menus.clickRow (list, rows.back());

        waitFor ([&] { return found().isNotEmpty(); }, 10000);
    }

    return found();
}

/** The attacks in jack_rec's WAV (argument 1) between two times (arguments 2 and 3), one a line in seconds: where
    the peak of the first channel's sample-to-sample change over 64 samples jumps above one and a half times what
    it was just before, at least argument 4 seconds after the last attack. A note that starts while the one before
    still rings cannot be told by silence; its fresh attack is brighter than the ringing, which the change brings
    out. */
inline const char* const attacksScript = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
rate = w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, w.getnchannels())[:, 0] / 32768.0
a = np.abs(np.diff(a, prepend=0.0))
start, end = int(float(sys.argv[2]) * rate), int(float(sys.argv[3]) * rate)
x = a[start:end]
hop = 64
n = len(x) // hop
env = x[:n * hop].reshape(n, hop).max(axis=1)
peak = env.max() if n else 1
last = -10 ** 9
for i in range(8, n):
    if env[i] > peak / 8 and env[i] > 1.5 * env[i - 8:i - 1].max() and (i - last) * hop >= float(sys.argv[4]) * rate:
        print('%.5f' % ((start + i * hop) / rate))
        last = i
)";

/** The onsets of a take in jack_rec's WAV (argument 1) between two times (arguments 2 and 3), one a line in seconds:
    the spectral flux (the rise of each frequency's log level from 512 samples before) of 512-sample windows every
    64 samples, where it peaks above a quarter of its greatest, highest within argument 4 seconds either side. A
    strum that starts while the one before still rings adds fresh energy across the spectrum, which the flux sees
    though the level barely rises. */
inline const char* const spectralFluxScript = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
rate = w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, w.getnchannels())[:, 0] / 32768.0
start, end = int(float(sys.argv[2]) * rate), int(float(sys.argv[3]) * rate)
x = np.ascontiguousarray(a[start:end])
size, hop = 512, 64
lag = size // hop
n = (len(x) - size) // hop
if n <= lag:
    sys.exit(0)
frames = np.lib.stride_tricks.as_strided(x, shape=(n, size), strides=(x.strides[0] * hop, x.strides[0]))
mag = np.log1p(1000 * np.abs(np.fft.rfft(frames * np.hanning(size), axis=1)))
flux = np.maximum(mag[lag:] - mag[:-lag], 0).sum(axis=1)
peak = flux.max()
gap = max(1, int(float(sys.argv[4]) * rate / hop))
last = -10 ** 9
for i in range(len(flux)):
    if flux[i] > peak / 4 and flux[i] >= flux[max(0, i - gap):i + gap + 1].max() and i - last >= gap:
        print('%.5f' % ((start + (i + lag) * hop) / rate))
        last = i
)";

/** The attack times of a take between two times, at least minGap apart, by that script (attacksScript unless
    told); output keeps what the script printed. */
inline std::vector<double> attackTimes (const juce::File& wav, double from, double to, double minGap,
                                        juce::String& output, const char* script = attacksScript)
{
    std::vector<double> times;

    if (engine::test::runPython (script,
                                 {wav.getFullPathName(), juce::String (from), juce::String (to), juce::String (minGap)},
                                 output)
        != 0)
        return times;

    for (const auto& line : juce::StringArray::fromLines (output.trim()))
        if (line.isNotEmpty())
            times.push_back (line.getDoubleValue());

    return times;
}

/** How many attacks lie on one grid of this period (within the tolerance of anchor + k x period + one of the
    shifts), for the attack as anchor that puts the most on it; anchor is set to that attack. Attacks off the grid
    (a sound's later swell that reads as an attack) do not count. The shifts allow for notes that start a little
    apart on purpose (a rolled chord, whose attack may be read on any of its notes). */
inline int attacksOnGrid (const std::vector<double>& times, double period, double tolerance, double& anchor,
                          const std::vector<double>& shifts = {0.0})
{
    int best = 0;

    for (const auto candidate : times)
    {
        int on = 0;

        for (const auto t : times)
        {
            const auto near = [&] (double shift)
            {
                const auto since = t - candidate - shift;
                return std::abs (since - std::round (since / period) * period) <= tolerance;
            };
            on += std::any_of (shifts.begin(), shifts.end(), near) ? 1 : 0;
        }

        if (on > best)
        {
            best = on;
            anchor = candidate;
        }
    }

    return best;
}

/** A sketch file's lane choice by its key ("ovSongGuitar" ...), "<none>" without one, as python3's json reads it. */
inline juce::String sketchLaneChoice (const juce::File& sketch, const juce::String& key)
{
    return programtest::run ({"/usr/bin/python3", "-c",
                              "import sys, json\nprint(json.load(open(sys.argv[1])).get(sys.argv[2], '<none>'), "
                              "end='')\n",
                              sketch.getFullPathName(), key});
}

/** Closes an editor window as the user does (alt+F4), trying again while it stays; whether it went. */
inline bool closeEditorWindow (programtest::DisplayWithWindowManager& screen, const juce::String& title)
{
    using namespace programtest;

    for (int attempt = 0; attempt < 3 && screen.mainWindow (title).isNotEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", screen.mainWindow (title), "key", "alt+F4"});
        waitFor ([&] { return screen.mainWindow (title).isEmpty(); }, 5000);
    }

    return screen.mainWindow (title).isEmpty();
}

/** Chooses Patterns > the item of that text on the Riffmill window's menu bar and waits for the editor window
    already open to come to the front; false when it did not. */
inline bool raisedFromPatternsMenu (programtest::DisplayWithWindowManager& screen, programtest::MenuBarOnScreen& menus,
                                    const juce::String& riffmillId, const juce::String& item,
                                    const juce::String& editorId, const juce::String& shotName)
{
    using namespace programtest;
    screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});

    if (!menus.findWords (5) || !menus.choose (3, riffmillMenuRow (3, item), shotName))
        return false;

    return waitFor ([&] { return screen.x ({"xdotool", "getactivewindow"}).trim().getLargeIntValue()
                                 == editorId.getLargeIntValue(); },
                    10000);
}

/** Selects the Start from entry of that name (sending the change), or fails the test when there is none. */
inline void chooseStartFrom (PitchedPatternEditorPanel& editor, const juce::String& name)
{
    for (const auto& [id, entry] : editor.getStartFromNames())
        if (entry == name)
        {
            editor.getStartFrom().setSelectedId (id, juce::sendNotificationSync);
            return;
        }

    ADD_FAILURE() << "no " << name << " in Start from";
}

/** When a recorded run pressed Play and Stop, in seconds of the take. */
struct PlayedSpan
{
    double played = 0.0, stopped = 0.0;
};

/** A second into the take presses play, lets it run for the seconds given, presses stop and waits for jack_rec to
    finish the take. */
inline PlayedSpan playAndStop (programtest::BandTake& take, const std::function<void()>& play, double seconds,
                               const std::function<void()>& stop)
{
    PlayedSpan span;
    take.until (1.0);
    play();
    span.played = take.since();
    take.until (span.played + seconds);
    stop();
    span.stopped = take.since();
    take.recorder.waitForProcessToFinish (40000);
    return span;
}
} // namespace patterneditortest
