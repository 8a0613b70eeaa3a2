#pragma once

#include "project/MainWindowRules.h"

#include <juce_core/juce_core.h>

namespace projecttest
{
/** Writes a bare project at file (its folder made), keeping the Riffmill song's JSON when there is one; the file. */
inline juce::File writeProjectWithSong (const juce::File& file, const juce::String& sketchJson)
{
    file.getParentDirectory().createDirectory();
    juce::XmlElement edit ("EDIT");
    edit.setAttribute ("appVersion", "0.1.0");

    if (sketchJson.isNotEmpty())
        edit.setAttribute (mainwindow::sketchKey, sketchJson);

    file.replaceWithText (edit.toString());
    return file;
}
} // namespace projecttest
