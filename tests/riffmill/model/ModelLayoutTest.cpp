#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
/** The include lines of every source and header of a source folder, as "File.cpp: included/name.h". */
juce::StringArray includesOf (const juce::String& folder)
{
    juce::StringArray found;

    for (const auto& file : juce::File (ZELLBOX_SOURCE_DIR)
                                .getChildFile (folder)
                                .findChildFiles (juce::File::findFiles, true, "*.h;*.cpp"))
        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
            if (const auto trimmed = line.trim(); trimmed.startsWith ("#include"))
                found.add (file.getFileName() + ": " +
                           trimmed.fromFirstOccurrenceOf ("#include", false, false)
                               .trim()
                               .removeCharacters ("\"<>")
                               .replace ("../", ""));

    return found;
}

// The song model sits under the windows, the shell and the arrangement engine, and reaches none of them; the
// zellbox_model_alone target builds it without them. Its tests need none of them either.
TEST (ModelLayout, TheSongModelAndItsTestsIncludeNoShellWindowOrEngineHeader)
{
    const juce::StringArray forbiddenFolders{"app/", "project/", "platform/", "engine/", "riffmill/ui/",
                                             "riffmill/engine/"};
    // The one safe file writer and reader are the model's only way to the disk.
    const juce::StringArray allowedOutsideFiles{"platform/WholeFileWriter.h", "platform/WholeFileReader.h"};
    const juce::StringArray allowedModules{"juce_core", "juce_events", "juce_data_structures", "juce_audio_basics"};

    auto includes = includesOf ("src/riffmill/model");
    ASSERT_GT (includes.size(), 50);
    includes.addArray (includesOf ("tests/riffmill/model"));

    for (const auto& include : includes)
    {
        const auto name = include.fromFirstOccurrenceOf (": ", false, false);

        if (!allowedOutsideFiles.contains (name))
            for (const auto& folder : forbiddenFolders)
                EXPECT_FALSE (name.startsWith (folder)) << include.toStdString();

        if (name.startsWith ("juce_"))
            EXPECT_TRUE (allowedModules.contains (name.upToFirstOccurrenceOf ("/", false, false)))
                << include.toStdString();
    }
}
} // namespace
