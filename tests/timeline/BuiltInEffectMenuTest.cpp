/*
 * Pins the built-in effect menu from both ends: the list that defines it, and what callers get out
 * of it. The list is compared row by row with a literal table, then a popup menu is filled from it
 * and read back item by item. Lookups from a menu id or a row position to a plugin type are
 * checked last, with an empty type as the answer for anything outside the list.
 */
#include "timeline/BuiltInEffectMenu.h"

#include <gtest/gtest.h>

#include <future>

// The twelve rows as data, in menu order.
TEST (BuiltInEffectMenu, RowsInMenuOrder)
{
    struct Row
    {
        int id;
        const char *name, *type;
        bool separator;
    };

    // The ids do not follow the row order: 1014 stands third, and 1011 and 1013 are not used. A
    // row's id therefore cannot be worked out from its position.
    const Row expected[] = {{1001, "Equaliser", "4bandEq", false},
                            {1002, "Compressor", "compressor", false},
                            {1014, "Limiter", "zellLimiter", false},
                            {1003, "Reverb", "reverb", false},
                            {1004, "Delay", "delay", false},
                            {1005, "Chorus", "chorus", false},
                            {1006, "Phaser", "phaser", false},
                            {1007, "High/Low-pass filter", "lowpass", false},
                            {1008, "Distortion (drive)", "airwindows_drive", true},
                            {1009, "Tape (warmth)", "airwindows_totape5", false},
                            {1010, "De-esser (vocals)", "airwindows_deess", false},
                            {1012, "Noise gate", "zellGate", false}};

    const auto& rows = zell::builtInEffectMenu();
    // Stops the test on a different size, because the loop runs to rows.size() and would read past
    // the end of expected if the list were longer.
    ASSERT_EQ (rows.size(), std::size (expected));

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (rows[i].menuId, expected[i].id);
        EXPECT_STREQ (rows[i].name, expected[i].name);
        EXPECT_EQ (rows[i].pluginType, expected[i].type);
        EXPECT_EQ (rows[i].separatorBefore, expected[i].separator);
    }
}

// A built menu has its one separator between the filter and the drive, with the rows' ids or an offset base.
TEST (BuiltInEffectMenu, MenusAndResolveRules)
{
    // Base 0 keeps each row's own id, while any other base tried here numbers the rows by
    // position: 5600 + 2 = 5602 for the limiter.
    for (const auto firstId : {0, 5600})
    {
        SCOPED_TRACE (firstId);
        juce::PopupMenu menu;
        zell::addBuiltInEffectItems (menu, firstId);
        juce::StringArray shown;
        juce::Array<int> ids;

        // next() both tests for and steps to an item, so it has to run before the first getItem()
        // and the loop needs no increment.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            shown.add (item.isSeparator ? "-" : item.text);

            // The separator uses up no id: thirteen items are shown, yet the twelfth effect gets
            // 5600 + 11 = 5611.
            if (!item.isSeparator)
            {
                ids.add (item.itemID);
                EXPECT_TRUE (item.isEnabled);
                EXPECT_FALSE (item.isTicked);
            }
        }

        EXPECT_EQ (shown.joinIntoString ("|"), "Equaliser|Compressor|Limiter|Reverb|Delay|Chorus|Phaser|"
                                               "High/Low-pass filter|-|Distortion (drive)|Tape (warmth)|"
                                               "De-esser (vocals)|Noise gate");
        EXPECT_EQ (ids[2], firstId == 0 ? 1014 : 5602);
        EXPECT_EQ (ids.getLast(), firstId == 0 ? 1012 : 5611);
    }

    struct Case
    {
        int id;
        const char* type;
    };

    // After three real ids come the two gaps inside the range, the neighbours just outside it, and
    // 0, which JUCE returns when a menu is dismissed without a choice.
    for (const auto& c : {Case{1014, "zellLimiter"}, Case{1001, "4bandEq"}, Case{1012, "zellGate"}, Case{1011, ""},
                          Case{1013, ""}, Case{1000, ""}, Case{1015, ""}, Case{0, ""}, Case{-1, ""}})
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (zell::builtInEffectTypeForId (c.id), c.type);
    }

    // Positions count from zero and leave out the separator, so 11 is the last row and 12 is
    // already outside.
    EXPECT_EQ (zell::builtInEffectTypeAt (2), "zellLimiter");
    EXPECT_EQ (zell::builtInEffectTypeAt (11), "zellGate");
    EXPECT_EQ (zell::builtInEffectTypeAt (12), "");
    EXPECT_EQ (zell::builtInEffectTypeAt (-1), "");
}

// The list is built once, even when first asked for from two threads at once.
TEST (BuiltInEffectMenu, OneListForEveryCaller)
{
    // The async policy forces a second thread; the default one may put the call off until get()
    // and run it on this thread. Comparing addresses shows one shared object, where comparing
    // contents would also accept two equal copies.
    auto other = std::async (std::launch::async, [] { return &zell::builtInEffectMenu(); });
    const auto* here = &zell::builtInEffectMenu();
    EXPECT_EQ (other.get(), here);
}
