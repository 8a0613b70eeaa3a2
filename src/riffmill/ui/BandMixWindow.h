#pragma once

#include "riffmill/ui/BandMixComponent.h"
#include "riffmill/ui/ScrollingToolWindow.h"

/** The "Band mix" window: a BandMixComponent in a scroll view as high as the display allows (300 at least), its
    width fixed; shown when made. The close button hides it, and the editor with its timer lives on. Message thread
    only. */
class BandMixWindow : public riffmill::ScrollingToolWindow
{
public:
    using ScrollView = riffmill::ToolScrollView;

    /** usableHeight is the height the display gives windows, the main display's by default. */
    BandMixWindow (RiffmillNativePanel&, SongPreviewPlayer&, std::function<void()> openMasterFx,
                   int usableHeight = riffmill::mainDisplayUsableHeight());

    static constexpr int minimumHeight = 300;

    BandMixComponent& getEditor() const noexcept { return static_cast<BandMixComponent&> (getEditorComponent()); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandMixWindow)
};
