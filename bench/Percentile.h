#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace benchsupport
{
/** The value below which the share (0..1) of the values lies; 0 for none. */
inline double percentile (std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;

    const auto index = (size_t)std::min<double> ((double)values.size() - 1.0, share * (double)values.size());
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t)index, values.end());
    return values[index];
}
} // namespace benchsupport
