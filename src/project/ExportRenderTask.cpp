/*
 * Logs the outcome of an export and shows it in a message box without blocking the caller.
 */
#include "project/ExportRenderTask.h"

void zell::showExportMessage (const juce::String& exportName, const ExportMessage& message,
                              std::function<void()> afterwards)
{
    // Line breaks become " | " so that a message such as "file exists: no" and "file size: 0
    // bytes" stays on one log line.
    juce::Logger::writeToLog (exportName + ": " + message.title + ": " + message.text.replace ("\n", " | "));
    auto options = juce::MessageBoxOptions()
                       .withIconType (message.isWarning ? juce::MessageBoxIconType::WarningIcon
                                                        : juce::MessageBoxIconType::InfoIcon)
                       .withTitle (message.title)
                       .withMessage (message.text)
                       .withButton ("OK");
    // Returns at once; the callback owns afterwards, and tests it because calling an empty
    // std::function throws.
    juce::AlertWindow::showAsync (options,
                                  [afterwards = std::move (afterwards)] (int)
                                  {
                                      if (afterwards)
                                          afterwards();
                                  });
}
