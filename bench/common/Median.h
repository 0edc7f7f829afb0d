#pragma once
// The median of a benchmark's runs: what every benchmark holds to its
// limit, so one noisy run neither fails nor passes it.
#include <algorithm>
#include <vector>

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
