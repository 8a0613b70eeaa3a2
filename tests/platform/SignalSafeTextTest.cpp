/*
 * Checks the text that SignalSafeText builds in storage supplied by the caller: line ends,
 * numbers, dates and what happens when the storage is full. Calls append and can be chained, so
 * several results are compared as one string.
 */
#include "platform/SignalSafeText.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <ctime>
#include <string>

using zell::platform::SignalSafeText;

namespace
{
std::string textOf (const SignalSafeText& t)
{
    // The length comes from size(), so the comparison does not depend on a closing zero.
    return std::string (t.data(), t.size());
}
} // namespace

TEST (SignalSafeText, LineFeedsBecomeCrLfOnce)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };

    // A line feed gains a carriage return unless one stands before it: "\r\n\n" becomes two CR LF
    // pairs, not three carriage returns. A carriage return alone is kept.
    const Case cases[] = {
        {"a\nb", "a\r\nb"},       {"a\r\nb", "a\r\nb"},   {"\n\n", "\r\n\r\n"},
        {"lone\rcr", "lone\rcr"}, {"\r\n\n", "\r\n\r\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        char storage[64];
        SignalSafeText t (storage, sizeof (storage));
        t.text (c.input);
        EXPECT_EQ (textOf (t), c.expected);
    }
}

TEST (SignalSafeText, NumbersWithoutLeadingZeros)
{
    char storage[256];
    SignalSafeText t (storage, sizeof (storage));
    t.hex (0).text (" ").hex (0x1a2b).text (" ").hex (UINT64_MAX).text (" ");
    t.decimal (0).text (" ").decimal (18446744073709551615ull).text (" ");
    // INT64_MIN has no positive counterpart in 64 signed bits, so simply negating it would
    // overflow.
    t.signedDecimal (-6).text (" ").signedDecimal (INT64_MIN).text (" ").twoDigits (7);
    EXPECT_EQ (textOf (t), "0 1a2b ffffffffffffffff 0 18446744073709551615 -6 -9223372036854775808 07");
}

TEST (SignalSafeText, FullStorageDropsTheRestAndNeverSplitsCrLf)
{
    char storage[6];
    SignalSafeText t (storage, sizeof (storage));
    // Five letters leave one byte free, but the line end needs two. It is dropped whole, and "xyz"
    // does not slip into the free byte after it.
    t.text ("abcde\nxyz");
    EXPECT_EQ (textOf (t), "abcde");
    EXPECT_TRUE (t.isFull());

    t.clear();
    EXPECT_FALSE (t.isFull());
    t.text ("abcd\n");
    EXPECT_EQ (textOf (t), "abcd\r\n");
    // Six bytes fill the storage exactly, yet isFull() is false: it tells that text was dropped,
    // not that no room is left.
    EXPECT_FALSE (t.isFull());
}

// The crash handler cannot call the time-zone code; its own calendar must agree with the framework's text.
TEST (SignalSafeText, LocalDateTimeMatchesTheFrameworksDefaultForm)
{
    const int64_t moments[] = {
        951825600,  // 2000-02-29 12:00:00 UTC, a leap day at noon
        1709596029, // 2024-03-04 23:47:09 UTC
        1704067200, // 2024-01-01 00:00:00 UTC, midnight
        1719835199, // 2024-07-01 11:59:59 UTC
        4102444799, // 2099-12-31 23:59:59 UTC
    };

    for (const auto moment : moments)
    {
        SCOPED_TRACE (moment);
        const auto asTimeT = static_cast<time_t> (moment);
        tm local{};
        ASSERT_NE (localtime_r (&asTimeT, &local), nullptr);

        char storage[64];
        SignalSafeText t (storage, sizeof (storage));
        // The offset from UTC is handed in, taken here from localtime_r for that very moment, so
        // summer time is already counted.
        t.localDateTime (moment, local.tm_gmtoff);

        EXPECT_EQ (textOf (t), juce::Time (moment * 1000).toString (true, true).toStdString());
    }

    char storage[64];
    SignalSafeText t (storage, sizeof (storage));
    // With offset 0 the result is the same in every time zone: half past midnight is 12:30 am, and
    // five seconds past noon is 12:00:05 pm.
    t.localDateTime (1704067200 + 30 * 60, 0).text ("|").localDateTime (1704067200 + 12 * 3600 + 5, 0);
    EXPECT_EQ (textOf (t), "1 Jan 2024 12:30:00am|1 Jan 2024 12:00:05pm");
}
