#pragma once
// A pool of reusable objects linked through themselves (no list allocation per element).
//
// T provides `void SetNextPoolable(T*)` and `T* GetNextPoolable() const`. The pool owns the free
// elements; Acquire hands one to the caller, Release takes it back. A released element the pool
// has no room for is dropped from the free list but not deleted: callers hold plain pointers, and
// a second release through one (a message recycled twice) must find a live element that says it
// is no longer in use. Dropped elements are made ready again before any new one is made, so the
// memory held never exceeds the most elements ever in use at once; all are deleted with the pool.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"

template <class T>
class PoolManager {
 public:
  virtual ~PoolManager() = default;
  // A new element, or null when none can be made.
  virtual T* NewInstance() = 0;
  virtual void OnAcquired(T*) {}
  virtual void OnReleased(T*) {}
};

template <class T>
class ObjectPool {
 public:
  // `limit` 0 = unlimited free elements.
  ObjectPool(std::string name, std::unique_ptr<PoolManager<T>> manager, int limit = 0)
      : mName(std::move(name)), mManager(std::move(manager)), mLimit(limit < 0 ? 0 : limit) {}
  ~ObjectPool() {
    while (mRoot) {
      T* next = mRoot->GetNextPoolable();
      delete mRoot;
      mRoot = next;
    }
    for (T* e : mDropped) delete e;
  }
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  T* Acquire() {
    T* e = nullptr;
    if (mRoot) {
      e = mRoot;
      mRoot = e->GetNextPoolable();
      --mPoolCount;
    } else if (!mDropped.empty()) {
      e = mDropped.back();  // counts as new: the free list had none
      mDropped.pop_back();
      ++mNewCount;
    } else {
      e = mManager ? mManager->NewInstance() : nullptr;
      if (!e) return nullptr;
      ++mNewCount;
    }
    e->SetNextPoolable(nullptr);
    if (mManager) mManager->OnAcquired(e);
    ++mAcquireCount;
    return e;
  }

  void Release(T* e) {
    if (!e) return;
    // A second release of an element the pool holds does nothing: pooling it twice would hand it
    // out twice, and dropping it would delete it while the free list still points at it.
    bool held = std::find(mDropped.begin(), mDropped.end(), e) != mDropped.end();
    for (T* f = mRoot; f && !held; f = f->GetNextPoolable()) held = f == e;
    if (held) {
      engine::Log::warn("ObjectPool[" + mName + "]: an element was released twice; ignored");
      return;
    }
    if (mManager) mManager->OnReleased(e);
    ++mReleaseCount;
    if (mLimit == 0 || mPoolCount < mLimit) {
      e->SetNextPoolable(mRoot);
      mRoot = e;
      ++mPoolCount;
    } else {
      e->SetNextPoolable(nullptr);  // no room: dropped from the free list
      mDropped.push_back(e);
    }
  }

  void Log() const {
    engine::Log::print("ObjectPool[" + mName + "] | newCount=" + std::to_string(mNewCount) +
                       " poolCount=" + std::to_string(mPoolCount) + " | acquireCount=" + std::to_string(mAcquireCount) +
                       " releaseCount=" + std::to_string(mReleaseCount));
  }

  const std::string& name() const { return mName; }
  int poolCount() const { return mPoolCount; }
  int newCount() const { return mNewCount; }
  int acquireCount() const { return mAcquireCount; }
  int releaseCount() const { return mReleaseCount; }

 private:
  std::string mName;
  std::unique_ptr<PoolManager<T>> mManager;
  int mLimit = 0;
  T* mRoot = nullptr;
  std::vector<T*> mDropped;
  int mPoolCount = 0, mNewCount = 0, mAcquireCount = 0, mReleaseCount = 0;
};
