#pragma once
// Asking whether a long scan is to stop, cheaply enough to do in every step of every loop.

#include <cstddef>
#include <functional>

namespace skorvane {

// Asks the stop check once every 1,024 steps: often enough that a large file's scan is
// given up within a fraction of a second, rarely enough to cost nothing.
class StopPoller {
  public:
    explicit StopPoller(const std::function<bool()>& stop) : stop_(stop) {}
    bool Stopped() {
        if (stopped_) return true;
        if (!stop_ || ++steps_ % 1024 != 0) return false;
        stopped_ = stop_();
        return stopped_;
    }

  private:
    const std::function<bool()>& stop_;
    std::size_t steps_ = 0;
    bool stopped_ = false;
};

}  // namespace skorvane
