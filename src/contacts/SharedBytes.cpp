#include "src/contacts/SharedBytes.h"

#include <utility>

namespace newapi {

const CSharedBytes& EmptyBytes() {
  // Made on first use (thread-safe) and never destroyed: a part released during the
  // process's exit may still hold it.
  static const CSharedBytes* const empty = new CSharedBytes(std::make_shared<const CByteString>());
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
