#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
/** The include lines of a file's text, as "File.cpp: included/name.h". */
juce::StringArray includesIn (const juce::String& fileName, const juce::String& text)
{
    juce::StringArray found;

    for (const auto& line : juce::StringArray::fromLines (text))
        if (const auto trimmed = line.trim(); trimmed.startsWith ("#include"))
            found.add (fileName + ": " +
                       trimmed.fromFirstOccurrenceOf ("#include", false, false)
                           .trim()
                           .removeCharacters ("\"<>")
                           .replace ("../", ""));

    return found;
}

/** The include lines of every source and header of a source folder. */
juce::StringArray includesOf (const juce::String& folder)
{
    juce::StringArray found;

    for (const auto& file : juce::File (ZELLBOX_SOURCE_DIR)
                                .getChildFile (folder)
                                .findChildFiles (juce::File::findFiles, true, "*.h;*.cpp"))
        found.addArray (includesIn (file.getFileName(), file.loadFileAsString()));

    return found;
}

/** The include lines (as includesIn gives them) that the song model may not have: anything of the shell, the windows
    (timeline, tracks, mixer, project), the engines but the audio engine's checked MIDI meta readers (so the model
    reads a file's tempo as the import does; they need the framework alone), the platform layers but the safe file
    writer and reader (its only way to the disk) and the slot call, and the framework's GUI and device modules. */
juce::StringArray refusedIncludes (const juce::StringArray& includes)
{
    static const juce::StringArray forbiddenFolders{"app/",    "timeline/",    "tracks/",
                                                    "mixer/",  "project/",     "platform/",
                                                    "engine/", "riffmill/ui/", "riffmill/engine/"};
    static const juce::StringArray allowedOutsideFiles{"platform/WholeFileWriter.h", "platform/WholeFileReader.h",
                                                       "platform/CallSlot.h", "engine/midi/MidiMetaEvents.h"};
    static const juce::StringArray allowedModules{"juce_core", "juce_events", "juce_data_structures",
                                                  "juce_audio_basics"};
    juce::StringArray refused;

    for (const auto& include : includes)
    {
        const auto name = include.fromFirstOccurrenceOf (": ", false, false);
        const auto inForbiddenFolder = [&name]
        {
            for (const auto& folder : forbiddenFolders)
                if (name.startsWith (folder))
                    return true;

            return false;
        };

        if ((inForbiddenFolder() && !allowedOutsideFiles.contains (name)) ||
            (name.startsWith ("juce_") && !allowedModules.contains (name.upToFirstOccurrenceOf ("/", false, false))))
            refused.add (include);
    }

    return refused;
}

TEST (ModelLayout, TheRuleRefusesTheShellEveryWindowFolderTheEnginesAndGuiModules)
{
    const auto sample = includesIn ("Sample.cpp", "#include \"riffmill/model/ChordText.h\"\n"
                                                  "#include \"platform/WholeFileWriter.h\"\n"
                                                  "#include <juce_audio_basics/juce_audio_basics.h>\n"
                                                  "#include <vector>\n"
                                                  "#include \"app/Settings.h\"\n"
                                                  "  #include \"timeline/TimelinePanel.h\"\n"
                                                  "#include \"tracks/TrackHeader.h\"\n"
                                                  "#include \"mixer/MixerPanel.h\"\n"
                                                  "#include \"../project/ProjectManager.h\"\n"
                                                  "#include \"platform/WebBrowser.h\"\n"
                                                  "#include \"engine/model/Edit.h\"\n"
                                                  "#include \"riffmill/ui/ChartPanels.h\"\n"
                                                  "#include <juce_gui_basics/juce_gui_basics.h>\n");

    EXPECT_EQ (refusedIncludes (sample).joinIntoString ("\n"),
               juce::StringArray ({"Sample.cpp: app/Settings.h", "Sample.cpp: timeline/TimelinePanel.h",
                                   "Sample.cpp: tracks/TrackHeader.h", "Sample.cpp: mixer/MixerPanel.h",
                                   "Sample.cpp: project/ProjectManager.h", "Sample.cpp: platform/WebBrowser.h",
                                   "Sample.cpp: engine/model/Edit.h", "Sample.cpp: riffmill/ui/ChartPanels.h",
                                   "Sample.cpp: juce_gui_basics/juce_gui_basics.h"})
                   .joinIntoString ("\n"));
}

// The song model sits under the windows, the shell and the arrangement engine, and reaches none of them; the
// zellbox_model_alone target builds it without them. Its tests need none of them either.
TEST (ModelLayout, TheSongModelAndItsTestsIncludeNoShellWindowOrEngineHeader)
{
    auto includes = includesOf ("src/riffmill/model");
    ASSERT_GT (includes.size(), 50);
    includes.addArray (includesOf ("tests/riffmill/model"));

    EXPECT_EQ (refusedIncludes (includes).joinIntoString ("\n"), juce::String());
}
} // namespace
