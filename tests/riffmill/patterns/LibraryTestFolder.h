#pragma once

#include "riffmill/patterns/LibraryFiles.h"

#include "EngineLibraries.h"

#include "../../app/ProgramTestSupport.h"

#include <gtest/gtest.h>

namespace librarytest
{
/** A fresh data folder with a library folder over it and a fixed clock; the engine's user libraries are emptied
    again afterwards, so no other test sees them. */
class LibraryTest : public ::testing::Test
{
protected:
    LibraryTest()
    {
        data.createDirectory();
        folder.clock = [] { return juce::Time (2026, 2, 9, 7, 5, 3); };
    }

    ~LibraryTest() override
    {
        clearEngineLibraries();
        data.deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return data.getChildFile (name); }

    juce::File data = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("zellbox-libraries", {}, false);
    riffmill::LibraryFolder folder{data};
};

/** What python3 finds in a file written as JSON: "crlf" when every line break is CR LF, "bom" when it starts with
    one, then for the named path (a list of keys and indexes, as JSON) the keys of the object there in order. */
inline juce::String keysWithPython (const juce::File& file, const juce::String& pathJson)
{
    const auto script = "import sys, json\n"
                        "raw = open(sys.argv[1], 'rb').read()\n"
                        "lone = raw.replace(b'\\r\\n', b'').count(b'\\n') + raw.replace(b'\\r\\n', b'').count(b'\\r')\n"
                        "v = json.loads(raw.decode('utf-8'))\n"
                        "for step in json.loads(sys.argv[2]): v = v[step]\n"
                        "print(('crlf ' if lone == 0 and b'\\r\\n' in raw else 'lf ') + "
                        "('bom ' if raw.startswith(b'\\xef\\xbb\\xbf') else '') + ','.join(v), end='')";
    return programtest::run ({"/usr/bin/python3", "-c", script, file.getFullPathName(), pathJson});
}
} // namespace librarytest
