// An object shared through an intrusive reference count (contacts are), and the smart pointer
// that holds one reference.
//
// The count changes atomically, so references may be taken and dropped on any thread; the
// object deletes itself when the last one goes. Everything else about the object is for one
// thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

#include "platform/win/WinTypes.h"

class CReferencedObject {
public:
  CReferencedObject& operator=(const CReferencedObject&) = delete;

  void AddRef() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference and deletes the object with the last. A release without a matching
  // AddRef is refused (the count never goes below 0), so an unbalanced caller cannot delete
  // the object under its other holders twice over.
  void Release() const noexcept;
  [[nodiscard]] DWORD GetRefCount() const noexcept { return m_refCount.load(std::memory_order_acquire); }

protected:
  CReferencedObject() = default;
  // A copy is a new object: it starts without references.
  CReferencedObject(const CReferencedObject&) noexcept {}
  virtual ~CReferencedObject() = default;

private:
  mutable std::atomic<DWORD> m_refCount{0};
};

inline void CReferencedObject::Release() const noexcept {
  DWORD count = m_refCount.load(std::memory_order_relaxed);
  do {
    if (count == 0) {
      return;
    }
  } while (!m_refCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel, std::memory_order_relaxed));
  if (count == 1) {
    delete this;
  }
}

// Holds one reference to a T (a CReferencedObject): taken on assignment, dropped on reset or
// destruction.
template <typename T>
class CReferencedObjectPtr {
public:
  CReferencedObjectPtr() noexcept = default;
  CReferencedObjectPtr(std::nullptr_t) noexcept {}  // NOLINT: null converts implicitly, as for a pointer
  // Takes a reference of its own to `object` (which may be new, with no reference yet).
  explicit CReferencedObjectPtr(T* object) noexcept : m_object(object) {
    if (m_object != nullptr) {
      m_object->AddRef();
    }
  }
  CReferencedObjectPtr(const CReferencedObjectPtr& other) noexcept : CReferencedObjectPtr(other.m_object) {}
  CReferencedObjectPtr(CReferencedObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ~CReferencedObjectPtr() { Reset(); }

  CReferencedObjectPtr& operator=(CReferencedObjectPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }

  void Reset() noexcept {
    if (T* object = std::exchange(m_object, nullptr)) {
      object->Release();
    }
  }
  void Reset(T* object) noexcept { *this = CReferencedObjectPtr(object); }

  [[nodiscard]] T* Get() const noexcept { return m_object; }
  T& operator*() const noexcept { return *m_object; }
  T* operator->() const noexcept { return m_object; }
  explicit operator bool() const noexcept { return m_object != nullptr; }
  friend bool operator==(const CReferencedObjectPtr& left, const CReferencedObjectPtr& right) noexcept {
    return left.m_object == right.m_object;
  }

private:
  T* m_object = nullptr;
};
