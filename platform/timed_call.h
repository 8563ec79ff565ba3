// CallWithin: a blocking call that may hang (a name look-up, a network
// share that does not answer) run on a thread of its own, with a bounded
// wait for its result. A call that finishes in time has ended its thread
// when CallWithin returns. When the wait runs out the thread is left to
// finish alone and its result is dropped, so `work` must own everything it
// touches (capture by value). Any thread may call it; nothing is raised but
// what `work` raises when it finishes in time, or std::system_error when no
// thread can be started.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

// The result of `work`, or nullopt when it did not finish within `ms`
// milliseconds (0 or less: runs it on the calling thread, without limit).
template <typename T>
std::optional<T> CallWithin(int ms, std::function<T()> work) {
  if (ms <= 0) return work();
  struct TShared {
    std::mutex Mutex;
    std::condition_variable Done;
    std::optional<T> Result;
    std::exception_ptr Error;
    bool Finished = false;
  };
  auto shared = std::make_shared<TShared>();
  std::thread thread([shared, work = std::move(work)] {
    std::optional<T> result;
    std::exception_ptr error;
    try {
      result = work();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(shared->Mutex);
    shared->Result = std::move(result);
    shared->Error = error;
    shared->Finished = true;
    shared->Done.notify_all();
  });
  std::unique_lock<std::mutex> lock(shared->Mutex);
  if (!shared->Done.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return shared->Finished; })) {
    thread.detach();
    return std::nullopt;
  }
  lock.unlock();
  // Joined, not let go: with the Windows threads library, a thread detached
  // while it was starting has been seen to vanish without its result, or to
  // spin in its exit for good and keep the process from ending.
  thread.join();
  if (shared->Error) std::rethrow_exception(shared->Error);
  return std::move(shared->Result);
}

}  // namespace platform
