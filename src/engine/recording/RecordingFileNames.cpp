#include "engine/recording/RecordingFileNames.h"

namespace engine
{

namespace
{
juce::String cleanName (const juce::String& name)
{
    juce::String text;

    for (auto c : name)
        if (c >= 32 && c != 127)
            text += c;

    // createLegalFileName drops the separators and the characters other systems reserve; ".." and leading dots
    // would still climb out of the folder or hide the file.
    text = juce::File::createLegalFileName (text);

    while (text.contains (".."))
        text = text.replace ("..", ".");

    return text.trimCharactersAtStart (". ").trimEnd().trimCharactersAtEnd (".");
}
} // namespace

juce::String makeRecordingBaseName (const juce::String& trackName, const juce::String& defaultName)
{
    const auto name = cleanName (trackName);

    if (name.isNotEmpty())
        return name;

    const auto fallback = cleanName (defaultName);
    return fallback.isNotEmpty() ? fallback : juce::String ("Recording");
}

juce::File makeRecordingFile (const juce::File& folder, const juce::String& baseName, juce::Time time)
{
    return folder.getNonexistentChildFile (baseName + " " + time.formatted ("%Y-%m-%d %H%M%S"), ".wav", false);
}

} // namespace engine
