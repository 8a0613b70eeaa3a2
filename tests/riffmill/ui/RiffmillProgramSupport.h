#pragma once

#include "../../app/MenuClicks.h"
#include "../../app/ProgramOnDisplay.h"

#include "engine/EngineTestSupport.h"
#include "riffmill/model/SketchFiles.h"

#include "../model/ModelTestHost.h"

#include "app/NotAvailable.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/RiffmillPanelLayout.h"
#include "riffmill/ui/RiffmillWindow.h"

namespace programtest
{
/** A section of two one-bar chords. */
inline riffmill::Section twoBars (const juce::String& name, const char* first, const char* second)
{
    riffmill::Section section;
    section.id = name;

    for (const auto* root : {first, second})
    {
        riffmill::Chord chord;
        chord.note = root;
        section.chords.add (chord);
    }

    return section;
}

/** Writes the song as the scratch sketch the program's first Riffmill window shows, in the display's home; the
    file, or none when it could not be written. */
inline juce::File writeScratchSketch (const juce::File& home, const riffmill::Song& song)
{
    const auto data = home.getChildFile (".config").getChildFile ("Zellbox");
    const auto scratch = data.getChildFile ("scratch_sketch.json");

    if (!data.createDirectory() || !riffmill::writeSketchFile (scratch, riffmill::sketchJsonText (song, {}, {}, {})))
        return {};

    return scratch;
}

/** The row (counted from 0, separators left out) of an item or submenu of a menu as the menu bar builds it; with
    parent given, of an item of that submenu instead. The item is found by its text with or without the mark of a
    command not available yet. */
inline size_t menuRowOf (RiffmillMenuBarModel& model, int menu, const juce::String& text,
                         const juce::String& parent = {})
{
    const auto built = model.getMenuForIndex (menu, {});

    for (juce::PopupMenu::MenuItemIterator items (built, true); items.next();)
    {
        const auto& item = items.getItem();

        if (parent.isNotEmpty() && (item.text != parent || item.subMenu == nullptr))
            continue;

        const auto& within = parent.isNotEmpty() ? *item.subMenu : built;
        size_t row = 0;

        for (juce::PopupMenu::MenuItemIterator rows (within); rows.next();)
        {
            if (rows.getItem().isSeparator)
                continue;

            // An item whose command the bare panel lacks carries the "not available" mark the program's won't.
            if (rows.getItem().text == text || rows.getItem().text == zell::offeredItemText (text, false))
                return row;

            ++row;
        }

        break;
    }

    ADD_FAILURE() << "no " << text;
    return 0;
}

/** menuRowOf on the menu bar of a panel over a fresh data folder, showing the default song. */
inline size_t riffmillMenuRow (int menu, const juce::String& text, const juce::String& parent = {})
{
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    RiffmillNativePanel panel;
    RiffmillMenuBarModel model (panel);
    return menuRowOf (model, menu, text, parent);
}

/** Clicks a screen point that opens a popup menu (up to three times, as a click can come before the window takes
    it) and returns the new menu window once it shows, or an empty id. */
inline juce::String openPopupMenuAt (const DisplayWithWindowManager& screen, MenuBarOnScreen& menus,
                                     juce::Point<int> button)
{
    const auto before = menus.programWindows();
    juce::String menu;

    for (int attempt = 0; attempt < 3 && menu.isEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "mousemove", juce::String (button.x), juce::String (button.y), "click", "1"});
        waitFor (
            [&]
            {
                for (const auto& id : menus.programWindows())
                    if (!before.contains (id) && windowInfo (screen, id).height > 30)
                        menu = id;

                return menu.isNotEmpty();
            },
            5000);
    }

    return menu;
}

/** The plugins zellbox-scan-plugins finds among the test plugins (3 s each), as it writes them into the known-plugin
    file and they read back from it; what the scanner said goes into output. */
inline juce::Array<juce::PluginDescription> scanTestPlugins (const juce::File& known, juce::String& output)
{
    juce::ChildProcess scan;

    if (!scan.start (juce::StringArray{ZELLBOX_SCAN_PLUGINS_PATH, ZELLBOX_TEST_VST3_FOLDER, known.getFullPathName(),
                                       "--limit-ms", "3000"}))
    {
        output = "zellbox-scan-plugins did not start";
        return {};
    }

    output = scan.readAllProcessOutput();

    if (!scan.waitForProcessToFinish (60000))
        output << "\n(still scanning after 60 s)";

    juce::KnownPluginList list;

    if (const auto xml = juce::parseXML (known))
        list.recreateFromXml (*xml);

    return list.getTypes();
}

/** A screenshot of the whole display, written to the temporary folder under name and read back. */
inline juce::Image screenshot (const DisplayWithWindowManager& screen, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    screen.x ({"import", "-window", "root", file.getFullPathName()});
    return juce::ImageFileFormat::loadFrom (file);
}

/** The first value python3's XML reader finds for a settings key, or "<none>". */
inline juce::String settingWithPython (const juce::File& settings, const juce::String& key)
{
    const auto script = "import sys, xml.etree.ElementTree as t\n"
                        "v = [e.get('val') for e in t.parse(sys.argv[1]).getroot() if e.get('name') == sys.argv[2]]\n"
                        "print(v[0] if v else '<none>', end='')";
    return run ({"/usr/bin/python3", "-c", script, settings.getFullPathName(), key});
}

