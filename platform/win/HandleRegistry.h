// A process-wide table that turns shared objects into 32-bit handle values.
//
// Values are never 0 and never 0xFFFFFFFF (INVALID_HANDLE_VALUE). They come from a counter
// that is scrambled by an odd multiplier (a bijection on 32 bits) and offset by a per-registry
// salt, so a value is not handed out again until 2^32 more handles have been made, small
// made-up numbers are almost never valid, and two registries (windows, icons, kernel objects)
// rarely share a value. A stale, closed or made-up value is simply not found; nothing is ever
// dereferenced from a value.
//
// The registry holds one reference to each object. Find hands out another, so an object in
// use by one thread (a wait, a read) outlives a Remove by another.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/win/WinTypes.h"

template <class Object>
class CHandleRegistry {
public:
  explicit CHandleRegistry(std::uint32_t salt) : m_salt(salt) {}
  CHandleRegistry(const CHandleRegistry&) = delete;
  CHandleRegistry& operator=(const CHandleRegistry&) = delete;

  // 0 for a null object or when every value is in use.
  [[nodiscard]] std::uint32_t Add(std::shared_ptr<Object> object) {
    if (!object) return 0;
    std::lock_guard lock(m_mutex);
    // Bounded: at most a few collisions with live values, 0 or 0xFFFFFFFF in a row.
    for (std::uint64_t attempt = 0; attempt <= m_objects.size() + 2; ++attempt) {
      const std::uint32_t value = (++m_counter * kMultiplier) + m_salt;
      if (value == 0 || value == 0xFFFFFFFFu || m_objects.count(value) != 0) continue;
      m_objects.emplace(value, std::move(object));
      return value;
    }
    return 0;
  }

  [[nodiscard]] std::shared_ptr<Object> Find(std::uint32_t value) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(value);
    return it == m_objects.end() ? nullptr : it->second;
  }

  // Null when the value is unknown or names an object of another kind.
  template <class Derived>
  [[nodiscard]] std::shared_ptr<Derived> FindAs(std::uint32_t value) const {
    return std::dynamic_pointer_cast<Derived>(Find(value));
  }

  // Returns the removed object so the caller drops the last reference outside the lock
  // (destructors may close files or call back into other registries).
  std::shared_ptr<Object> Remove(std::uint32_t value) {
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(value);
    if (it == m_objects.end()) return nullptr;
    std::shared_ptr<Object> object = std::move(it->second);
    m_objects.erase(it);
    return object;
  }

  // Removes the value only while it still names `expected`.
  std::shared_ptr<Object> RemoveIf(std::uint32_t value, const Object* expected) {
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(value);
    if (it == m_objects.end() || it->second.get() != expected) return nullptr;
    std::shared_ptr<Object> object = std::move(it->second);
    m_objects.erase(it);
    return object;
  }

  [[nodiscard]] std::size_t Size() const {
    std::lock_guard lock(m_mutex);
    return m_objects.size();
  }

private:
  static constexpr std::uint32_t kMultiplier = 0x9E3779B1u;  // odd: a bijection mod 2^32

  mutable std::mutex m_mutex;
  std::unordered_map<std::uint32_t, std::shared_ptr<Object>> m_objects;
  std::uint32_t m_counter = 0;
  std::uint32_t m_salt;
};
