#pragma once
// The store's journal calls back on whatever thread made a change; a doorbell turns that
// into a queued call on the thread of the object it is open for, and into nothing once the
// object has closed it (as it does before it goes). Held in a shared_ptr by the callback,
// so a late ring finds the bell, not freed memory.

#include <QMetaObject>
#include <mutex>

template <class T>
class Doorbell {
public:
  void open(T* target) {
    std::lock_guard lock(m_mu);
    m_target = target;
  }
  void close() { open(nullptr); }

  // Queues fn(target) on the target's thread while the bell is open.
  template <class F>
  void ring(F fn) {
    // Posted under the lock, so close() cannot return while the target is being posted
    // to; a call still queued when the target goes is dropped with it.
    std::lock_guard lock(m_mu);
    if (T* target = m_target)
      QMetaObject::invokeMethod(
          target, [target, fn] { fn(target); }, Qt::QueuedConnection);
  }

private:
  std::mutex m_mu;
  T* m_target = nullptr;
};
