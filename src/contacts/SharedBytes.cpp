#include "src/contacts/SharedBytes.h"

#include <new>
#include <utility>

namespace newapi {

const CSharedBytes& EmptyBytes() {
  // Made on first use (thread-safe) and never destroyed: a part released during the
  // process's exit may still hold it. It lives in static storage and owns nothing on the
  // heap (a pointer that shares no ownership), so a module unloaded by its host leaves no
  // block behind.
  alignas(CByteString) static unsigned char bytesStorage[sizeof(CByteString)];
  alignas(CSharedBytes) static unsigned char emptyStorage[sizeof(CSharedBytes)];
  static const CSharedBytes* const empty = [] {
    const auto* bytes = new (bytesStorage) const CByteString();
    return new (emptyStorage) const CSharedBytes(std::shared_ptr<const void>(), bytes);
  }();
  return *empty;
}

CSharedBytes MakeBytes(const BYTE* data, std::size_t size) {
  if (data == nullptr || size == 0) {
    return EmptyBytes();
  }
  return std::make_shared<const CByteString>(data, data + size);
}

CSharedBytes MakeBytes(CByteString bytes) {
  if (bytes.empty()) {
    return EmptyBytes();
  }
  return std::make_shared<const CByteString>(std::move(bytes));
}

}  // namespace newapi
