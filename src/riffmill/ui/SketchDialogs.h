#pragma once

#include "riffmill/model/SketchSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace riffmill
{
/** The windows through which the sketch commands ask the user, shown over the Riffmill panel: the name dialog, the
    "Unsaved sketch" question and the overwrite and delete questions. Each is asynchronous and deletes itself when
    answered. Message thread only. */
class SketchDialogs : public SketchSession::Questions
{
public:
    /** The dialogs are shown over this component (the panel), which must outlive the dialogs' owner. */
    explicit SketchDialogs (juce::Component& over);

    void askForName (const juce::String& title, const juce::String& initialText,
                     std::function<void (const juce::String&)> onName) override;
    void askKeepScratch (const juce::String& message, std::function<void (int)> onAnswer) override;
    void askOverwrite (const juce::String& name, std::function<void (bool)> onAnswer) override;
    void askDelete (const juce::String& name, std::function<void (bool)> onAnswer) override;

private:
    juce::Component::SafePointer<juce::Component> over;

    JUCE_DECLARE_NON_COPYABLE (SketchDialogs)
};
} // namespace riffmill
