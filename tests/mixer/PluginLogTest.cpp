#include "mixer/PluginLog.h"

#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

// The plugin log in the data folder: one CR LF line per entry, its older half dropped past 204,800 bytes.
namespace
{
/** A log of exactly size bytes, of numbered CR LF lines, or, with breakless, a first half of lines and a second
    half without any line break. */
juce::String logOf (int size, bool breakless)
{
    juce::String text;

    for (int i = 0; text.length() < (breakless ? size / 2 - 100 : size); ++i)
        text << "[1 Jan 2026 1:00:00am] opened plugin " << i << "\r\n";

    if (breakless)
        return text + juce::String::repeatedString ("z", size - text.length());

    return text.substring (0, size - 2) + "\r\n";
}

TEST (PluginLog, ALogPastItsLimitKeepsWhatFollowsTheLineBreakPastItsMiddle)
{
    struct Case
    {
        const char* name;
        int size;
        bool breakless;
        bool cut;
    };

    const Case cases[] = {
        {"one byte over", 204801, false, true},
        {"exactly at the limit", 204800, false, false},
        {"no break in the second half", 204801, true, true},
    };

    const auto log = zell::pluginLogFile();
    const auto original = log.getSiblingFile ("original.txt");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (log.replaceWithText (logOf (c.size, c.breakless)));
        ASSERT_EQ (log.getSize(), c.size);
        ASSERT_TRUE (log.copyFileTo (original));

        zell::pluginLog ("opened the new one");

        // python reads both as bytes: what was kept, then exactly one new CR LF line.
        juce::String output;
        ASSERT_EQ (engine::test::runPython (R"(
import re, sys
old = open(sys.argv[1], 'rb').read()
new = open(sys.argv[2], 'rb').read()
cut = sys.argv[3] == '1'
text = old.decode('utf-8')
after = text.find('\n', len(text) // 2)
kept = (text[after + 1:] if after >= 0 else '').encode('utf-8') if cut else old
assert new.startswith(kept), 'the kept text differs'
line = new[len(kept):]
assert re.fullmatch(rb'\[\d{1,2} \w{3} \d{4} \d{1,2}:\d{2}:\d{2}[ap]m\] opened the new one\r\n', line), repr(line)
print('ok', len(kept))
)",
                                            {original.getFullPathName(), log.getFullPathName(), c.cut ? "1" : "0"},
                                            output),
                   0)
            << output;
        EXPECT_TRUE (output.startsWith ("ok ")) << output;

        if (c.breakless)
            EXPECT_EQ (output.trim(), "ok 0");
    }

    original.deleteFile();
}

TEST (PluginLog, APluginIsDescribedOnOneLine)
{
    juce::PluginDescription d;
    d.name = "Gain";
    d.version = "1.2";
    d.manufacturerName = "Maker";
    d.pluginFormatName = "VST3";
    d.numInputChannels = 2;
    d.numOutputChannels = 2;
    d.fileOrIdentifier = "/plugins/Gain.vst3";
    EXPECT_EQ (zell::describePlugin (d), "Gain 1.2 by Maker (VST3, effect, 2 in / 2 out) /plugins/Gain.vst3");
    d.isInstrument = true;
    d.numInputChannels = 0;
    EXPECT_EQ (zell::describePlugin (d), "Gain 1.2 by Maker (VST3, instrument, 0 in / 2 out) /plugins/Gain.vst3");
}
} // namespace
