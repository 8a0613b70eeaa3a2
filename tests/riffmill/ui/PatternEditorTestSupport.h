#pragma once

#include "../band/RiffmillOnJack.h"

#include "app/ChildProcessSupport.h"
#include "riffmill/model/Song.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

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
