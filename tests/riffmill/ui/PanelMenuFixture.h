#pragma once

#include "../../app/UiTestSupport.h"
#include "../../platform/X11TestDisplay.h"
#include "../model/ModelTestHost.h"

#include "app/Toast.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include <gtest/gtest.h>

namespace paneltest
{
/** A real panel over a fresh data folder, showing the default song (one "Verse" of C G Am F), with its menu bar;
    the re-preview is never run. Open questions are answered 0 and toasts go when the test ends. */
class PanelWithMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!uitest::haveDisplay())
            GTEST_SKIP() << "needs an X display";

        x11test::ignoreXErrorsLikeTheApplication();
        panel = std::make_unique<RiffmillNativePanel>();
        panel->previewCallAfter = [] (int, std::function<void()>) {};
        menu = std::make_unique<RiffmillMenuBarModel> (*panel);
    }

    void TearDown() override
    {
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
        {
            modal->exitModalState (0);
            settle();
        }

        menu.reset();
        panel.reset();
        settle();
        zell::Toast::deleteAllLiveToasts();
    }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    /** The question in front, if any. */
    static juce::AlertWindow* question()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    std::unique_ptr<RiffmillMenuBarModel> menu;
};
} // namespace paneltest
