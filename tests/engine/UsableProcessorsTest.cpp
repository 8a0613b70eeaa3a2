/*
 * Checks how many processors the engine believes it may use, from the kernel's text formats up to
 * the render pool's thread count. The parsing tests feed literal cgroup texts, and the quota
 * search runs on a made-up cgroup tree in a temporary folder, so neither depends on the machine.
 * The last test asks the real process, and narrows the affinity only on a thread of its own.
 */
#include "engine/RenderThreadPool.h"
#include "engine/UsableProcessors.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <thread>

namespace engine::test
{
using namespace engine::processors;

TEST (UsableProcessorsTest, CgroupTextsReadAsTheKernelWritesThem)
{
    struct Case
    {
        const char* name;
        const char* procSelfCgroup;
        const char* unified;
        const char* cpuV1;
    };

    // A line reads id:controllers:path, and version 2 uses id 0 with no controllers. Only the
    // first two colons separate, so "0::/odd:name" gives the path "/odd:name". Controllers are
    // matched as whole names within the comma list, which keeps "cpuacct" from passing as "cpu".
    const Case cases[] = {
        {"version 2 only", "0::/user.slice/session-3.scope\n", "/user.slice/session-3.scope", ""},
        {"hybrid, cpu joined with cpuacct", "4:memory:/a\n3:cpu,cpuacct:/docker/abc\n0::/\n", "/", "/docker/abc"},
        {"cpuacct alone is not cpu", "2:cpuacct:/x\n1:cpu:/y\n", "", "/y"},
        {"a path with a colon", "0::/odd:name\n", "/odd:name", ""},
        {"named hierarchies and junk", "9:name=systemd:/\nnonsense\n\n", "", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto paths = parseProcSelfCgroup (c.procSelfCgroup);
        EXPECT_EQ (paths.unified, juce::String (c.unified));
        EXPECT_EQ (paths.cpuV1, juce::String (c.cpuV1));
    }

    struct Quota
    {
        const char* text;
        std::optional<double> cpus;
    };

    // The text is quota then period, and their ratio is the number of processors: 150000 / 100000
    // = 1.5. "max", a zero quota, a missing period and unreadable text all mean no limit, not a
    // limit of zero.
    const Quota cpuMax[] = {{"max 100000\n", std::nullopt}, {"200000 100000\n", 2.0},  {"150000 100000", 1.5},
                            {"50000 100000", 0.5},          {"", std::nullopt},         {"abc def", std::nullopt},
                            {"0 100000", std::nullopt},     {"100000", std::nullopt}};

    for (const auto& q : cpuMax)
    {
        SCOPED_TRACE (q.text);
        EXPECT_EQ (quotaFromCpuMax (q.text), q.cpus);
    }

    // Version 1 keeps quota and period in two files and writes -1 for unlimited. Without a period
    // there is no ratio, so the result is no limit.
    EXPECT_EQ (quotaFromCfs ("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ (quotaFromCfs ("300000\n", "100000\n"), 3.0);
    EXPECT_EQ (quotaFromCfs ("300000", ""), std::nullopt);
}

TEST (UsableProcessorsTest, TheCountIsTheAffinityCappedByTheQuotaRoundedUp)
{
    struct Case
    {
        int affinity;
        std::optional<double> quota;
        int expected;
    };

    // A quota of 1.5 rounds up to 2 and 0.2 to 1. A quota of 8 can't raise an affinity of 4, and
    // the result is at least 1 even when the affinity reads as 0.
    const Case cases[] = {{15, std::nullopt, 15}, {15, 2.0, 2}, {15, 1.5, 2}, {15, 0.2, 1},
                          {4, 8.0, 4},            {0, std::nullopt, 1}, {6, 6.0, 6}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.affinity) + " allowed, quota " + (c.quota ? juce::String (*c.quota) : "none"));
        EXPECT_EQ (usableCount (c.affinity, c.quota), c.expected);
    }
}

TEST (UsableProcessorsTest, TheTightestQuotaFromTheCgroupUpToTheRootBinds)
{
    const auto root = juce::File::createTempFile ("cgroups");
    // Creates the folders on the way, so each call can name a file at any depth, as in a mounted
    // cgroup tree.
    auto write = [&] (const juce::String& path, const juce::String& text)
    {
        const auto file = root.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    };

    // Version 2: the service allows 4, its slice above it 2.5; version 1: 3 at the container.
    write ("cpu.max", "max 100000\n");
    write ("app.slice/cpu.max", "250000 100000\n");
    write ("app.slice/zell.service/cpu.max", "400000 100000\n");
    write ("cpu,cpuacct/docker/c1/cpu.cfs_quota_us", "300000\n");
    write ("cpu,cpuacct/docker/c1/cpu.cfs_period_us", "100000\n");
    write ("cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    write ("cpu,cpuacct/cpu.cfs_period_us", "100000\n");

    // The service's own 4 is looser than its slice's 2.5, so the search can't stop at the first
    // quota it finds.
    EXPECT_EQ (cgroupQuota (root, {"/app.slice/zell.service", ""}), 2.5);
    EXPECT_EQ (cgroupQuota (root, {"", "/docker/c1"}), 3.0);
    // With both versions present the smaller result wins, 2.5 over 3.
    EXPECT_EQ (cgroupQuota (root, {"/app.slice/zell.service", "/docker/c1"}), 2.5);
    EXPECT_EQ (cgroupQuota (root, {"/", "/"}), std::nullopt);
    EXPECT_EQ (cgroupQuota (root, {"/nowhere", ""}), std::nullopt);
    // A path that climbs with ".." yields no quota at all, although app.slice on its way has one.
    EXPECT_EQ (cgroupQuota (root, {"/app.slice/../../etc", ""}), std::nullopt);
    root.deleteRecursively();
}

TEST (UsableProcessorsTest, TheAffinityMaskAndThePoolFollowWhatTheProcessMayRunOn)
{
    const auto own = allowedByAffinity();
    EXPECT_GE (own, 1);
    EXPECT_LE (forThisProcess(), own);
    EXPECT_EQ (RenderThreadPool().getConcurrency(), forThisProcess());

    // Two allowed processors are needed for the narrowing below to be possible.
    if (own < 2)
        GTEST_SKIP() << "the affinity mask allows one processor";

    // A thread held to two processors sees two.
    int seen = 0;
    // A pid of 0 means the calling thread, so the narrowed mask ends with this thread and the rest
    // of the test process keeps its own.
    std::thread held (
        [&]
        {
            cpu_set_t mine, two;
            sched_getaffinity (0, sizeof (mine), &mine);
            CPU_ZERO (&two);

            // Takes the first two processors from the current mask, since the allowed ones need
            // not start at 0: a mask of 4, 5 and 6 gives 4 and 5.
            for (int cpu = 0, added = 0; cpu < CPU_SETSIZE && added < 2; ++cpu)
                if (CPU_ISSET (cpu, &mine))
                    CPU_SET (cpu, &two), ++added;

            // If the kernel refuses the mask, the count stays 0 and the check after the join
            // fails.
            if (sched_setaffinity (0, sizeof (two), &two) == 0)
                seen = allowedByAffinity();
        });
    held.join();
    EXPECT_EQ (seen, 2);
}

} // namespace engine::test
