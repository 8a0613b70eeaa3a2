#pragma once

#include "MenuPictures.h"
#include "ProgramOnDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A program's menu bar worked as a user works it, for program tests: its words found in a picture of the window,
// a menu opened by a click on one, and a row found in the menu's own picture clicked.
namespace programtest
{
/** Clicks a menu's row at a place on the screen: a menu takes a click only once it has seen the pointer come over the
    row, so the pointer rests there first (a row with a submenu opens it then). */
inline void restAndClick (const DisplayWithWindowManager& screen, juce::Point<int> at)
{
    screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y)});
    juce::Thread::sleep (250);
    screen.x ({"xdotool", "mousemove", juce::String (at.x + 4), juce::String (at.y)});
    juce::Thread::sleep (250);
    screen.x ({"xdotool", "click", "1"});
}

class MenuBarOnScreen
{
public:
    /** Takes a picture of a window (an X id, or "root") under a name and returns it. */
    using Shoot = std::function<juce::Image (const juce::String& window, const juce::String& name)>;

    MenuBarOnScreen (const DisplayWithWindowManager& display, const juce::String& windowId, Shoot shootWindow)
        : screen (display)
        , window (windowId)
        , shoot (std::move (shootWindow))
        , pid (screen.x ({"xdotool", "getwindowpid", window}).trim())
    {
    }

    /** Waits for at least that many words on the menu bar; false when they never showed. */
    bool findWords (size_t atLeast, int timeoutMs = 20000)
    {
        return waitFor (
            [&]
            {
                const auto shot = shoot (window, "menu-bar");
                words = shot.isValid() ? menuBarWordsIn (shot) : std::vector<int>{};
                return words.size() >= atLeast;
            },
            timeoutMs);
    }

    /** The program's visible windows. */
    juce::StringArray programWindows() const
    {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--pid", pid, "."}).trim());
    }

    /** Clicks until the program shows a new window taller than a tooltip (a menu or a box's list): its id, or empty
        when none came. A click that came while the window manager still handed the focus over may be lost: it is
        made again. */
    juce::String openBy (const std::function<void()>& click)
    {
        const auto before = programWindows();
        juce::String menu;

        for (int attempt = 0; attempt < 3 && menu.isEmpty(); ++attempt)
        {
            click();
            waitFor (
                [&]
                {
                    for (const auto& id : programWindows())
                        if (!before.contains (id) && windowInfo (screen, id).height > 30)
                            menu = id;

                    return menu.isNotEmpty();
                },
                8000);
        }

        return menu;
    }

    /** Opens the menu of the word at that index (openBy); empty when none came. */
    juce::String open (size_t word)
    {
        if (word >= words.size())
            return {};

        return openBy (
            [&]
            {
                screen.x ({"xdotool", "mousemove", "--window", window, juce::String (words[word]), juce::String (wordY),
                           "click", "1"});
            });
    }

    /** The centres of the rows of an open menu, once it shows at least that many (fewer after the wait). */
    std::vector<int> rowsOf (const juce::String& menu, size_t atLeast, const juce::String& shotName)
    {
        std::vector<int> rows;
        waitFor (
            [&]
            {
                rows = menuRowsIn (shoot (menu, shotName));
                return rows.size() >= atLeast;
            },
            10000);
        return rows;
    }

    /** Clicks the row of an open menu at that height in it (restAndClick). True once the menu closed. */
    bool clickRow (const juce::String& menu, int rowY)
    {
        const auto box = windowInfo (screen, menu);

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            restAndClick (screen, {box.x + 40, box.y + rowY});

            if (waitFor ([&] { return !programWindows().contains (menu); }, 3000))
                return true;
        }

        return false;
    }

    /** A menu window of the program's ("menu") that was not among before, once it shows; empty after the wait. */
    juce::String newMenu (const juce::StringArray& before, int timeoutMs = 10000) const
    {
        juce::String menu;
        waitFor (
            [&]
            {
                for (const auto& id : programWindows())
                    if (!before.contains (id) && screen.x ({"xdotool", "getwindowname", id}).trim() == "menu")
                        menu = id;

                return menu.isNotEmpty();
            },
            timeoutMs);
        return menu;
    }

    /** Rests the pointer on the row'th row of an open menu, a row with a submenu; the submenu that opens, or empty.
     */
    juce::String openSubmenu (const juce::String& menu, size_t row, const juce::String& shotName)
    {
        const auto rows = rowsOf (menu, row + 1, shotName);

        if (rows.size() <= row)
            return {};

        const auto before = programWindows();
        const auto box = windowInfo (screen, menu);
        screen.x ({"xdotool", "mousemove", juce::String (box.x + 40), juce::String (box.y + rows[row])});
        juce::Thread::sleep (250);
        screen.x ({"xdotool", "mousemove", juce::String (box.x + 44), juce::String (box.y + rows[row])});
        return newMenu (before);
    }

    /** Opens the menu of a word and clicks its row'th row of text (counted from 0, separators left out). */
    ::testing::AssertionResult choose (size_t word, size_t row, const juce::String& shotName)
    {
        return chooseIn (open (word), row, shotName);
    }

    /** Clicks the row'th row of text of a menu that was just opened (an empty id: none opened). */
    ::testing::AssertionResult chooseIn (const juce::String& menu, size_t row, const juce::String& shotName)
    {
        if (menu.isEmpty())
            return ::testing::AssertionFailure() << "no menu opened";

        const auto rows = rowsOf (menu, row + 1, shotName);

        if (rows.size() <= row)
        {
            screen.x ({"xdotool", "key", "Escape"});
            return ::testing::AssertionFailure() << rows.size() << " rows in the menu";
        }

        if (!clickRow (menu, rows[row]))
            return ::testing::AssertionFailure() << "the menu stays open";

        return ::testing::AssertionSuccess();
    }

    std::vector<int> words;

private:
    static constexpr int wordY = 12;

    const DisplayWithWindowManager& screen;
    juce::String window;
    Shoot shoot;
    juce::String pid;
};
} // namespace programtest
