/*
 * Looks up the native handles behind juce components and passes them to the platform calls for
 * window ownership, activation and transitions. Handles are fetched afresh on each call and
 * checked for null first, so a component with no native window is passed over silently.
 */
#include "app/WindowFunctions.h"

#include "platform/WindowActivation.h"
#include "platform/WindowOwnership.h"
#include "platform/WindowTransitions.h"

namespace zell
{
namespace
{
// getPeer() looks up through the parents, so a child component yields the handle of its top-level
// window.
void* nativeHandleOf (juce::Component& component)
{
    if (auto* peer = component.getPeer())
        return peer->getNativeHandle();

    return nullptr;
}
} // namespace

void setOwnerWindow (juce::Component& window, juce::Component& owner)
{
    auto* windowHandle = nativeHandleOf (window);
    auto* ownerHandle = nativeHandleOf (owner);

    if (windowHandle != nullptr && ownerHandle != nullptr)
        platform::WindowOwnership::setOwner (windowHandle, ownerHandle);
}

void activateOwnerWindow (juce::Component& window)
{
    auto* windowHandle = nativeHandleOf (window);

    if (windowHandle == nullptr)
        return;

    auto* ownerHandle = platform::WindowOwnership::getOwner (windowHandle);

    if (ownerHandle != nullptr && ! platform::WindowActivation::isMinimised (ownerHandle))
        platform::WindowActivation::activate (ownerHandle);
}

void setWindowTransitionsEnabled (juce::Component& window, bool enabled)
{
    // The platform call takes the opposite sense, hence the negation.
    if (auto* windowHandle = nativeHandleOf (window))
        platform::WindowTransitions::setDisabled (windowHandle, ! enabled);
}
} // namespace zell
