#pragma once

#include "app/DataFolder.h"
#include "app/Settings.h"
#include "app/Toast.h"
#include "platform/DefaultOutputName.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace guardtest
{
/** A fresh audio device log, a toast host, following switched as asked and a system default the test sets; all
    put back afterwards. */
struct GuardFixture : public ::testing::Test
{
    GuardFixture()
    {
        log().deleteFile();
        host.setSize (900, 600);
        zell::Toast::host() = &host;
        zell::platform::setDefaultOutputNameSource ([this] { return systemDefault; });
    }

    ~GuardFixture() override
    {
        zell::Toast::deleteAllLiveToasts();
        zell::Toast::host() = nullptr;
        zell::platform::setDefaultOutputNameSource ({});
        zell::settings::setBool ("followDefaultOutput", false);
    }

    static juce::File log() { return zell::dataFolder().getChildFile ("AudioDeviceLog.txt"); }

    /** The messages of the log's entries, without their times. */
    static juce::StringArray logMessages()
    {
        juce::StringArray messages;

        for (const auto& line : juce::StringArray::fromLines (log().loadFileAsString()))
            if (line.isNotEmpty())
                messages.add (line.fromFirstOccurrenceOf ("] ", false, false));

        return messages;
    }

    /** The newest toast's text and time held, or nothing. */
    static std::pair<juce::String, int> lastToast()
    {
        const auto& toasts = zell::Toast::liveToasts();
        return toasts.isEmpty() ? std::pair<juce::String, int>()
                                : std::pair (toasts.getLast()->getText(), toasts.getLast()->getHoldMs());
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component host;
    juce::String systemDefault;
};
} // namespace guardtest
