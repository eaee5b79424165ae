#pragma once
// Waiting on a condition variable without std::condition_variable::wait, whose libstdc++ 12
// symbol (GLIBCXX_3.4.30) is newer than the Blender add-on's libraries may ask for (3.4.29).
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace runner {

// As condition.wait(lock, ready): returns once ready() holds, `lock` held.
template <typename Ready>
void WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, Ready ready) {
  while (!ready()) {
    // An hour is only a bound on one wait, not a timeout: the loop waits again.
    condition.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::hours(1));
  }
}

}  // namespace runner
