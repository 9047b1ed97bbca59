#include "platform/IThread.h"

#include <sched.h>
#include <unistd.h>

#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "platform/IException.h"

// What the thread object and its thread share. The thread records its id when it starts and marks
// itself finished before it ends, both under the lock; so a priority is set only on a thread that
// is alive, never on an id the system may have handed to another thread since.
struct IThread::Control {
  std::mutex mutex;
  pid_t tid = 0;  // 0 until the thread has started
  bool finished = false;
  int pendingPolicy = -1;  // asked for before the thread started; it applies it itself
};

namespace {

std::atomic<int> running{0};

// The level is OS/2's delta within a class; Linux's normal and idle policies have no levels.
int policyOf(IApplication::PriorityClass priorityClass) {
  return priorityClass == IApplication::idleTime ? SCHED_IDLE : SCHED_OTHER;
}

void applyPolicy(pid_t tid, int policy) {
  const sched_param parameters{};
  // A policy is a wish: a refusal (leaving the idle policy needs the right to raise one's nice
  // value) leaves the thread as it was.
  sched_setscheduler(tid, policy, &parameters);
}

void runThread(const std::shared_ptr<IThread::Control>& control, IReference<IThreadFn> job) {
  {
    std::lock_guard<std::mutex> lock(control->mutex);
    control->tid = gettid();
    if (control->pendingPolicy >= 0) applyPolicy(0, control->pendingPolicy);
  }
  job->run();
  job = IReference<IThreadFn>();  // the job goes here when this was its last reference
  {
    std::lock_guard<std::mutex> lock(control->mutex);
    control->finished = true;
  }
  running.fetch_sub(1);
}

}  // namespace

IThread::IThread(const IReference<IThreadFn>& fn, bool /*initializeWindowSystem: nothing to do here*/)
    : control_(std::make_shared<Control>()) {
  // Counted from here, so a caller that looks right after the start already sees the thread.
  running.fetch_add(1);
  try {
    std::thread(runThread, control_, fn).detach();
  } catch (const std::exception& e) {  // no thread (system_error), or no memory for its start (bad_alloc)
    running.fetch_sub(1);
    throw IException(std::string("Unable to start a thread: ") + e.what());
  }
}

IThread::~IThread() = default;

void IThread::setPriority(IApplication::PriorityClass priorityClass, long /*level*/) {
  if (priorityClass == IApplication::noChange) return;
  const int policy = policyOf(priorityClass);
  std::lock_guard<std::mutex> lock(control_->mutex);
  if (control_->finished) return;
  if (control_->tid == 0) {
    control_->pendingPolicy = policy;
  } else {
    applyPolicy(control_->tid, policy);
  }
}

int IThread::runningCount() { return running.load(); }
