#pragma once

#include <juce_events/juce_events.h>

/** Guards the model's mutators: the message thread owns every edit. A debug check only. */
#define ENGINE_ASSERT_MESSAGE_THREAD jassert (juce::MessageManager::existsAndIsCurrentThread())
