#pragma once

#include "riffmill/ui/MasterFxComponent.h"
#include "riffmill/ui/ScrollingToolWindow.h"

/** The "Master FX" window: a MasterFxComponent in a scroll view as high as the display allows (260 at least), its
    width fixed; shown when made and kept on top. The close button hides it. Message thread only. */
class MasterFxWindow : public juce::DocumentWindow
{
public:
    using ScrollView = riffmill::ToolScrollView;

    /** usableHeight is the height the display gives windows, the main display's by default. */
    explicit MasterFxWindow (SongPreviewPlayer&, int usableHeight = riffmill::mainDisplayUsableHeight());
    ~MasterFxWindow() override;

    static constexpr int minimumHeight = 260;

    void closeButtonPressed() override;

    MasterFxComponent& getEditor() noexcept { return *editor; }

private:
    MasterFxComponent* editor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterFxWindow)
};
