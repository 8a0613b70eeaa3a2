#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class MainWindow;

namespace zell
{
/** A hook for tests that drive the real program: when ZELLBOX_TEST_STEPS is set at start, its lines are steps run
    one after another on the message thread once the main window exists, each reported on the log as
    "Test step done: <line>" or "Test step failed: <line>: <why>" (a failed step ends the run). Steps:
      open <path>                  opens a project file
      rename-track <number> <name> renames the audio track with that number, counted from 1
      move-clip <track> <clip> <s> moves that clip (both counted from 1) of the audio track to start at s seconds,
                                   keeping its length
      slot onExportMix             calls the transport bar's slot, as its menu item does
      menu <Menu>|<item text>      chooses the enabled item of the menu bar's menu whose text starts so, as a
                                   click on it does (the menu bar's own answer); fails for one missing or disabled
      midi <path>                  plays the MIDI file's messages in real time, from a thread of its own, into
                                   the main window's MIDI input listener as a port would; done once all are sent
      wait <milliseconds>          waits before the next step
      wait-for <path>              waits (up to a minute) until the file exists
      watch-toasts                 from then on logs the text of each toast as it shows ("Toast: <text>")
      riffmill                     runs the transport bar's Riffmill command and logs the panel's title line as
                                   "Riffmill title line: <text>", its instrument buttons as "Riffmill instrument
                                   buttons: <a> | <b> ...", its genres as "Riffmill genres: <a>, <b> ...", the
                                   song's variations as "Riffmill variations: <a>, <b> ...", the feature and block
                                   strip's buttons as "Riffmill strip: <F1> | ... | <B4>", the section rows'
                                   names as "Riffmill rows: <a> | <b> ..." and where the Genre and
                                   Variation boxes are in the window as "Riffmill genre box: <x> <y> <w> <h>" and
                                   "Riffmill variation box: <x> <y> <w> <h>"
      save                         saves the project as Save does
      transport                    logs the transport as "Transport: playing <seconds>" or "Transport: stopped
                                   <seconds>", its position with three decimals
      timeline                     logs the timeline's bounds in the window ("Timeline bounds: x y w h"), its
                                   view ("Timeline view: <zoom> <scroll x> <scroll y> <row height>"), its headers
                                   ("Timeline rows: <name> x y w h | ...") and clips ("Timeline clips: ...")
      proxy-badge shown|hidden     waits until the timeline's proxy badge shows (or hides), then logs "Proxy
                                   badge: <its text> @ x y w h" (in the window), or "Proxy badge: hidden"
      master                       logs where the master panel's "+ Add effect" button is in the window as
                                   "Master add button: x y w h"; fails while the panel is not showing
      no-sound                     waits (up to a minute) until the "Why is there no sound?" window shows, then
                                   logs its title line ("No-sound title line: <text>"), its rows ("No-sound rows:
                                   <severity> <title> @ x y w h | ...") and their fix buttons ("No-sound buttons:
                                   <label> @ x y w h | ..."), placed in that window
      about                        waits (up to a minute) until the About box shows, then logs its text as
                                   "About text: <text>" (each line break as "\n") and its buttons as "About
                                   buttons: <label> @ x y w h | ...", placed in the box
      toasts                       waits (up to a minute) until a toast shows, then logs the texts on screen as
                                   "Toasts: <text> | ..."
      control <window>|<label>     waits (up to a minute) until a showing button with that text is in the
                                   program's showing window of that title, then logs where it is in that window:
                                   "Control <window>|<label>: x y w h"
      places                       logs on screen the Metronome button ("Places metronome: x y w h"), each
                                   clip ("Places clips: <name> x y w h | ...") and each floating piano roll
                                   ("Places piano rolls: <title> | scroll <beats> | visible <beats> | chord lane
                                   x y w h || ...")
      panels                       logs the docked piano roll's bounds in the window ("Docked piano roll: x y w
                                   h", or "none"), the number of floating rolls ("Piano roll windows: <n>") and
                                   where the docked keyboard's middle C is ("Keyboard middle C: x y w h", or "none")
      chooser                      logs the showing file chooser, on screen: "Chooser: <window> | path x y w h |
                                   folder <path> | files <name> x y w h, ..." (its path box, the folder it shows
                                   and each file's row), or "Chooser: none"
      focus                        logs where typed keys would go: "Keyboard focus: <window> | <component> |
                                   <its text, for a text field> | active", with "inactive" when that window does
                                   not have the system's keyboard focus; without a focused component the window
                                   is "none" and "active" says that one of the program's windows has it
      browser                      logs the browser's showing buttons ("Browser buttons: <text> @ x y w h | ...")
                                   and the rows of its shown list ("Browser rows: <text> @ x y w h | ..."), placed
                                   in the window; either may be empty
    Never set in normal use. Message thread. */
struct TestSteps
{
    static constexpr const char* environmentVariable = "ZELLBOX_TEST_STEPS";

    struct Step
    {
        juce::String verb, argument, line;
    };

    /** The steps of the variable's text: one a line, blank lines skipped, the verb before the first space. */
    static std::vector<Step> parse (const juce::String& text);

    /** Starts running the steps against the window's project; they stop when the window goes. */
    static void start (MainWindow&, const juce::String& text);
};
} // namespace zell
