#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** The user guide page with its placeholders filled; forProgramFolder chooses the copy beside the program. */
juce::String userGuideHtml (bool forProgramFolder);
/** A small page that sends the browser on to target. */
juce::String userGuideRedirectPage (const juce::String& target);
/** Whether "Zellbox User Guide.html" beside the program carries this version. */
bool installedGuideIsCurrent();
/** Opens the guide at its top. */
void openUserGuide();
/** Opens the guide at a named section. */
void openUserGuideAt (const juce::String& anchor);
/** Writes "Zellbox User Guide.html" and its "Help" folder of redirect pages into folder; false on the first failure. */
bool writeUserGuideFolder (const juce::File& folder);
} // namespace zell
