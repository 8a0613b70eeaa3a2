#pragma once

#include <juce_core/juce_core.h>

namespace riffmill
{
/*  Lenient reading of JSON that a user, an older program or another program wrote. A missing key, or one holding
    an object or an array where a plain value belongs, gives the default; other kinds convert the way juce::var
    does, but without the undefined casts of out-of-range doubles and without the pointer text an object would turn
    into. Any thread. */

/** Whether a value is a plain number, text or boolean. */
bool isJsonScalar (const juce::var& v);

/** Leading blanks, an optional sign, then decimal digits; no digits reads 0. Saturates instead of wrapping. */
int parseLeadingInt (juce::String::CharPointerType p);

/** A value as an integer: a fraction cut toward zero, text by its leading integer, true as 1; fallback for what is
    no plain value. */
int jsonToInt (const juce::var& v, int fallback);

/** The members of one JSON object, read leniently. */
struct JsonObjectReader
{
    const juce::DynamicObject& object;

    juce::var get (const char* key) const { return object.getProperty (juce::Identifier (key)); }

    bool has (const char* key) const { return object.hasProperty (juce::Identifier (key)); }

    int getInt (const char* key, int fallback) const { return jsonToInt (get (key), fallback); }

    int getInt (const char* key, int fallback, int lowest, int highest) const
    {
        return juce::jlimit (lowest, highest, getInt (key, fallback));
    }

    int getIntAtLeast (const char* key, int fallback, int lowest) const
    {
        return juce::jmax (lowest, getInt (key, fallback));
    }

    double getDouble (const char* key, double fallback) const;

    bool getBool (const char* key, bool fallback) const
    {
        const auto v = get (key);
        return isJsonScalar (v) ? (bool)v : fallback;
    }

    juce::String getText (const char* key, const juce::String& fallback = {}) const
    {
        const auto v = get (key);
        return isJsonScalar (v) ? v.toString() : fallback;
    }

    const juce::Array<juce::var>* getArray (const char* key) const
    {
        return object.getProperty (juce::Identifier (key)).getArray();
    }

    const juce::DynamicObject* getObject (const char* key) const
    {
        return object.getProperty (juce::Identifier (key)).getDynamicObject();
    }
};

/** A reader of an element; one that is not an object reads like an empty one, so every value takes its default. */
JsonObjectReader jsonObjectReaderFor (const juce::var& element);
} // namespace riffmill
