// Class parameters held in memory, for tests of the parameter readers and writers: values by
// id (absent ones answer 1608), failures by id, and every write kept.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "platform/win/WinError.h"
#include "src/device/CParamSource.h"

// Planted failures are looked up before values, so an id can hold a value and still fail. The Set
// helpers and GetDWORD go straight to m_values and are not affected by the failures.
class CMemoryParamSource final : public CParamSource {
public:
  std::map<DWORD, std::vector<BYTE>> m_values;
  std::map<DWORD, DWORD> m_failures;       // GetParameter and GetParameterSize
  std::map<DWORD, DWORD> m_writeFailures;  // SetParameter
  // A size the source claims for a parameter, whatever its value holds.
  std::map<DWORD, DWORD> m_claimedSizes;

  void SetDWORD(DWORD id, DWORD value) {
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    m_values[id] = bytes;
  }
  // Stores each word low byte first: 0x0103 becomes the bytes 03 01.
  void SetWords(DWORD id, const std::vector<WORD>& words) {
    std::vector<BYTE> bytes;
    for (WORD word : words) {
      bytes.push_back(static_cast<BYTE>(word));
      bytes.push_back(static_cast<BYTE>(word >> 8));
    }
    m_values[id] = bytes;
  }
  // Succeeds only for a value of exactly four bytes; otherwise *value is left as it was.
  bool GetDWORD(DWORD id, DWORD* value) const {
    auto it = m_values.find(id);
    if (it == m_values.end() || it->second.size() != 4) {
      return false;
    }
    std::memcpy(value, it->second.data(), 4);
    return true;
  }

  // On entry *size is the room in the buffer, on success the bytes copied. If the room is too
  // small, nothing is copied and *size becomes the size needed.
  DWORD GetParameter(DWORD id, void* buffer, DWORD* size) override {
    if (auto failure = m_failures.find(id); failure != m_failures.end()) {
      return failure->second;
    }
    auto it = m_values.find(id);
    if (it == m_values.end()) {
      return ERROR_UNKNOWN_PROPERTY;
    }
    const DWORD valueSize = static_cast<DWORD>(it->second.size());
    if (*size < valueSize) {
      *size = valueSize;
      return ERROR_INSUFFICIENT_BUFFER;
    }
    // An empty vector may have a null data pointer, which must not reach memcpy.
    if (valueSize != 0) {
      std::memcpy(buffer, it->second.data(), valueSize);
    }
    *size = valueSize;
    return 0;
  }
  DWORD GetParameterSize(DWORD id, DWORD* size) override {
    if (auto failure = m_failures.find(id); failure != m_failures.end()) {
      return failure->second;
    }
    // The claim is looked up before the value, so it works for an absent id too. GetParameter
    // ignores it: with a claim of 100 and a value of 4 bytes, it still delivers 4.
    if (auto claimed = m_claimedSizes.find(id); claimed != m_claimedSizes.end()) {
      *size = claimed->second;
      return 0;
    }
    auto it = m_values.find(id);
    if (it == m_values.end()) {
      return ERROR_UNKNOWN_PROPERTY;
    }
    *size = static_cast<DWORD>(it->second.size());
    return 0;
  }
  // The bytes are copied and replace the id's earlier value; a planted failure leaves that value
  // untouched.
  DWORD SetParameter(DWORD id, const void* data, DWORD size) override {
    if (auto failure = m_writeFailures.find(id); failure != m_writeFailures.end()) {
      return failure->second;
    }
    const BYTE* bytes = static_cast<const BYTE*>(data);
    m_values[id] = std::vector<BYTE>(bytes, bytes + size);
    return 0;
  }
};
