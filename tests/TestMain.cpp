#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The test runner shares JUCE's process-wide singletons between the tests of one process, and
// tears them down before exit so the leak detector only reports real leaks.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
