// PollGaps: a stop check that never stops and records when a kernel polls,
// to see the gaps between its polls.  Hand its check() to a kernel in place
// of interpreter_stop(), call done() when the kernel returns, and read
// gaps(): the clock's advance from the start to the first poll, between
// polls, and from the last poll to done().
//
// The clock is the thread's CPU time in nanoseconds (what a user waiting for
// Ctrl-C sees; a busy machine does not inflate it), or a counter the
// caller's own work advances (exact, for tests: core/testing/_polled.cpp).
//
//   mvx::PollGaps gaps;
//   kernel(..., gaps.check());
//   gaps.done();
//   gaps.longest()   // in ns: the kernel answers Ctrl-C within about this
//
// Plain C++, no Python.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "common/stopcheck.hpp"

namespace mvx {

class PollGaps {
public:
    // Gaps in the thread's CPU time (ns), or in the values of *counter.
    explicit PollGaps(const uint64_t* counter = nullptr) : counter_(counter) { marks_.push_back(now()); }
    PollGaps(const PollGaps&) = delete;
    PollGaps& operator=(const PollGaps&) = delete;

    StopCheck check() { return StopCheck{&record, this}; }
    void done() { marks_.push_back(now()); }

    std::vector<uint64_t> gaps() const {
        std::vector<uint64_t> g;
        for (size_t k = 1; k < marks_.size(); ++k) g.push_back(marks_[k] - marks_[k - 1]);
        return g;
    }
    uint64_t longest() const {
        const std::vector<uint64_t> g = gaps();
        return g.empty() ? 0 : *std::max_element(g.begin(), g.end());
    }

private:
    uint64_t now() const {
        if (counter_ != nullptr) return *counter_;
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
    }
    static bool record(void* self) {
        auto* p = static_cast<PollGaps*>(self);
        p->marks_.push_back(p->now());
        return false;
    }

    const uint64_t* counter_;
    std::vector<uint64_t> marks_;
};

}  // namespace mvx
