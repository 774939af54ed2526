#pragma once
// Random choices for tests, from a fixed seed so that a failure can be run again.

#include <cstddef>
#include <random>
#include <vector>

namespace skorvane::testing {

class Random {
  public:
    explicit Random(unsigned seed) : engine_(seed) {}
    std::size_t Below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_);
    }
    template <typename T>
    const T& Of(const std::vector<T>& items) {
        return items[Below(items.size())];
    }

  private:
    std::mt19937 engine_;
};

}  // namespace skorvane::testing
