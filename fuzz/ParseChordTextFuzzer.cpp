// Feeds arbitrary bytes to the chord-text parser and checks that every chord it returns is well formed.

#include "riffmill/model/ChordNames.h"
#include "riffmill/model/ChordText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The parser takes text: invalid UTF-8 would be rejected long before it reaches the parser.
    if (!juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int)size))
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)size);
    juce::StringArray log;
    const auto chords = riffmill::parseChordText (text, &log);

    for (const auto& chord : chords)
    {
        const auto& names = riffmill::noteNames();

        if (!names.contains (chord.note) || !riffmill::isQualityId (chord.quality) ||
            (chord.bass.isNotEmpty() && !names.contains (chord.bass)) || chord.bass == chord.note || chord.split ||
            chord.barFraction < 0.0 || chord.barFraction > 0.5)
            std::abort();
    }

    if (log.size() > chords.size())
        std::abort();

    const auto timed = riffmill::timedChordsFromText (text, (int)(size % 8), 0.0);

    if (timed.size() != chords.size())
        std::abort();

    return 0;
}
