#pragma once
// Files loaded and scanned ahead of a run on other threads, so that a scan bound by the
// processor uses every core while the run still takes each file in list order. What is done
// ahead is only ever a head start: a file whose work fails there, or that is too large to be
// held beside the others, is done by the run itself at its turn, as it would be without
// help, so that every error and every limit is met exactly where it is met without it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace skorvane {

// How many threads scan ahead: one fewer than the processors (the run's own thread works
// too), at most 8, once the run finds its scans bound by the processor; none under a limit
// of address space or of few descriptors. SKORVANE_SCAN_THREADS, where set, says how many,
// and they start with the run.
struct ScanThreadCount {
    std::size_t threads = 0;
    bool fromTheStart = false;
};
ScanThreadCount ScanThreads();

// How fast the run's own scans go: those slower than a thread's hand-over is worth are
// bound by the processor, and go ahead on other threads from then on.
class ScanPace {
  public:
    void Add(std::uint64_t bytes, std::chrono::steady_clock::duration took) {
        bytes_ += bytes;
        took_ += took;
        ++files_;
    }
    bool BoundByProcessor() const;

  private:
    std::uint64_t bytes_ = 0;
    std::chrono::steady_clock::duration took_{};
    std::size_t files_ = 0;
};

template <typename Done>
class ScanAhead {
  public:
    // Whether a place may be done ahead: asked of every place once, in list order, one at a
    // time, before the place is worked on or taken.
    using Claim = std::function<bool(std::size_t place)>;
    // The work of one file; nothing where the run is to do it itself. Called on the threads,
    // for each place at most once, from the first on, a few ahead of the run.
    using Work = std::function<std::optional<Done>(std::size_t place)>;

    // For the places from `first` on; every place before it is claimed all the same.
    ScanAhead(std::size_t places, std::size_t first, Claim claim, Work work, std::size_t threads);
    ScanAhead(const ScanAhead&) = delete;
    ScanAhead& operator=(const ScanAhead&) = delete;
    ~ScanAhead();  // the threads are stopped and joined; work not taken is dropped

    // The work of `place` done ahead (waiting for it where it is under way), or nothing: the
    // run does it itself. Places are taken in order.
    std::optional<Done> Take(std::size_t place);

  private:
    enum class State { kWaiting, kUnderWay, kDone, kTheRuns };
    void Run();
    void ClaimUpTo(std::size_t place);  // with `mutex_` held

    Claim claim_;
    Work work_;
    std::mutex mutex_;
    std::condition_variable workFreed_;  // the threads wait for a place within reach
    std::condition_variable placeDone_;  // the run waits for its place
    // Guarded by `mutex_`.
    std::vector<State> states_;
    std::vector<std::optional<Done>> done_;
    std::size_t claimed_ = 0;  // the places asked of `claim_`
    std::size_t next_ = 0;     // the next place for a thread
    std::size_t reached_ = 0;  // the run's place
    std::size_t ahead_;        // how far the threads may go beyond it
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

template <typename Done>
ScanAhead<Done>::ScanAhead(std::size_t places, std::size_t first, Claim claim, Work work,
                           std::size_t threads)
    : claim_(std::move(claim)),
      work_(std::move(work)),
      states_(places, State::kWaiting),
      done_(places),
      next_(first),
      reached_(first),
      ahead_(2 * threads) {
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            threads_.emplace_back([this] { Run(); });
        } catch (...) {
            break;  // no more threads to be had (a limit): the others, or the run, do it
        }
    }
}

template <typename Done>
ScanAhead<Done>::~ScanAhead() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    workFreed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

template <typename Done>
std::optional<Done> ScanAhead<Done>::Take(std::size_t place) {
    std::unique_lock lock(mutex_);
    if (place > reached_) workFreed_.notify_one();  // one more place within reach
    reached_ = place;
    ClaimUpTo(place);
    if (states_[place] == State::kWaiting || states_[place] == State::kTheRuns) {
        states_[place] = State::kTheRuns;
        return std::nullopt;
    }
    placeDone_.wait(lock, [&] { return states_[place] == State::kDone; });
    std::optional<Done> done = std::move(done_[place]);
    done_[place].reset();
    return done;
}

template <typename Done>
void ScanAhead<Done>::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workFreed_.wait(lock, [&] {
            for (;; ++next_) {
                if (next_ >= states_.size() || next_ > reached_ + ahead_) break;
                ClaimUpTo(next_);
                if (states_[next_] == State::kWaiting) break;
            }
            return ending_ || next_ >= states_.size() || next_ <= reached_ + ahead_;
        });
        if (ending_ || next_ >= states_.size()) return;
        const std::size_t place = next_++;
        states_[place] = State::kUnderWay;
        lock.unlock();
        std::optional<Done> done;
        try {
            done = work_(place);
        } catch (...) {
            done.reset();  // the run meets the error itself
        }
        lock.lock();
        done_[place] = std::move(done);
        states_[place] = State::kDone;
        if (place == reached_) placeDone_.notify_one();
    }
}

template <typename Done>
void ScanAhead<Done>::ClaimUpTo(std::size_t place) {
    for (; claimed_ <= place; ++claimed_) {
        bool ahead = false;
        try {
            ahead = claim_(claimed_);
        } catch (...) {
        }
        if (!ahead) states_[claimed_] = State::kTheRuns;
    }
}

}  // namespace skorvane
