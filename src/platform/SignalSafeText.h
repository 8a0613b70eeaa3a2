#pragma once

#include <cstddef>
#include <cstdint>

namespace zell::platform
{
/** A text of fixed capacity that can be built inside a signal handler: no allocation, no locale, no stdio.

    Every "\n" that does not already follow a "\r" is stored as CR LF, so what it holds can go straight into a
    log. Text that does not fit is dropped. Any thread; one thread at a time per object.
*/
class SignalSafeText
{
public:
    /** Uses the given storage, which must outlive this object. */
    SignalSafeText (char* storage, size_t capacity) noexcept;

    SignalSafeText& text (const char* text) noexcept;
    /** At most maxLength characters of the text. */
    SignalSafeText& text (const char* text, size_t maxLength) noexcept;
    SignalSafeText& decimal (uint64_t value) noexcept;
    SignalSafeText& signedDecimal (int64_t value) noexcept;
    /** Lower-case hexadecimal without a prefix or leading zeros ("0" for zero). */
    SignalSafeText& hex (uint64_t value) noexcept;
    /** A two-digit number with a leading zero. */
    SignalSafeText& twoDigits (unsigned value) noexcept;

    /** A local date and time in the framework's default form, e.g. "5 Mar 2024 3:07:09pm", from seconds since
        1970 (UTC) and the local offset from UTC in seconds. */
    SignalSafeText& localDateTime (int64_t unixSeconds, long utcOffsetSeconds) noexcept;

    const char* data() const noexcept { return storage; }
    size_t size() const noexcept { return used; }
    /** Whether text has been dropped for want of room. */
    bool isFull() const noexcept { return full; }
    void clear() noexcept;

    /** Writes everything with write(2), retrying short writes; false when a write failed. */
    bool writeTo (int fileDescriptor) const noexcept;

private:
    void put (char c) noexcept;

    char* storage;
    size_t capacity;
    size_t used = 0;
    bool full;
    char last = 0;
};
} // namespace zell::platform
