// Stream writes, commits, aborts and reads on a phone image, through the device-access
// functions, checked against a model of what must be stored.
//
// One small image is built for the process. Each input is a little program: every step takes
// a byte for what to do and more bytes for its arguments (a missing byte reads as 0): select
// a class, write bytes at an offset (appending, overlapping, past the end, or from the start),
// commit, abort, read at an offset through a handle in any cache mode or through a second
// handle, change the cache mode, or change a stream behind the library's back as another
// process would. After every step the codes and contents must be the model's: a commit makes
// exactly what was written the stream's content in the file at once, an abort or a refused
// commit changes nothing, and every reader sees only committed content.
//
// Every input starts from the same state: what a step changed in the file is put back, and
// the handles lose their selections, cache modes and pending writes, before the next input.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/suite/FuzzScratch.h"
#include "platform/win/WinError.h"
#include "suite/host/image/ImageBuilder.h"
#include "suite/host/image/ImageDescription.h"
#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

namespace {

constexpr DWORD kStreams = 4;

// Two capabilities, so pending writes of one are kept apart from the other's; in the first,
// a read-only class beside a writable one, so a stream can be begun in one class and the
// selection moved to the other.
constexpr const char* kDescription = R"(
source phone
  uid 1 0x0F0F
  label "Fuzz Phone"
  capability 256
  capability 512
  class SRCCLASS_PHONEBOOKME
    stream 0 hex 00
    stream 1 text "one"
    stream 2 hex
    stream 3 text "three three"
  class SRCCLASS_PHONEBOOKSIM
    param SRCPARAM_DISABLEDOPS u32 1
    stream 0 text "locked"
    stream 1 hex 0102
    stream 2 hex
    stream 3 text "the last"
  class SRCCLASS_SMSSTORAGEME
    stream 0 text "a message"
    stream 1 hex
    stream 2 hex ff
    stream 3 hex 00000000
)";

constexpr std::array<DWORD, 2> kCapabilities = {CAPABILITY_PHONEBOOK, CAPABILITY_SMS};
constexpr std::array<DWORD, 3> kClasses = {SRCCLASS_PHONEBOOKME, SRCCLASS_PHONEBOOKSIM, SRCCLASS_SMSSTORAGEME};

bool IsReadOnly(DWORD classId) { return classId == SRCCLASS_PHONEBOOKSIM; }

using Content = std::vector<BYTE>;

struct SFixture {
  HSOURCE handle = 0;  // the handle the program drives
  HSOURCE second = 0;  // reads only, stream by stream for phonebooks, cached for messages
  std::unique_ptr<CPhoneImage> file;  // a connection of its own, as another process has
  std::int64_t row = 0;
  std::map<DWORD, std::array<Content, kStreams>> baseline;
};

