#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The one application object of Zellbox. */
class ZellboxApplication : public juce::JUCEApplication
{
public:
    ZellboxApplication() = default;

    const juce::String getApplicationName() override { return "Zellbox"; }
    const juce::String getApplicationVersion() override { return ZELLBOX_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

private:
    std::unique_ptr<juce::DocumentWindow> mainWindow;
};
