/*
 * Builds text in the caller's buffer, with put() as the one place that stores characters, so the
 * line-end rule and the capacity check hold for every number and date too. The formatting methods
 * return the object for chaining and report no error; once something did not fit, isFull() stays
 * true until clear(). writeTo() sends the collected bytes to a descriptor.
 */
#include "platform/SignalSafeText.h"

#include <cerrno>
#include <unistd.h>

namespace zell::platform
{
// Null storage counts as capacity 0, which makes the text full from the start, so put() never
// touches the pointer.
SignalSafeText::SignalSafeText (char* storageToUse, size_t capacityInBytes) noexcept
    : storage (storageToUse)
    , capacity (storageToUse != nullptr ? capacityInBytes : 0)
    , full (capacity == 0)
{
}

void SignalSafeText::put (char c) noexcept
{
    if (full)
        return;

    // "a\nb" is stored as a, CR, LF, b. last outlives the call, so a CR ending one text and an LF
    // starting the next still make a single CR LF.
    if (c == '\n' && last != '\r')
    {
        // CR LF goes in whole or not at all.
        if (capacity - used < 2)
        {
            full = true;
            return;
        }
        storage[used++] = '\r';
    }

    if (used == capacity)
    {
        // Stays set even if a shorter text would fit later, so the content is an unbroken
        // beginning of what was put.
        full = true;
        return;
    }

    storage[used++] = c;
    last = c;
}

SignalSafeText& SignalSafeText::text (const char* t) noexcept
{
    return text (t, static_cast<size_t> (-1));
}

SignalSafeText& SignalSafeText::text (const char* t, size_t maxLength) noexcept
{
    if (t == nullptr)
        return *this;

    // The length is tested before t[i] is read, so a text without a terminator is fine when
    // maxLength covers only its characters.
    for (size_t i = 0; i < maxLength && t[i] != 0 && !full; ++i)
        put (t[i]);

    return *this;
}

SignalSafeText& SignalSafeText::decimal (uint64_t value) noexcept
{
    // The largest 64-bit value has 20 digits. They come out lowest first, so the second loop puts
    // them in reverse.
    char digits[24];
    int count = 0;

    do
    {
        digits[count++] = static_cast<char> ('0' + value % 10);
        value /= 10;
    } while (value != 0);

    while (count > 0)
        put (digits[--count]);

    return *this;
}

SignalSafeText& SignalSafeText::signedDecimal (int64_t value) noexcept
{
    if (value < 0)
    {
        put ('-');
        // Negating the lowest int64_t would overflow. Adding 1 first gives 2^63 - 1 after
        // negation, and the unsigned + 1 then makes 2^63.
        return decimal (static_cast<uint64_t> (-(value + 1)) + 1);
    }
    return decimal (static_cast<uint64_t> (value));
}

SignalSafeText& SignalSafeText::hex (uint64_t value) noexcept
{
    char digits[20];
    int count = 0;

    do
    {
        digits[count++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0);

    while (count > 0)
        put (digits[--count]);

    return *this;
}

SignalSafeText& SignalSafeText::twoDigits (unsigned value) noexcept
{
    // Only the last two digits are kept: 7 gives "07" and 107 does too.
    put (static_cast<char> ('0' + (value / 10) % 10));
    put (static_cast<char> ('0' + value % 10));
    return *this;
}

SignalSafeText& SignalSafeText::localDateTime (int64_t unixSeconds, long utcOffsetSeconds) noexcept
{
    static const char* const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

    const int64_t local = unixSeconds + utcOffsetSeconds;
    int64_t days = local / 86400;
    int64_t secondOfDay = local % 86400;

    // Division truncates towards zero, so times before 1970 need a step back: -1 gives day 0,
    // second -1, which becomes day -1, second 86399 (11:59:59pm).
    if (secondOfDay < 0)
    {
        secondOfDay += 86400;
        --days;
    }

    // Civil date from a day count (proleptic Gregorian calendar, eras of 400 years).
    const int64_t z = days + 719468;
    // Years here start on 1 March, which puts the leap day last. For 5 Mar 2024, days is 19787 and
    // z is 739255, so era is 5, dayOfEra 8770, yearOfEra 24 and dayOfYear 4; that gives
    // shiftedMonth 0, day 5, month 3 and year 2024.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    const auto hours = static_cast<unsigned> (secondOfDay / 3600);
    const auto minutes = static_cast<unsigned> (secondOfDay / 60 % 60);
    const auto seconds = static_cast<unsigned> (secondOfDay % 60);
    // Hour 0 shows as 12, 12 stays 12 and 15 shows as 3.
    const unsigned hoursOnClock = hours == 0 ? 12 : (hours <= 12 ? hours : hours - 12);

    decimal (static_cast<uint64_t> (day)).text (" ").text (monthNames[month - 1]).text (" ").signedDecimal (year);
    text (" ").decimal (hoursOnClock).text (":").twoDigits (minutes).text (":").twoDigits (seconds);
    return text (hours >= 12 ? "pm" : "am");
}

void SignalSafeText::clear() noexcept
{
    used = 0;
    last = 0;
    full = capacity == 0;
}

bool SignalSafeText::writeTo (int fileDescriptor) const noexcept
{
    size_t written = 0;

    while (written < used)
    {
        const auto result = ::write (fileDescriptor, storage + written, used - written);

        if (result < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, so the loop cannot spin without progress.
        if (result <= 0)
            return false;

        written += static_cast<size_t> (result);
    }
    return true;
}
} // namespace zell::platform
