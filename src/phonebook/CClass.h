// One class of a data source (a phonebook, a call list, a message folder) held in memory: its
// numbered device streams, each decoded into a class stream object, read from the device
// either directly (ReadClass) or after the device library has cached the whole class
// (SafeReadClass).
//
// The class owns its stream objects from AddStream until FreeContent, RemoveStream or
// destruction. CClass itself creates no stream objects: a subclass (CPhonebook) returns one
// per stream number from CreateStreamObject.
//
// A class is used by one thread at a time. Progress calls come on the reading thread.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/win/WinTypes.h"
#include "src/streams/CClassStream.h"
#include "suite/vormina/VorminaApi.h"

class CInputVorStream;

// Sent synchronously to the host's main window after SafeReadClass has read a class:
// wParam = the number of the source behind the handle, lParam = the class.
inline constexpr UINT WM_VOR_CLASS_CACHED = 0x574;

// Streams are addressed by 16-bit ids; a class cannot have more than this many.
inline constexpr DWORD kMaxClassStreams = 0x10000;

class CClass {
public:
  // Progress of ReadClass.
  class CReadClassProgress {
  public:
    virtual void OnCount(DWORD count) = 0;
    // `position` streams have been read.
    virtual void OnPosition(DWORD position) = 0;

  protected:
    ~CReadClassProgress() = default;
  };

  // Progress of SafeReadClass: the library counts the streams, fills its cache, and then the
  // streams are decoded from that cache.
  class CSafeReadClassProgress {
  public:
    // The library reported progress while counting the streams.
    virtual void OnAnnounce(DWORD value) = 0;
    virtual void OnCount(DWORD count) = 0;
    // The library has cached `position` streams; the other values are passed on unread.
    virtual void OnCachePosition(DWORD position, DWORD value2, DWORD value3, DWORD value4, DWORD value5) = 0;
    // `position` streams have been decoded.
    virtual void OnReadPosition(DWORD position) = 0;

  protected:
    ~CSafeReadClassProgress() = default;
  };

  // Progress of the caching step of SafeReadClass.
  class CCacheProgress {
  public:
    virtual void OnCountProgress(DWORD value) = 0;
    virtual void OnCount(DWORD count) = 0;
    virtual void OnCachePosition(DWORD position, DWORD value2, DWORD value3, DWORD value4, DWORD value5) = 0;

  protected:
    ~CCacheProgress() = default;
  };

  using StreamMap = std::map<DWORD, CClassStream*>;
  // The owned streams, ascending by number. A sorted array rather than a tree: a phonebook
  // is walked in number order far more often than it is changed, and a walk over an array
  // does not chase a pointer per entry.
  using StreamSlot = std::pair<DWORD, std::unique_ptr<CClassStream>>;
  using StreamSlots = std::vector<StreamSlot>;

  explicit CClass(DWORD capability) : m_capability(capability) {}
  // Frees the content of every stream, then the streams.
  virtual ~CClass();
  CClass(const CClass&) = delete;
  CClass& operator=(const CClass&) = delete;

  // Called after a read that ended without error.
  virtual void OnReadComplete() {}
  // Runs every stream's FreeContent (a failure is logged "Unable to free stream content, error
  // 0x%08X" and kept as the result, the others still run), deletes the streams and empties
  // the class.
  virtual DWORD FreeContent();
  // A new stream object for that stream number, or null (CClass makes none).
  [[nodiscard]] virtual std::unique_ptr<CClassStream> CreateStreamObject(DWORD streamNumber);
  // The stream object of that stream number decoded from `input` (opened on that stream),
  // with ProcessStream's result in `code`; null when none could be made (code untouched).
  // CClass makes it with CreateStreamObject and then decodes it; a class whose streams can
  // be made and decoded in one step does so here.
  [[nodiscard]] virtual std::unique_ptr<CClassStream> ReadStreamObject(DWORD streamNumber, CInputStream& input,
                                                                       CMemBuffer& scratch, DWORD& code);

