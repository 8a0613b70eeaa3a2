/*
 * Turns loosely typed JSON values into plain numbers without failing: a value that cannot be used
 * gives the caller's fallback, and one too large for an int is pinned to the nearest limit. The
 * integer getters of JsonObjectReader go through jsonToInt, which hands text on to
 * parseLeadingInt.
 */
#include "riffmill/model/JsonReading.h"

#include <cmath>
#include <limits>

namespace riffmill
{
namespace
{
int saturate (juce::int64 value)
{
    return (int)juce::jlimit ((juce::int64)std::numeric_limits<int>::min(),
                              (juce::int64)std::numeric_limits<int>::max(), value);
}

const juce::DynamicObject& emptyObject()
{
    // Shared by the readers of elements that are not objects. It is static because a reader holds
    // only a reference, which must not outlive its object.
    static const juce::DynamicObject::Ptr empty (new juce::DynamicObject());
    return *empty;
}
} // namespace

bool isJsonScalar (const juce::var& v)
{
    return !(v.isVoid() || v.isUndefined() || v.isObject() || v.isArray() || v.isMethod() || v.isBinaryData());
}

int parseLeadingInt (juce::String::CharPointerType p)
{
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    juce::int64 value = 0;

    for (; juce::CharacterFunctions::isDigit (*p); ++p)
    {
        value = value * 10 + (juce::int64) (*p - '0');

        // Capping after each digit keeps the 64-bit value from overflowing on long input. The cap
        // is one above the largest int, so that "-2147483648" still comes out exact, while
        // "2147483648" is cut to 2147483647 by saturate.
        if (value > (juce::int64)std::numeric_limits<int>::max() + 1)
            value = (juce::int64)std::numeric_limits<int>::max() + 1;
    }

    return saturate (negative ? -value : value);
}

int jsonToInt (const juce::var& v, int fallback)
{
    if (!isJsonScalar (v))
        return fallback;

    if (v.isInt())
        return (int)v;

    if (v.isInt64())
        return saturate ((juce::int64)v);

    if (v.isDouble())
    {
        const auto d = (double)v;

        // Must come before the clamp: NaN fails every comparison, so it would pass through jlimit
        // and reach the cast.
        if (std::isnan (d))
            return fallback;

        return (int)juce::jlimit ((double)std::numeric_limits<int>::min(), (double)std::numeric_limits<int>::max(),
                                  std::trunc (d));
    }

    if (v.isBool())
        return (bool)v ? 1 : 0;

    return parseLeadingInt (v.toString().getCharPointer());
}

double JsonObjectReader::getDouble (const char* key, double fallback) const
{
    const auto v = get (key);

    if (!isJsonScalar (v))
        return fallback;

    const auto d = (double)v;
    return std::isfinite (d) ? d : fallback;
}

JsonObjectReader jsonObjectReaderFor (const juce::var& element)
{
    // The reader refers to the element's own object and does not keep it alive, so the element
    // must outlast the reader.
    if (auto* object = element.getDynamicObject())
        return {*object};

    return {emptyObject()};
}
} // namespace riffmill
