#pragma once

#include <atomic>
#include <thread>

// Holds a lock on another thread from construction until destruction, so that the test thread's
// try-locks fail even on a recursive mutex.
template <typename Mutex> class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(Mutex& mutex)
        : mHolder([this, &mutex] {
              mutex.lock();
              mHeld = true;
              while (!mRelease) {
                  std::this_thread::yield();
              }
              mutex.unlock();
          }) {
        while (!mHeld) {
            std::this_thread::yield();
        }
    }
    ~LockHeldElsewhere() {
        mRelease = true;
        mHolder.join();
    }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

private:
    std::atomic<bool> mHeld{false};
    std::atomic<bool> mRelease{false};
    std::thread mHolder;
};
