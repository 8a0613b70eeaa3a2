#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The start-up splash: a borderless 440 x 240 window with the program's name and version, shown from the
    first start-up stage until the main window exists. Message thread. */
class SplashWindow : public juce::Component
{
public:
    explicit SplashWindow (const juce::String& version);

    /** Puts the splash on the desktop, centred, in front and with focus. */
    void show();

    void paint (juce::Graphics& g) override;

    /** The line under the name: "Loading...   v" and the version. */
    static juce::String loadingText (const juce::String& version);

    /** The name, in bold, and the credit line, in plain. */
    static constexpr const char* title = "Zellbox";
    static constexpr const char* credit = "Powered by JUCE";

    /** Every text the splash draws in the plain face, for laying out its glyphs before the first paint. */
    static juce::String plainTexts (const juce::String& version);

private:
    juce::String version;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashWindow)
};
