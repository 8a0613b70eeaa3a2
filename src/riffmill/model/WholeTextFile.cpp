#include "riffmill/model/WholeTextFile.h"

namespace riffmill
{
juce::String withCrLfLineBreaks (const juce::String& text)
{
    return text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n').replace ("\n", "\r\n");
}

bool writeWholeTextFile (const juce::File& target, const juce::String& text)
{
    const auto folder = target.getParentDirectory();

    if (!folder.isDirectory() || target.isDirectory())
        return false;

    const auto bytes = withCrLfLineBreaks (text).toStdString();
    const auto temporaryFile =
        folder.getChildFile ("." + target.getFileName() + "." +
                             juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".part");
    // The temporary file is deleted when this goes, unless it was renamed over the target.
    juce::TemporaryFile temporary (target, temporaryFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (!out.openedOk())
            return false;

        out.setPosition (0);
        out.truncate();

        if (!out.write (bytes.data(), bytes.size()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (temporary.getFile().getSize() != (juce::int64)bytes.size())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace riffmill
