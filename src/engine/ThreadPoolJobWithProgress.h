#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

/** A long job that reports how far it has got. runJob() returns jobNeedsRunningAgain until the job is done, so a
    caller can run it step by step and show the progress in between. */
class ThreadPoolJobWithProgress : public juce::ThreadPoolJob
{
public:
    using juce::ThreadPoolJob::ThreadPoolJob;

    /** 0..1. */
    virtual float getCurrentTaskProgress() = 0;
    virtual bool canCancel() const { return false; }
};

} // namespace engine
