#pragma once

#include "riffmill/ui/MasterFxComponent.h"
#include "riffmill/ui/ScrollingToolWindow.h"

/** The "Master FX" window: a MasterFxComponent in a scroll view as high as the display allows (260 at least), its
    width fixed; shown when made and kept on top. The close button hides it. Message thread only. */
class MasterFxWindow : public riffmill::ScrollingToolWindow
{
public:
    using ScrollView = riffmill::ToolScrollView;

    /** usableHeight is the height the display gives windows, the main display's by default. */
    explicit MasterFxWindow (SongPreviewPlayer&, int usableHeight = riffmill::mainDisplayUsableHeight());

    static constexpr int minimumHeight = 260;

    MasterFxComponent& getEditor() const noexcept { return static_cast<MasterFxComponent&> (getEditorComponent()); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterFxWindow)
};