/** Closes the main window as the user does, which quits the program. A window still being mapped can take the key
    (under load the Riffmill window may appear just then), so the close is asked once more when the program stays. */
inline bool quitByClosingTheMainWindow (const DisplayWithWindowManager& screen, Program& program)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (const auto mainId = screen.mainWindow(); mainId.isNotEmpty())
            screen.x ({"xdotool", "windowactivate", "--sync", mainId, "key", "alt+F4"});

        if (program.process.waitForProcessToFinish (15000))
            return true;
    }

    return false;
}

/** The Riffmill window of the running program, brought to the front: its X id, its place on the screen and where
    the panel puts its controls for the song shown. An empty id when no window showed. */
struct RiffmillOnScreen
{
    juce::String id;
    WindowInfo info;
    riffmill::PanelLayout layout;

    /** The panel's top left on the screen, below the window's menu bar. */
    juce::Point<int> origin() const { return {info.x, info.y + RiffmillWindow::menuBarHeight}; }
};

/** The Riffmill panel's layout in a window of this size showing the song. */
inline riffmill::PanelLayout riffmillPanelLayout (const WindowInfo& info, const riffmill::Song& song)
{
    riffmill::PanelLayoutInput input;
    input.width = info.width;
    input.height = info.height - RiffmillWindow::menuBarHeight;
    input.featureRowsWanted = riffmill::wantedFeatureRows (song);
    return riffmill::layoutPanel (input);
}

/** Clicks the middle of a rectangle of the Riffmill panel in the window at info. */
inline void clickOnRiffmillPanel (const DisplayWithWindowManager& screen, const WindowInfo& info,
                                  juce::Rectangle<int> area)
{
    const auto centre = (area + juce::Point<int> (info.x, info.y + RiffmillWindow::menuBarHeight)).getCentre();
    screen.x ({"xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1"});
}

/** Waits for the Riffmill window at its opening size and activates it; the log goes into any failure. */
inline RiffmillOnScreen waitForRiffmillWindow (const DisplayWithWindowManager& screen, const riffmill::Song& song,
                                               const juce::File& log)
{
    RiffmillOnScreen shown;
    const auto window = [&screen] { return screen.mainWindow ("^Riffmill$"); };
    EXPECT_TRUE (waitFor ([&] { return window().isNotEmpty(); }, 30000)) << log.loadFileAsString();
    const auto id = window();

    if (id.isEmpty() || !waitFor ([&] { return windowInfo (screen, id).width == 1120; }, 5000))
        return shown;

    screen.x ({"xdotool", "windowactivate", "--sync", id});
    juce::Thread::sleep (800);

    shown.id = id;
    shown.info = windowInfo (screen, id);
    shown.layout = riffmillPanelLayout (shown.info, song);
    return shown;
}
/** The real program on a display, its Riffmill window opened by the test steps once the test lets it go on (so a
    test can list what exists before the program's band player does). */
struct RiffmillProgram
{
    /** furtherSteps run after the Riffmill window opened; environment holds further KEY=value pairs; arguments go
        on the program's command line. */
    explicit RiffmillProgram (const DisplayWithWindowManager& display, const juce::StringArray& furtherSteps = {},
                              const juce::StringArray& environment = {}, const juce::StringArray& arguments = {})
        : screen (display)
        , program (screen, arguments, log,
                   withSteps (environment, "wait-for " + go.getFullPathName() + "\nriffmill\n" +
                                               furtherSteps.joinIntoString ("\n")))
    {
    }

    /** Lets the program open the Riffmill window and waits for it at its first size; false, with window empty, when
        it did not show. */
    bool openRiffmill()
    {
        if (!waitFor ([this] { return screen.mainWindow().isNotEmpty(); }, 30000) || !go.create())
            return false;

        if (!waitFor ([this] { return screen.mainWindow ("^Riffmill$").isNotEmpty(); }, 20000))
            return false;

        window = screen.mainWindow ("^Riffmill$");
        return waitFor ([this] { return windowInfo (screen, window).width == 1120; }, 5000);
    }

    const DisplayWithWindowManager& screen;
    juce::File go = screen.home.getChildFile ("go"), log = screen.home.getChildFile ("program.log");
    Program program;
    juce::String window;

private:
    static juce::StringArray withSteps (juce::StringArray environment, const juce::String& steps)
    {
        environment.add ("ZELLBOX_TEST_STEPS=" + steps);
        return environment;
    }
};

/** The Riffmill window's menu bar (Sketch, Edit, Song, Patterns, Perform, Help) of a running program, worked as MenuBarOnScreen works a menu
    bar, with its pictures in a folder of the temporary directory. */
struct RiffmillMenuBar
{
    RiffmillMenuBar (const DisplayWithWindowManager& display, const juce::String& windowId,
                     const juce::String& shotFolder)
        : screen (display)
        , window (windowId)
        , shots (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (shotFolder))
        , menuBar (screen, window, [this] (const juce::String& shown, const juce::String& name)
                   { return shoot (shown, name); })
    {
        shots.createDirectory();
        screen.x ({"xdotool", "windowactivate", "--sync", window});
    }

