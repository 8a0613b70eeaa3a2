#include "app/ZellboxApplication.h"

void ZellboxApplication::initialise (const juce::String&)
{
    mainWindow = std::make_unique<juce::DocumentWindow> ("Zellbox " + getApplicationVersion(), juce::Colours::black,
                                                         juce::DocumentWindow::allButtons);
    mainWindow->setSize (800, 600);
    mainWindow->setVisible (true);
}

void ZellboxApplication::shutdown()
{
    mainWindow = nullptr;
}
