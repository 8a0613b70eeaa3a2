#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace engine
{

/** How many processors this process can keep busy at once: those its affinity mask lets it run on, fewer when a
    cgroup CPU quota (a container's or a service's limit) allows less time than that. The render pool sizes itself
    by it, so a process given two cores of a large machine does not run a worker per core of the machine.

    The rules are plain functions over the texts the kernel gives, so they are tested without a cgroup of their own.
    Any thread. */
namespace processors
{
/** Where this process sits in its cgroups, from the text of /proc/self/cgroup: the unified (version 2) path from
    its "0::" line, and the path of the version 1 hierarchy that holds the "cpu" controller. Empty when absent. */
struct CgroupPaths
{
    juce::String unified, cpuV1;
};

CgroupPaths parseProcSelfCgroup (const juce::String& text);

/** The processors a version 2 "cpu.max" allows ("QUOTA PERIOD", both in microseconds); none for "max" (no
    limit) or a text that is not such a line. */
std::optional<double> quotaFromCpuMax (const juce::String& text);

/** The processors a version 1 quota allows, from cpu.cfs_quota_us and cpu.cfs_period_us; none for a quota of -1
    (no limit) or texts that are not numbers. */
std::optional<double> quotaFromCfs (const juce::String& quotaText, const juce::String& periodText);

/** The tightest quota on the way from the process's cgroups up to the roots of the hierarchies mounted at
    mountRoot (normally /sys/fs/cgroup): a limit set on a parent binds its children too. None when no quota is set
    or nothing can be read. */
std::optional<double> cgroupQuota (const juce::File& mountRoot, const CgroupPaths&);

/** The processors to use: those the affinity allows, at most the quota rounded up, and at least one. */
int usableCount (int allowedByAffinity, std::optional<double> quota) noexcept;

/** The processors the affinity mask of the calling thread allows (sched_getaffinity); the machine's count when it
    cannot be read. */
int allowedByAffinity();

/** usableCount for this process, read once and kept. */
int forThisProcess();
} // namespace processors

} // namespace engine