    /** A picture of a window (an X id, or "root") under a name in the folder. */
    juce::Image shoot (const juce::String& shown, const juce::String& name) const
    {
        return shootWindow (screen, shown, shots.getChildFile (name + ".png"));
    }

    /** Waits for the six words on the bar. */
    bool findWords() { return menuBar.findWords (6); }

    /** Activates the Riffmill window, then clicks the row'th row of text of a menu (MenuBarOnScreen::choose). */
    ::testing::AssertionResult choose (size_t menu, size_t row, const juce::String& shotName)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", window});
        return menuBar.choose (menu, row, shotName);
    }

    const DisplayWithWindowManager& screen;
    const juce::String window;
    const juce::File shots;
    MenuBarOnScreen menuBar;
};

/** Reads jack_rec's WAV in 10 ms windows. Arguments: the file, then the recording's seconds at which Play and Stop
    were clicked, then any number of spans "from:to" in seconds after the band's start (its first sound less the
    further argument lead, 0 by default) in which to look for quiet runs; none looks from the first sound to Stop.
    Prints when sound began, the longest quiet run (in windows) and the loudest window from 2 s after Stop on, in
    dBFS. */
inline const char* const analyseBandTake = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
channels, rate = w.getnchannels(), w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels) / 32768.0
size = rate // 100
n = len(a) // size
peak = np.abs(a[:n * size]).reshape(n, size * channels).max(axis=1)
play, stop = float(sys.argv[2]), float(sys.argv[3])
quiet = peak < 10 ** (-50 / 20)
start = int(np.argmax(~quiet))
lead = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
band = start / 100.0 - lead
spans = [tuple(float(t) for t in span.split(':')) for span in sys.argv[5:]] or [(lead, stop - band)]
longest = 0
for begin, end in spans:
    run = 0
    for q in quiet[int(round((band + begin) * 100)):int(round((band + end) * 100))]:
        run = run + 1 if q else 0
        longest = max(longest, run)
tail = peak[int((stop + 2) * 100):]
print('%.3f %d %.1f' % (start / 100.0, longest, 20 * np.log10(max(tail.max() if len(tail) else 0, 1e-9))))
)";

/** Reads jack_rec's WAV (argument 1) in 10 ms windows of its first channel: every run of sound above a level
    (argument 2, dBFS) that a quiet of 0.2 s ends, as "START LENGTH HZ PEAK" (seconds, its strongest frequency away
    from its edges, its peak), with " cut" when it still sounds at the end. */
inline const char* const soundRunsScript = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
rate = w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, w.getnchannels())[:, 0] / 32768.0
size = rate // 100
n = len(a) // size
loud = np.abs(a[:n * size]).reshape(n, size).max(axis=1) > 10 ** (float(sys.argv[2]) / 20)
i = 0
while i < n:
    if not loud[i]:
        i += 1
        continue
    end = i
    while end < n and loud[end:end + 20].any():
        end += 1
    edge = 5 if end - i > 20 else 0
    s = a[(i + edge) * size:(end - edge) * size]
    f = np.fft.rfftfreq(len(s), 1.0 / rate)[np.argmax(np.abs(np.fft.rfft(s * np.hanning(len(s)))))]
    print('%.2f %.2f %.1f %.4f%s' % (i / 100.0, (end - i) / 100.0, f, np.abs(s).max(), ' cut' if end >= n else ''))
    i = end
)";

/** jack_rec recording the program's two outputs for a number of seconds, with the clock a gesture is timed on:
    seconds since the recording began, near enough (jack_rec starts writing a little later). */
struct BandTake
{
    BandTake (const juce::File& wav, const juce::StringArray& outputs, int seconds)
        : file (wav)
        , started (recorder.start (juce::StringArray{"jack_rec", "-f", file.getFullPathName(), "-d",
                                                     juce::String (seconds), "-b", "16", outputs[0], outputs[1]},
                                   0))
    {
    }

    double since() const { return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0; }

    void until (double second) const
    {
        while (since() < second)
            juce::Thread::sleep (5);
    }

    /** Waits for the recording to end and reads it with analyseBandTake, given the Play and Stop times and any
        further arguments: its three figures, or none when it failed (output says why). */
    juce::StringArray analyse (double played, double stopped, const juce::StringArray& further, juce::String& output)
    {
        recorder.waitForProcessToFinish (40000);
        juce::StringArray arguments{file.getFullPathName(), juce::String (played, 3), juce::String (stopped, 3)};
        arguments.addArray (further);

        if (engine::test::runPython (analyseBandTake, arguments, output) != 0)
            return {};

        const auto fields = juce::StringArray::fromTokens (output.trim(), " ", {});
        return fields.size() == 3 ? fields : juce::StringArray();
    }

    const juce::File file;
    juce::ChildProcess recorder;
    const bool started;
    const double startMs = juce::Time::getMillisecondCounterHiRes();
};
} // namespace programtest
