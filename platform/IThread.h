// Worker threads. A thread runs an IThreadFn held through IReference; the job is destroyed when
// its last reference goes, after run() has returned. Threads are detached: nothing waits for them.
#pragma once

#include <atomic>
#include <memory>

#include "platform/IApplication.h"

class IRefCounted {
 public:
  virtual ~IRefCounted() = default;
  void addRef() { count_.fetch_add(1, std::memory_order_relaxed); }
  void removeRef() {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  std::atomic<int> count_{0};
};

class IThreadFn : public IRefCounted {
 public:
  virtual void run() = 0;
};

// Intrusive reference-counting handle.
template <class T>
class IReference {
 public:
  IReference() = default;
  explicit IReference(T* p) : p_(p) { if (p_) p_->addRef(); }
  IReference(const IReference& o) : p_(o.p_) { if (p_) p_->addRef(); }
  IReference& operator=(IReference o) { std::swap(p_, o.p_); return *this; }
  ~IReference() { if (p_) p_->removeRef(); }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

class IThread {
 public:
  // Starts a new thread at once, which calls fn->run(). Throws IException when no thread can be made.
  explicit IThread(const IReference<IThreadFn>& fn, bool initializeWindowSystem = true);
  // The thread object goes; the thread keeps running.
  ~IThread();
  IThread(const IThread&) = delete;
  IThread& operator=(const IThread&) = delete;

  // idleTime puts the running thread into Linux's SCHED_IDLE policy; other classes restore SCHED_OTHER.
  // Nothing happens when the thread has already ended.
  void setPriority(IApplication::PriorityClass priorityClass, long level);

  // Number of threads started here that have not finished: run() has not returned, or the thread
  // is still letting go of its reference to the job.
  static int runningCount();

  struct Control;

 private:
  std::shared_ptr<Control> control_;
};