SFixture& Fixture() {
  static SFixture* fixture = [] {
    const std::string& scratch = fuzz_suite::ScratchFolder();
    const std::string phones = scratch + "/phones";
    FUZZ_CHECK(::mkdir(phones.c_str(), 0700) == 0);
    ::setenv("VORSHELL_PHONES", phones.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
    ::setenv("XDG_STATE_HOME", scratch.c_str(), 0);

    SImageDescription description;
    std::string error;
    FUZZ_CHECK(ParseImageDescription(kDescription, "fuzz", &description, &error) == 0);
    const std::string path = phones + "/fuzz.vorphone";
    FUZZ_CHECK(BuildImage(description, path, false, &error) == 0);

    auto* made = new SFixture();
    std::string message;
    FUZZ_CHECK(CPhoneImage::Open(path, &made->file, &message) == 0);
    std::vector<SImageSourceInfo> sources;
    FUZZ_CHECK(made->file->LoadSources(sources) == 0 && sources.size() == 1);
    made->row = sources[0].rowId;
    for (const SDescribedClass& klass : description.sources[0].classes) {
      for (DWORD s = 0; s < kStreams; ++s) {
        made->baseline[klass.classId][s] = klass.streams.at(s);
      }
    }

    std::vector<DWORD> ids;
    FUZZ_CHECK(g_SourceStorage.EnumSources(ids, 0xFFFFFFFF) == 0 && ids.size() == 1);
    FUZZ_CHECK(vorOpenSource(&made->handle, ids[0]) == 0);
    FUZZ_CHECK(vorOpenSource(&made->second, ids[0]) == 0);
    FUZZ_CHECK(vorCacheControl(made->second, CAPABILITY_PHONEBOOK, VOR_CACHE_STREAM_BY_STREAM) == 0);
    FUZZ_CHECK(vorCacheControl(made->second, CAPABILITY_SMS, VOR_CACHE_NORMAL) == 0);
    return made;
  }();
  return *fixture;
}

class CReader {
public:
  CReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool AtEnd() const { return m_position >= m_size; }
  BYTE Next() { return m_position < m_size ? m_data[m_position++] : 0; }
  // Up to `count` of the remaining bytes, as they are.
  Content Take(std::size_t count) {
    count = std::min(count, m_size - std::min(m_position, m_size));
    Content bytes(m_data + m_position, m_data + m_position + count);
    m_position += count;
    return bytes;
  }

private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_position = 0;
};

struct SPending {
  DWORD classId = 0;
  Content data;
};

// What the image and the driven handle must hold.
struct SModel {
  std::map<DWORD, std::array<Content, kStreams>> committed;
  std::map<std::pair<DWORD, DWORD>, SPending> pending;  // by (capability, stream)
  std::map<DWORD, DWORD> selected;                      // capability -> class; none when missing
};

DWORD ClassesOf(DWORD capability, std::vector<DWORD>* classes) {
  classes->clear();
  for (DWORD classId : kClasses) {
    if (ClassCapability(classId) == capability) {
      classes->push_back(classId);
    }
  }
  return static_cast<DWORD>(classes->size());
}

void CheckRead(HSOURCE handle, DWORD capability, DWORD stream, DWORD offset, DWORD wanted, DWORD classId,
               const SModel& model) {
  DWORD size = 0;
  const DWORD sized = vorReadStream(handle, capability, stream, 0, 0, nullptr, &size);
  if (stream >= kStreams) {
    FUZZ_CHECK(sized == VOR_E_NO_SUCH_STREAM);
    return;
  }
  const Content& content = model.committed.at(classId)[stream];
  FUZZ_CHECK(sized == 0 && size == content.size());
  Content buffer(wanted + 1, 0xA5);
  DWORD got = wanted;
  FUZZ_CHECK(vorReadStream(handle, capability, stream, offset, 0, buffer.data(), &got) == 0);
  const std::size_t from = std::min<std::size_t>(offset, content.size());
  const std::size_t count = std::min<std::size_t>(wanted, content.size() - from);
  FUZZ_CHECK(got == count);
  FUZZ_CHECK(std::equal(content.begin() + from, content.begin() + from + count, buffer.begin()));
  FUZZ_CHECK(std::all_of(buffer.begin() + count, buffer.end(), [](BYTE b) { return b == 0xA5; }));
}

void Step(CReader& in, SFixture& fixture, SModel& model) {
  const BYTE op = in.Next() % 8;
  const DWORD capability = kCapabilities[in.Next() % kCapabilities.size()];
  std::vector<DWORD> classes;
  ClassesOf(capability, &classes);
  const auto selected = model.selected.find(capability);
  const bool hasClass = selected != model.selected.end();
  switch (op) {
    case 0: {  // select: one of the capability's classes, none, another capability's, a missing one
      const BYTE choice = in.Next() % (classes.size() + 3);
      if (choice < classes.size()) {
        FUZZ_CHECK(vorSelectClass(fixture.handle, capability, classes[choice]) == 0);
        model.selected[capability] = classes[choice];
      } else if (choice == classes.size()) {
        FUZZ_CHECK(vorSelectClass(fixture.handle, capability, SRCCLASS_GLOBAL) == 0);
        model.selected.erase(capability);
      } else if (choice == classes.size() + 1) {
        const DWORD other = capability == CAPABILITY_SMS ? SRCCLASS_PHONEBOOKME : SRCCLASS_SMSSTORAGEME;
        FUZZ_CHECK(vorSelectClass(fixture.handle, capability, other) == ERROR_INVALID_PARAMETER);
      } else {
        const DWORD missing = capability == CAPABILITY_SMS ? SRCCLASS_SENTITEMS : SRCCLASS_PHONEBOOKMEDIALED;
        FUZZ_CHECK(vorSelectClass(fixture.handle, capability, missing) == VOR_E_NO_SUCH_CLASS);
      }
      return;
    }
    case 1: {  // write a piece
      const DWORD stream = in.Next() % kStreams;
      const BYTE how = in.Next();
      const BYTE distance = in.Next();
      Content piece = in.Take(in.Next());
      const auto key = std::make_pair(capability, stream);
      auto found = model.pending.find(key);
      const std::size_t length = found == model.pending.end() ? 0 : found->second.data.size();
      DWORD offset = 0;
      switch (how % 4) {
        case 0: offset = static_cast<DWORD>(length); break;
        case 1: offset = static_cast<DWORD>(length - std::min<std::size_t>(distance, length)); break;
        case 2: offset = static_cast<DWORD>(length + 1 + distance); break;
        default: offset = 0; break;
      }
      DWORD size = static_cast<DWORD>(piece.size());
      const BYTE none = 0;
      const DWORD code =
          vorWriteStream(fixture.handle, capability, stream, offset, piece.empty() ? &none : piece.data(), &size);
      if (!hasClass) {
        FUZZ_CHECK(code == VOR_E_NO_SUCH_CLASS);
        return;
      }
      // A stream begun in another class starts again in this one, even when the write fails.
      if (found != model.pending.end() && found->second.classId != selected->second) {
        model.pending.erase(found);
        found = model.pending.end();
      }
      if (found == model.pending.end()) {
        found = model.pending.emplace(key, SPending{selected->second, {}}).first;
      }
      Content& pending = found->second.data;
      if (offset > pending.size()) {
        FUZZ_CHECK(code == ERROR_INVALID_PARAMETER);
        return;
      }
      FUZZ_CHECK(code == 0);
      if (offset + piece.size() > pending.size()) {
        pending.resize(offset + piece.size());
      }
      std::copy(piece.begin(), piece.end(), pending.begin() + offset);
      return;
    }
    case 2: {  // commit
      const DWORD stream = in.Next() % kStreams;
      const DWORD code = vorWriteStream(fixture.handle, capability, stream, 0, nullptr, nullptr);
      const auto key = std::make_pair(capability, stream);
      const auto found = model.pending.find(key);
      if (found == model.pending.end() && !hasClass) {
        FUZZ_CHECK(code == VOR_E_NO_SUCH_CLASS);
        return;
      }
      // The pending bytes go into the class they were written for, whatever is selected now.
      const DWORD classId = found != model.pending.end() ? found->second.classId : selected->second;
      if (IsReadOnly(classId)) {
        FUZZ_CHECK(code == ERROR_ACCESS_DENIED);
      } else {
        FUZZ_CHECK(code == 0);
        model.committed[classId][stream] = found != model.pending.end() ? found->second.data : Content();
        model.pending.erase(key);
      }
      Content stored;
      bool inFile = false;
      FUZZ_CHECK(fixture.file->ReadStream(fixture.row, classId, stream, stored, &inFile) == 0 && inFile);
      FUZZ_CHECK(stored == model.committed[classId][stream]);
      return;
    }
    case 3: {  // abort
      const DWORD stream = in.Next() % kStreams;
      FUZZ_CHECK(vorWriteStream(fixture.handle, capability, stream, VOR_STREAM_ABORT_OFFSET, nullptr, nullptr) == 0);
      model.pending.erase(std::make_pair(capability, stream));
      return;
    }
    case 4: {  // read through the driven handle, one past the last stream too
      const DWORD stream = in.Next() % (kStreams + 1);
      const DWORD offset = in.Next();
      const DWORD wanted = in.Next();
      if (!hasClass) {
        DWORD size = 0;
        FUZZ_CHECK(vorReadStream(fixture.handle, capability, stream, 0, 0, nullptr, &size) == VOR_E_NO_SUCH_CLASS);
        return;
      }
      CheckRead(fixture.handle, capability, stream, offset, wanted, selected->second, model);
      DWORD count = 0;
      DWORD size = sizeof count;
      FUZZ_CHECK(vorGetParameter(fixture.handle, capability, SRCPARAM_STREAMCOUNT, &count, &size) == 0);
      FUZZ_CHECK(count == kStreams);
      return;
    }
    case 5: {  // cache mode of the driven handle
      static constexpr DWORD kModes[] = {VOR_CACHE_NORMAL, VOR_CACHE_INVALIDATE, VOR_CACHE_READ_THROUGH,
                                         VOR_CACHE_STREAM_BY_STREAM, 1};
      const DWORD mode = kModes[in.Next() % (sizeof kModes / sizeof kModes[0])];
      FUZZ_CHECK(vorCacheControl(fixture.handle, capability, mode) == (mode == 1 ? ERROR_INVALID_PARAMETER : 0u));
      return;
    }
    case 6: {  // read through the second handle
      const DWORD classId = classes[in.Next() % classes.size()];
      const DWORD stream = in.Next() % (kStreams + 1);
      const DWORD offset = in.Next();
      const DWORD wanted = in.Next();
      FUZZ_CHECK(vorSelectClass(fixture.second, capability, classId) == 0);
      CheckRead(fixture.second, capability, stream, offset, wanted, classId, model);
      return;
    }
    default: {  // another process changes a stream; an invalidation makes it seen at once
      const DWORD classId = classes[in.Next() % classes.size()];
      const DWORD stream = in.Next() % kStreams;
      Content content = in.Take(in.Next());
      FUZZ_CHECK(fixture.file->WriteStream(fixture.row, classId, stream, content.data(), content.size()) == 0);
      model.committed[classId][stream] = std::move(content);
      FUZZ_CHECK(vorCacheControl(fixture.handle, capability, VOR_CACHE_INVALIDATE) == 0);
      FUZZ_CHECK(vorCacheControl(fixture.second, capability, VOR_CACHE_INVALIDATE) == 0);
      return;
    }
  }
}

// Puts the file and the handles back the way every input finds them.
void Restore(SFixture& fixture, const SModel& model) {
  for (DWORD capability : kCapabilities) {
    for (DWORD stream = 0; stream < kStreams; ++stream) {
      FUZZ_CHECK(vorWriteStream(fixture.handle, capability, stream, VOR_STREAM_ABORT_OFFSET, nullptr, nullptr) == 0);
    }
    FUZZ_CHECK(vorSelectClass(fixture.handle, capability, SRCCLASS_GLOBAL) == 0);
    FUZZ_CHECK(vorCacheControl(fixture.handle, capability, VOR_CACHE_NORMAL) == 0);
  }
  bool changed = false;
  for (const auto& [classId, streams] : model.committed) {
    for (DWORD stream = 0; stream < kStreams; ++stream) {
      const Content& original = fixture.baseline.at(classId)[stream];
      if (streams[stream] != original) {
        FUZZ_CHECK(fixture.file->WriteStream(fixture.row, classId, stream, original.data(), original.size()) == 0);
        changed = true;
      }
    }
  }
  if (changed) {
    for (DWORD capability : kCapabilities) {
      FUZZ_CHECK(vorCacheControl(fixture.handle, capability, VOR_CACHE_INVALIDATE) == 0);
      FUZZ_CHECK(vorCacheControl(fixture.second, capability, VOR_CACHE_INVALIDATE) == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SFixture& fixture = Fixture();
  SModel model;
  model.committed = fixture.baseline;
  CReader in(data, size);
  // Bounded, so a long input cannot turn into a slow one.
  for (int steps = 0; steps < 64 && !in.AtEnd(); ++steps) {
    Step(in, fixture, model);
  }
  Restore(fixture, model);
  return 0;
}
