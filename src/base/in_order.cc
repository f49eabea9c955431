/*
 * MakeInOrder makes the even parts on the calling thread and the odd parts on a helper thread,
 * passing each odd part's text through `slot`, which holds one part at a time; `full` marks it
 * taken and `stop` tells the helper to quit. The caller emits every part in order, so with five
 * parts it makes 0, 2 and 4 while the helper makes 1 and 3. RunBoth reuses this with two parts.
 */
#include "base/in_order.h"

#include <pthread.h>

#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace base {
namespace {

// Every part is made with thread 0, and one buffer is reused across them.
void MakeAllHere(size_t parts, const MakePart& make, const EmitPart& emit) {
  LargeString out;
  for (size_t part = 0; part < parts; ++part) {
    out.clear();
    make(part, 0, out);
    emit(out);
  }
}

}  // namespace

void MakeInOrder(size_t parts, const MakePart& make, const EmitPart& emit) {
  if (parts < 2 || std::thread::hardware_concurrency() < 2) {
    MakeAllHere(parts, make, emit);
    return;
  }
  std::mutex mutex;
  std::condition_variable changed;
  LargeString slot;  // an odd part's text, made and not yet passed on
  bool full = false;
  bool stop = false;
  std::exception_ptr helper_failure;

  auto helper_work = [&] {
    LargeString out;
    for (size_t part = 1; part < parts; part += 2) {
      out.clear();
      std::exception_ptr failure;
      try {
        make(part, 1, out);
      } catch (...) {
        failure = std::current_exception();
      }
      std::unique_lock lock(mutex);
      // The helper waits until the caller has taken the previous odd part, so at most one made
      // part waits.
      changed.wait(lock, [&] { return !full || stop; });
      if (stop) return;
      // A failure travels through the slot in place of the text, and the caller rethrows it at
      // that part.
      helper_failure = failure;
      slot.swap(out);
      full = true;
      changed.notify_all();
      if (failure) return;
    }
  };
  // The second thread starts with every signal held, so that the handlers
  // (the terminal's settings, temporary files) run on the calling thread.
  std::optional<std::thread> helper;
  {
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
      helper.emplace(helper_work);
    } catch (const std::system_error&) {
      helper.reset();
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  if (!helper) {
    MakeAllHere(parts, make, emit);
    return;
  }

  std::exception_ptr failure;
  try {
    LargeString out;
    for (size_t part = 0; part < parts && !failure; ++part) {
      out.clear();
      if (part % 2 == 0) {
        make(part, 0, out);
      } else {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return full; });
        if (helper_failure) {
          failure = helper_failure;
          break;
        }
        out.swap(slot);
        full = false;
        changed.notify_all();
      }
      emit(out);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard lock(mutex);
    // Without `stop`, a helper waiting for an empty slot after the caller failed would never wake,
    // and join would hang.
    stop = true;
    changed.notify_all();
  }
  helper->join();
  if (failure) std::rethrow_exception(failure);
}

void RunBoth(const std::function<void()>& first, const std::function<void()>& second) {
  MakeInOrder(
      2, [&](size_t part, size_t /*thread*/, LargeString& /*out*/) { part == 0 ? first() : second(); },
      [](std::string_view /*out*/) {});
}

}  // namespace base
