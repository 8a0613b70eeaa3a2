/*
 * Works out how many threads are worth running from two limits, the CPU affinity mask and the
 * cgroup quota. The text of /proc/self/cgroup gives the paths, each path is walked up to its
 * hierarchy's root, and the smallest quota found caps the affinity count. An empty optional stands
 * for no limit throughout, so a file that is missing or does not parse leaves the result as it
 * was. The process-wide answer is kept after the first call, so a mask or quota changed later is
 * not noticed.
 */
#include "engine/UsableProcessors.h"

#include <cmath>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <thread>

namespace engine::processors
{
namespace
{
// Kernel files report a size of 0, so they are read as streams, and only their first few lines matter.
juce::String readKernelText (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString());

    if (!in)
        return {};

    std::ostringstream text;
    text << in.rdbuf();
    return juce::String (text.str()).substring (0, 1 << 16);
}

std::optional<double> positiveNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Digits only, so "max" and "-1", the kernel's ways of writing no limit, both come back empty.
    // Zero does too, which keeps a period of 0 from becoming a divisor.
    if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789"))
        return std::nullopt;

    const auto value = trimmed.getLargeIntValue();
    return value > 0 ? std::optional<double> ((double)value) : std::nullopt;
}

// An empty side means no limit, so the other one wins. Comparing the optionals directly would pick
// the empty one, as it orders below any number.
std::optional<double> tighter (std::optional<double> a, std::optional<double> b)
{
    if (!a)
        return b;

    if (!b)
        return a;

    return std::min (*a, *b);
}

/** The folder of a cgroup path and each of its parents, up to the hierarchy's root. */
template <typename Visit>
void forEachLevel (const juce::File& hierarchy, const juce::String& path, Visit&& visit)
{
    auto relative = path.trim().trimCharactersAtStart ("/");

    // A path that climbs out of the hierarchy is not followed.
    if (relative.contains (".."))
        return;

    // For "/a/b" this visits a/b, then a, then the hierarchy itself, and stops there because the
    // path has become empty.
    for (;;)
    {
        visit (relative.isEmpty() ? hierarchy : hierarchy.getChildFile (relative));

        if (relative.isEmpty())
            return;

        relative = relative.containsChar ('/') ? relative.upToLastOccurrenceOf ("/", false, false) : juce::String();
    }
}
} // namespace

CgroupPaths parseProcSelfCgroup (const juce::String& text)
{
    CgroupPaths paths;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        // "ID:CONTROLLERS:PATH"; the path itself may hold colons.
        const auto first = line.indexOfChar (':');
        // "4:cpu,cpuacct:/x:y" splits into the ID 4, two controllers and the path "/x:y".
        const auto second = first < 0 ? -1 : line.indexOfChar (first + 1, ':');

        if (second < 0)
            continue;

        const auto id = line.substring (0, first);
        const auto controllers = juce::StringArray::fromTokens (line.substring (first + 1, second), ",", "");
        const auto path = line.substring (second + 1).trim();

        if (id == "0" && controllers.isEmpty())
            paths.unified = path;
        else if (controllers.contains ("cpu"))
            paths.cpuV1 = path;
    }

    return paths;
}

std::optional<double> quotaFromCpuMax (const juce::String& text)
{
    // Indexing an empty StringArray gives an empty string, so empty text fails the field count
    // below. "150000 100000" passes and gives 1.5.
    const auto fields = juce::StringArray::fromTokens (juce::StringArray::fromLines (text)[0], " \t", "");

    if (fields.size() != 2)
        return std::nullopt;

    const auto quota = positiveNumber (fields[0]);
    const auto period = positiveNumber (fields[1]);
    return quota && period ? std::optional<double> (*quota / *period) : std::nullopt;
}

std::optional<double> quotaFromCfs (const juce::String& quotaText, const juce::String& periodText)
{
    const auto quota = positiveNumber (quotaText);
    const auto period = positiveNumber (periodText);
    return quota && period ? std::optional<double> (*quota / *period) : std::nullopt;
}

std::optional<double> cgroupQuota (const juce::File& mountRoot, const CgroupPaths& paths)
{
    std::optional<double> quota;

    if (paths.unified.isNotEmpty())
    {
        // Where both kinds are mounted, version 2 sits at the root or under "unified".
        for (const auto& hierarchy : {mountRoot, mountRoot.getChildFile ("unified")})
            forEachLevel (hierarchy, paths.unified,
                          [&] (const juce::File& folder)
                          { quota = tighter (quota, quotaFromCpuMax (readKernelText (folder.getChildFile ("cpu.max")))); });
    }

    if (paths.cpuV1.isNotEmpty())
    {
        // The version 1 cpu controller is mounted under different names on different systems; a
        // name that does not exist adds no quota.
        for (const auto& name : {"cpu", "cpu,cpuacct", "cpuacct,cpu"})
            forEachLevel (mountRoot.getChildFile (name), paths.cpuV1,
                          [&] (const juce::File& folder)
                          {
                              quota = tighter (quota,
                                               quotaFromCfs (readKernelText (folder.getChildFile ("cpu.cfs_quota_us")),
                                                             readKernelText (folder.getChildFile ("cpu.cfs_period_us"))));
                          });
    }

    return quota;
}

int usableCount (int allowed, std::optional<double> quota) noexcept
{
    auto count = std::max (1, allowed);

    // A quota of 1.5 gives 2 and 0.5 gives 1. The small subtraction keeps a rounding error just
    // above a whole number, such as 2.0000000001, from giving 3.
    if (quota && std::isfinite (*quota) && *quota > 0)
        count = std::min (count, (int)std::ceil (*quota - 1.0e-9));

    return std::max (1, count);
}

int allowedByAffinity()
{
    cpu_set_t set;
    CPU_ZERO (&set);

    // The call fails when the kernel's mask is larger than cpu_set_t can hold, and the count below
    // then stands in.
    if (sched_getaffinity (0, sizeof (set), &set) == 0)
        if (const auto count = CPU_COUNT (&set); count > 0)
            return count;

    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    return std::max (1, (int)std::thread::hardware_concurrency());
}

int forThisProcess()
{
    // A local static is initialised once even when several threads arrive together.
    static const int count = []
    {
        const auto paths = parseProcSelfCgroup (readKernelText (juce::File ("/proc/self/cgroup")));
        return usableCount (allowedByAffinity(), cgroupQuota (juce::File ("/sys/fs/cgroup"), paths));
    }();

    return count;
}

} // namespace engine::processors
