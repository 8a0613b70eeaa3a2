#pragma once

#include "engine/EngineTestSupport.h"

namespace plugintest
{
/** python's verdict on a plugin log that should hold one line, read as bytes: "match" when it is one opening of a
    plugin's own editor as the log writes it, else the bytes it holds. */
inline juce::String singleOpenedLine (const juce::File& log)
{
    juce::String output;
    engine::test::runPython (R"(
import re, sys
data = open(sys.argv[1], 'rb').read()
line = rb'\[\d{1,2} \w{3} \d{4} \d{1,2}:\d{2}:\d{2}[ap]m\] opened .+  editor \d+x\d+  display scale \d\.\d\d\r\n'
print('match' if re.fullmatch(line, data) else repr(data))
)",
                             {log.getFullPathName()}, output);
    return output.trim();
}
} // namespace plugintest
