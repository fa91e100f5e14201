// The least, median and greatest of a benchmark's values over its rounds.
#pragma once

#include <algorithm>
#include <vector>

namespace varlo::bench {

struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace varlo::bench
