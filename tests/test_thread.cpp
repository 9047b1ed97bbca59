#include <sched.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <new>
#include <thread>
#include <vector>

#include "platform/IApplication.h"
#include "platform/IException.h"
#include "platform/IThread.h"

namespace {
// 0: every allocation succeeds; n: the n-th operator new from now throws std::bad_alloc.
std::atomic<unsigned> failingNew{0};
}  // namespace

// This binary's allocations, so that a test can make one of them fail.
void* operator new(std::size_t size) {
  for (unsigned n = failingNew.load(); n != 0;) {
    if (failingNew.compare_exchange_weak(n, n - 1)) {
      if (n == 1) throw std::bad_alloc();
      break;
    }
  }
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using namespace std::chrono_literals;

// A job that waits for the test's go, reports from inside run(), and tells when it is destroyed.
struct Probe {
  std::promise<void> started;
  std::promise<void> go;
  std::promise<std::thread::id> ranOn;
  std::promise<int> policyInRun;
  std::promise<bool> destroyedAfterRun;
};

class ProbeJob : public IThreadFn {
 public:
  explicit ProbeJob(Probe& probe) : probe_(probe) {}
  ~ProbeJob() override { probe_.destroyedAfterRun.set_value(runReturned_); }
  void run() override {
    probe_.started.set_value();
    probe_.go.get_future().wait_for(10s);
    probe_.ranOn.set_value(std::this_thread::get_id());
    probe_.policyInRun.set_value(sched_getscheduler(0));
    runReturned_ = true;  // the destructor reads it after run() has returned
  }

 private:
  Probe& probe_;
  bool runReturned_ = false;
};

template <class T>
T waitFor(std::future<T>& future) {
  EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
  return future.get();
}

// Waits, bounded, until no thread started here runs any more.
void waitForNoneRunning() {
  for (int i = 0; i < 1000 && IThread::runningCount() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(IThread::runningCount(), 0);
}

TEST(IThread, RunsTheJobOnAnotherThreadAndDestroysItAfterwards) {
  waitForNoneRunning();
  Probe probe;
  auto ranOn = probe.ranOn.get_future();
  auto destroyed = probe.destroyedAfterRun.get_future();
  {
    IThread thread(IReference<IThreadFn>(new ProbeJob(probe)));
    EXPECT_EQ(IThread::runningCount(), 1);
  }
  // The thread object is gone; the thread still waits for its go.
  EXPECT_EQ(IThread::runningCount(), 1);
  probe.go.set_value();
  EXPECT_NE(waitFor(ranOn), std::this_thread::get_id());
  EXPECT_TRUE(waitFor(destroyed));
  waitForNoneRunning();
}

TEST(IThread, PriorityClassReachesTheRunningThread) {
  const int inherited = sched_getscheduler(0);
  struct Row {
    const char* name;
    bool onceRunning;  // else right after the start, as the search sets it, maybe before the thread began
    std::vector<IApplication::PriorityClass> settings;
    int expected;
  };
  const Row rows[] = {
      {"not set: inherited", false, {}, inherited},
      {"idle time at the start", false, {IApplication::idleTime}, SCHED_IDLE},
      {"idle time once running", true, {IApplication::idleTime}, SCHED_IDLE},
      {"no change keeps idle time", true, {IApplication::idleTime, IApplication::noChange}, SCHED_IDLE},
      {"regular again at the start", false, {IApplication::idleTime, IApplication::regular}, SCHED_OTHER},
      {"regular again once running", true, {IApplication::idleTime, IApplication::regular}, SCHED_OTHER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Probe probe;
    auto started = probe.started.get_future();
    auto policy = probe.policyInRun.get_future();
    auto destroyed = probe.destroyedAfterRun.get_future();
    IThread thread(IReference<IThreadFn>(new ProbeJob(probe)));
    if (row.onceRunning) waitFor(started);
    for (IApplication::PriorityClass setting : row.settings) thread.setPriority(setting, 0);
    probe.go.set_value();
    EXPECT_EQ(waitFor(policy), row.expected);
    waitFor(destroyed);
  }
  EXPECT_EQ(sched_getscheduler(0), inherited);  // the caller's own policy is untouched
  waitForNoneRunning();
}

TEST(IThread, PriorityOfAThreadThatEndedChangesNothing) {
  Probe probe;
  auto destroyed = probe.destroyedAfterRun.get_future();
  const int before = sched_getscheduler(0);
  IThread thread(IReference<IThreadFn>(new ProbeJob(probe)));
  probe.go.set_value();
  waitFor(destroyed);
  waitForNoneRunning();
  thread.setPriority(IApplication::idleTime, 0);
  EXPECT_EQ(sched_getscheduler(0), before);
}

// Regression: a thread start that ran out of memory left the thread counted as running for good
// (so the program took a live worker for granted at its end) and threw past the IException callers expect.
TEST(IThread, AStartWithoutMemoryForTheThreadIsNoRunningThread) {
  waitForNoneRunning();
  Probe probe;
  auto destroyed = probe.destroyedAfterRun.get_future();
  IReference<IThreadFn> job(new ProbeJob(probe));
  failingNew = 2;  // the thread's shared state first, then the start of the thread itself
  EXPECT_THROW(IThread thread(job), IException);
  failingNew = 0;
  EXPECT_EQ(IThread::runningCount(), 0);
  job = IReference<IThreadFn>();
  EXPECT_FALSE(waitFor(destroyed));  // released without ever running
}

}  // namespace