  // Selects the class and decodes every stream of it into a new stream object. A stream that
  // cannot be opened or decoded is still added, with status flag 0x4 (not read), and the loop
  // goes on; the result is the last code met. 11006 (cancelled) ends the loop at once.
  // Streams already held are not removed first: read into a new or emptied class.
  [[nodiscard]] DWORD ReadClass(HSOURCE source, DWORD classId, CReadClassProgress* progress);
  // As ReadClass, but the library first fills its cache with the whole class (invalidated
  // first when asked). 11004, 11006 and 11009 while caching end the read before any stream is
  // decoded. When caching fails otherwise and the source allows it (SRCPARAM_PERSTREAMFALLBACK
  // not 0, or not readable), the streams are read one by one instead and the cache mode is
  // reset afterwards. On success the host's main window gets WM_VOR_CLASS_CACHED, sent
  // synchronously through the notifier of ClassCachedNotifier.h.
  [[nodiscard]] DWORD SafeReadClass(HSOURCE source, DWORD classId, bool invalidate, CSafeReadClassProgress* progress);

  // Inserts the stream under its stream number and takes it over (the pointer becomes null).
  // When the number is in use, the stream that is there stays, the new one is not taken
  // (the pointer stays set, the caller still owns it) and 0 is returned. Out of memory:
  // "CClass::AddStream() ran out of memory", 8, nothing taken.
  [[nodiscard]] DWORD AddStream(std::unique_ptr<CClassStream>& stream);
  // All streams in ascending stream-number order (the array is cleared first). Out of memory:
  // "CClass::GetSortedStreams() ran out of memory", 8.
  [[nodiscard]] DWORD GetSortedStreams(std::vector<CClassStream*>& streams) const;
  // The streams whose numbers lie in [low, high], ascending (the array is cleared first).
  void GetStreamsInRange(std::vector<CClassStream*>& streams, DWORD low, DWORD high) const;
  // Takes the stream out without freeing it; the caller becomes its owner. Null when there is
  // none under that number.
  [[nodiscard]] std::unique_ptr<CClassStream> RemoveStream(DWORD streamNumber);
  // Puts the stream under that number. The stream held there before (if any) is handed back
  // to the caller instead of being deleted or lost.
  [[nodiscard]] std::unique_ptr<CClassStream> SetStream(DWORD streamNumber, std::unique_ptr<CClassStream> stream);
  // A copy of the number-to-stream map; the streams stay owned by the class.
  void GetStreams(StreamMap& streams) const;
  // SetModified(state) on every stream whose number is below `limit`.
  void SetStreamsModified(bool state, DWORD limit);
  // Erases an entry while its number stays in use: when the stream is not empty, marks it
  // modified and frees its content.
  static void ClearStream(CClassStream& stream);

  [[nodiscard]] CClassStream* FindStream(DWORD streamNumber) const;
  [[nodiscard]] std::size_t GetStreamCount() const { return m_streams.size(); }
  [[nodiscard]] DWORD GetCapability() const { return m_capability; }

protected:
  // The owned streams by number, for subclasses that walk them.
  const StreamSlots& Streams() const { return m_streams; }
  // Exchanges the streams under two numbers that are both in use, stream ids included, so
  // each stays filed under its own id. False when either number is not in use.
  bool SwapStreams(DWORD first, DWORD second);

private:
  // The reading shared by both entry points.
  [[nodiscard]] DWORD ReadStreams(HSOURCE source, DWORD classId, CInputVorStream& input,
                                  CReadClassProgress* progress);
  // Selects, invalidates when asked, counts and caches the class.
  [[nodiscard]] DWORD FillCache(HSOURCE source, DWORD classId, bool invalidate, CCacheProgress* progress);

  // The slot of that number, or of the first number above it.
  [[nodiscard]] StreamSlots::iterator LowerBound(DWORD streamNumber);
  [[nodiscard]] StreamSlots::const_iterator LowerBound(DWORD streamNumber) const;

  StreamSlots m_streams;
  DWORD m_capability;
};
