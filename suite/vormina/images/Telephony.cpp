/*
 * Plays the network's part for phones stored in a SQLite image: calls advance on timers, rings
 * become incoming calls, USSD requests get answers and outgoing messages are recorded. Commit
 * carries out what the phone writes, Advance does what has fallen due, and Read encodes the
 * source's newest call. Call state lives in the calls table rather than in memory, so several
 * processes can work on one image, with write transactions and conditional claims keeping them
 * from doing the same work twice. The helpers that touch the database expect the image's lock to
 * be held by the public function that calls them.
 */
#include "suite/vormina/images/Telephony.h"

#include <unistd.h>

#include <mutex>

#include "suite/support/EventLog.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"

namespace telephony {
namespace {

// The call record together with what is needed to move it on: the row to update and the moment its
// present state began. That moment may be a past deadline or a ring's creation time rather than
// the time of the write.
struct SCallRow {
  std::int64_t id = 0;
  SCallRecord record;
  std::int64_t changedMs = 0;
};

// Both classes are views of the same current call, so they are read and committed alike.
bool IsCallClass(DWORD classId) {
  return classId == SRCCLASS_CALLLIST || classId == SRCCLASS_COMMANDS;
}

// Any state not listed counts as not running. The answer decides whether a dial is refused, a
// hang-up has something to end, and a ring is turned away.
bool IsCallRunning(DWORD state) {
  return state == kCallStateDialing || state == kCallStateConnecting || state == kCallStateActive ||
         state == kCallStateIncoming;
}

DWORD Seconds(std::int64_t ms) {
  // Fractions are cut off, so 15999 ms becomes 15. Start and end are kept in seconds, while
  // changed_ms stays in milliseconds so that deadlines keep their precision.
  return static_cast<DWORD>(ms / 1000);
}

// The newest call of the source; *found false when it had none. Caller holds the lock.
DWORD LatestCall(const CSqliteDb& db, std::int64_t source, SCallRow* row, bool* found) {
  CSqliteStatement query;
  // Ids grow with each insert, so the highest id is the newest call. A start or end that is NULL
  // is read as 4294967295, the largest DWORD, which keeps "not set" distinct from time 0.
  if (const DWORD code = db.Prepare(
          "SELECT id, session, state, ifnull(start, 4294967295), ifnull(end, 4294967295), number, changed_ms "
          "FROM calls WHERE source=?1 ORDER BY id DESC LIMIT 1",
          query)) {
    return code;
  }
  (void)query.BindInt(1, source);
  bool hasRow = false;
  if (const DWORD code = query.Step(&hasRow)) {
    return code;
  }
  *found = hasRow;
  // Without a call *row is left as it was, so callers look at *found before using it.
  if (hasRow) {
    row->id = query.ColumnInt(0);
    row->record.session = static_cast<DWORD>(query.ColumnInt(1));
    row->record.state = static_cast<DWORD>(query.ColumnInt(2));
    row->record.start = static_cast<DWORD>(query.ColumnInt(3));
    row->record.end = static_cast<DWORD>(query.ColumnInt(4));
    row->record.number = ImageTextToWide(query.ColumnText(5));
    row->changedMs = query.ColumnInt(6);
  }
  return 0;
}

// A null start or end pointer is bound as NULL, and coalesce then keeps the stored value. Ending a
// call thus sets its end without losing its start. The nowMs given here becomes the base of the
// next deadline.
DWORD UpdateCall(const CSqliteDb& db, std::int64_t id, DWORD state, const DWORD* start, const DWORD* end,
                 std::int64_t nowMs) {
  CSqliteStatement statement;
  if (const DWORD code = db.Prepare(
          "UPDATE calls SET state=?2, start=coalesce(?3, start), end=coalesce(?4, end), changed_ms=?5 WHERE id=?1",
          statement)) {
    return code;
  }
  (void)statement.BindInt(1, id);
  (void)statement.BindInt(2, state);
  (void)(start ? statement.BindInt(3, *start) : statement.BindNull(3));
  (void)(end ? statement.BindInt(4, *end) : statement.BindNull(4));
  (void)statement.BindInt(5, nowMs);
  return statement.Run();
}

DWORD InsertCall(const CSqliteDb& db, std::int64_t source, const char* direction, const std::u16string& number,
                 DWORD state, const DWORD* end, std::int64_t nowMs) {
  std::int64_t session = 0;
  // Session numbers run across all sources of the image: the first call gets 1, and after a
  // highest session of 7 the next gets 8. Both callers are inside a write transaction, so no other
  // process can pick the same number between this query and the insert.
  if (const DWORD code = db.QueryInt("SELECT ifnull(max(session), 0) + 1 FROM calls", &session)) {
    return code;
  }
  CSqliteStatement statement;
  if (const DWORD code = db.Prepare(
          "INSERT INTO calls(source, session, direction, number, state, start, end, changed_ms) "
          "VALUES(?1, ?2, ?3, ?4, ?5, NULL, ?6, ?7)",
          statement)) {
    return code;
  }
  (void)statement.BindInt(1, source);
  (void)statement.BindInt(2, session & 0xFFFFFFFF);
  (void)statement.BindText(3, direction);
  (void)statement.BindText(4, WideToImageText(number));
  (void)statement.BindInt(5, state);
  (void)(end ? statement.BindInt(6, *end) : statement.BindNull(6));
  (void)statement.BindInt(7, nowMs);
  return statement.Run();
}

// Applies one call command in one transaction. Hang-up and reject of a call that has ended
// already succeed without change: the far end may have ended it a moment before.
DWORD RunCallCommand(CPhoneImage& image, std::int64_t source, const SCallRecord& command) {
  const CSqliteDb& db = image.Db();
  // The write lock is taken before the state is read, so no other process can change the call
  // between the check and the update. Every early return below leaves the transaction to its
  // destructor, which rolls it back.
  CSqliteTransaction transaction(db);
  if (const DWORD code = transaction.Begin()) {
    return code;
  }
  SCallRow current;
  bool found = false;
  if (const DWORD code = LatestCall(db, source, &current, &found)) {
    return code;
  }
  const DWORD state = found ? current.record.state : kCallStateIdle;
  const std::int64_t nowMs = WallClockMs();
  const DWORD now = Seconds(nowMs);
  DWORD code = 0;
  // In a committed record the state field holds a command, not a call state.
  switch (command.state) {
    case kCallCommandDial:
      if (command.number.empty()) {
        return ERROR_INVALID_PARAMETER;
      }
      // A source has one call at a time; a new one must wait until the latest is over.
      if (IsCallRunning(state)) {
        return VOR_E_BUSY;
      }
      code = InsertCall(db, source, "out", command.number, kCallStateDialing, nullptr, nowMs);
      break;
    case kCallCommandAnswer:
      if (state != kCallStateIncoming) {
        return ERROR_INVALID_FUNCTION;
      }
      // The start is set when the call is answered, so it marks the beginning of the conversation
      // and not of the ringing.
      code = UpdateCall(db, current.id, kCallStateActive, &now, nullptr, nowMs);
      break;
    case kCallCommandReject:
    case kCallCommandHangUp:
      if (!IsCallRunning(state)) {
        return 0;
      }
      // The start is not touched, so a call that ended before it became active keeps a NULL start.
      code = UpdateCall(db, current.id, kCallStateIdle, nullptr, &now, nowMs);
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  if (code != 0) {
    return code;
  }
  if (const DWORD commit = transaction.Commit()) {
    return commit;
  }
  // Raised after the commit, so that a change that was rolled back is not announced.
  image.BumpGeneration();
  return 0;
}

DWORD AnswerUssd(CPhoneImage& image, std::int64_t source, DWORD stream, const std::vector<BYTE>& data) {
  SUssdRecord request;
  if (const DWORD code = DecodeUssdRecord(data, &request)) {
    return code;
  }
  if (request.text.empty()) {
    return ERROR_INVALID_PARAMETER;
  }
  const CSqliteDb& db = image.Db();
  CSqliteStatement query;
  if (const DWORD code = db.Prepare("SELECT answer FROM ussd WHERE source=?1 AND request=?2", query)) {
    return code;
  }
  (void)query.BindInt(1, source);
  (void)query.BindText(2, WideToImageText(request.text));
  bool hasRow = false;
  if (const DWORD code = query.Step(&hasRow)) {
    return code;
  }
  SUssdRecord answer;
  // A request missing from the table is answered with a fixed text, as a network would, rather
  // than with an error. The match is on the request's exact text.
  answer.text = hasRow ? ImageTextToWide(query.ColumnText(0)) : u"Unknown request";
  const std::vector<BYTE> bytes = EncodeUssdRecord(answer);
  // The answer waits in the class's stream 0, where the phone shows what the network said.
  return image.WriteStream(source, SRCCLASS_USSD, stream, bytes.data(), bytes.size());
}

DWORD RecordSentMessage(CPhoneImage& image, std::int64_t source, DWORD classId, DWORD stream,
                        const std::vector<BYTE>& data) {
  const CSqliteDb& db = image.Db();
  CSqliteStatement statement;
  if (const DWORD code = db.Prepare(
          "INSERT INTO sent_messages(source, class, stream, data, sent) VALUES(?1, ?2, ?3, ?4, ?5)", statement)) {
    return code;
  }
  (void)statement.BindInt(1, source);
  (void)statement.BindInt(2, classId);
  (void)statement.BindInt(3, stream);
  // This result is checked because the data has the caller's size and copying it can fail. The
  // parameter would then stay NULL, which the data column does not accept.
  if (const DWORD code = statement.BindBlob(4, data.data(), data.size())) {
    return code;
  }
  (void)statement.BindInt(5, WallClockMs() / 1000);
  if (const DWORD code = statement.Run()) {
    return code;
  }
  image.BumpGeneration();
  return 0;
}

// Durations in milliseconds, each counted from the moment the state began. ringMs serves twice:
// for an incoming call nobody answers and for a ring that no process has claimed.
struct STimings {
  std::int64_t dialMs;
  std::int64_t connectMs;
  std::int64_t ringMs;
  std::int64_t activeMs;  // 0: the far end never hangs up
};

STimings ReadTimings(CPhoneImage& image) {
  // Read afresh for each Advance and NextDeadlineMs. Deadlines are computed and not stored, so a
  // changed setting also applies to a call already under way.
  return STimings{image.GetSettingInt("call.dial_ms", kDefaultDialMs),
                  image.GetSettingInt("call.connect_ms", kDefaultConnectMs),
                  image.GetSettingInt("call.ring_ms", kDefaultRingMs), image.GetSettingInt("call.active_ms", 0)};
}

// When the call's present state ends by itself; 0 when it waits for a command.
std::int64_t DeadlineOf(const SCallRow& row, const STimings& timings) {
  // A call that began dialing at 10000 with a dialMs of 2000 is due at 12000. Idle calls, and
  // active ones without a time limit, give 0.
  switch (row.record.state) {
    case kCallStateDialing:
      return row.changedMs + timings.dialMs;
    case kCallStateConnecting:
      return row.changedMs + timings.connectMs;
    case kCallStateIncoming:
      return row.changedMs + timings.ringMs;
    case kCallStateActive:
      return timings.activeMs > 0 ? row.changedMs + timings.activeMs : 0;
    default:
      return 0;
  }
}

// Whether a ring waits for this source. The statements on waiting rings name the image's
// partial index (kind 'ring', not claimed), so each is a look-up however many rings and
// calls the image has seen.
bool HasWaitingRings(const CSqliteDb& db, std::int64_t source) {
  CSqliteStatement query;
  // A failed look-up counts as no ring, so it does not fail the poll; a later poll asks again.
  if (db.Prepare("SELECT 1 FROM events WHERE source=?1 AND kind='ring' AND claimed IS NULL LIMIT 1", query) != 0) {
    return false;
  }
  (void)query.BindInt(1, source);
  bool hasRow = false;
  return query.Step(&hasRow) == 0 && hasRow;
}

// Rings nobody took within the ring time-out are over: nobody hears them any more, so they
// expire without a call. Marked, not deleted, so the tool's history of rings stays whole.
constexpr std::int64_t kRingExpired = 0;

// One source's due work inside the caller's transaction.
DWORD AdvanceSource(CPhoneImage& image, std::int64_t source, const STimings& timings, std::int64_t nowMs,
                    bool* changed) {
  const CSqliteDb& db = image.Db();
  // A call may be several steps behind when no process had the source open for a while.
  for (int step = 0; step < 4; ++step) {
    // Four rounds cover the longest chain. Take a call dialing since 10000, with dialMs 2000,
    // connectMs 3000, activeMs 20000 and the time now 60000. It becomes connecting at 12000,
    // active at 15000 and idle at 35000, and the fourth round finds nothing timed and stops.
    SCallRow row;
    bool found = false;
    if (const DWORD code = LatestCall(db, source, &row, &found)) {
      return code;
    }
    if (!found) {
      break;
    }
    const std::int64_t deadline = DeadlineOf(row, timings);
    if (deadline == 0 || deadline > nowMs) {
      break;
    }
    // The change is dated to the deadline and not to the present, so a late poll records the same
    // times as a punctual one, and the next state's time runs from where this one ended.
    const DWORD at = Seconds(deadline);
    DWORD code = 0;
    switch (row.record.state) {
      case kCallStateDialing:
        code = UpdateCall(db, row.id, kCallStateConnecting, nullptr, nullptr, deadline);
        break;
      case kCallStateConnecting:
        code = UpdateCall(db, row.id, kCallStateActive, &at, nullptr, deadline);
        break;
      case kCallStateIncoming:  // nobody answered: a missed call
      case kCallStateActive:    // the far end hung up
        code = UpdateCall(db, row.id, kCallStateIdle, nullptr, &at, deadline);
        break;
      default:
        break;
    }
    if (code != 0) {
      return code;
    }
    *changed = true;
  }

  // With a ringMs of 30000 and the time now 60000, rings created at 30000 or earlier expire. This
  // must come before the waiting rings are read, or stale ones would turn into calls. *changed
  // stays as it is, since no call is altered.
  CSqliteStatement expire;
  if (const DWORD code = db.Prepare(
          "UPDATE events SET claimed=?3 WHERE source=?1 AND kind='ring' AND claimed IS NULL AND created_ms<=?2",
          expire)) {
    return code;
  }
  (void)expire.BindInt(1, source);
  (void)expire.BindInt(2, nowMs - timings.ringMs);
  (void)expire.BindInt(3, kRingExpired);
  if (const DWORD code = expire.Run()) {
    return code;
  }

  CSqliteStatement rings;
  if (const DWORD code = db.Prepare(
          "SELECT id, number, created_ms FROM events WHERE source=?1 AND kind='ring' AND claimed IS NULL ORDER BY id",
          rings)) {
    return code;
  }
  (void)rings.BindInt(1, source);
  struct SRing {
    std::int64_t id;
    std::string number;
    std::int64_t createdMs;
  };
  // The rows are gathered first because claiming a ring changes the very column the query filters
  // on, and SQLite does not define what a running SELECT then returns.
  std::vector<SRing> pending;
  if (const DWORD code = rings.ForEachRow([&](const CSqliteStatement& row) -> DWORD {
        pending.push_back(SRing{row.ColumnInt(0), row.ColumnText(1), row.ColumnInt(2)});
        return 0;
      })) {
    return code;
  }
  rings.Reset();
  if (pending.empty()) {
    return 0;
  }
  CSqliteStatement claim;
  // The condition on claimed lets one process win a ring. The mark is the winner's process id,
  // which is not 0, so a taken ring differs from an expired one.
  if (const DWORD code = db.Prepare("UPDATE events SET claimed=?2 WHERE id=?1 AND claimed IS NULL", claim)) {
    return code;
  }
  SCallRow latest;
  bool hasCall = false;
  // Read again because the loop above may just have ended the call, which frees the phone for a
  // waiting ring.
  if (const DWORD code = LatestCall(db, source, &latest, &hasCall)) {
    return code;
  }
  bool inCall = hasCall && IsCallRunning(latest.record.state);
  // A burst of rings while the phone is in a call is one line per caller, with its count.
  const CLogRepeatScope repeats;
  for (const SRing& ring : pending) {
    // A statement that has been stepped takes no new bindings until it is reset, which matters
    // from the second ring on.
    claim.Reset();
    (void)claim.BindInt(1, ring.id);
    (void)claim.BindInt(2, static_cast<std::int64_t>(::getpid()));
    if (const DWORD code = claim.Run()) {
      return code;
    }
    if (db.Changes() != 1) {
      continue;  // another process took it
    }
    *changed = true;
    if (inCall) {
      // No call waiting on this phone: the caller hears busy and the ring is gone.
      basLogEvent(3, "Ring from \"%s\" ignored: the phone is in a call", ring.number.c_str());
      continue;
    }
    // The call is dated to the ring's creation, not to the poll that noticed it. A ring made at
    // 10000 and seen at 14000 is missed at 40000 with a ringMs of 30000, not at 44000.
    if (const DWORD code =
            InsertCall(db, source, "in", ImageTextToWide(ring.number), kCallStateIncoming, nullptr, ring.createdMs)) {
      return code;
    }
    // Rings later in this pass now find the phone busy, so the oldest waiting ring gets the call.
    inCall = true;
  }
  return 0;
}

}  // namespace

// These are the classes Commit carries out. A class added here needs a branch there too, or its
// writes end in ERROR_INVALID_FUNCTION.
bool IsLiveClass(DWORD classId) {
  return IsCallClass(classId) || classId == SRCCLASS_USSD || classId == SRCCLASS_SMSOUTBOX;
}

bool IsLiveRead(DWORD classId) {
  // USSD and outbox classes are live for writing only; Read refuses them.
  return IsCallClass(classId);
}

DWORD StreamCount(CPhoneImage& image, std::int64_t source, DWORD classId, DWORD* count) {
  if (IsCallClass(classId)) {
    *count = 1;  // stream 0 is the current call
    return 0;
  }
  return image.StreamCount(source, classId, count);
}

DWORD CurrentCall(CPhoneImage& image, std::int64_t source, SCallRecord* call) {
  std::lock_guard guard(image.Lock());
  SCallRow row;
  bool found = false;
  if (const DWORD code = LatestCall(image.Db(), source, &row, &found)) {
    return code;
  }
  *call = found ? row.record : SCallRecord{};
  return 0;
}

DWORD Read(CPhoneImage& image, std::int64_t source, DWORD classId, DWORD stream, std::vector<BYTE>& data) {
  if (!IsCallClass(classId)) {
    return ERROR_INVALID_FUNCTION;
  }
  if (stream != 0) {
    return VOR_E_NO_SUCH_STREAM;
  }
  SCallRecord call;
  if (const DWORD code = CurrentCall(image, source, &call)) {
    return code;
  }
  data = EncodeCallRecord(call);
  return 0;
}

DWORD Commit(CPhoneImage& image, std::int64_t source, DWORD classId, DWORD stream, const std::vector<BYTE>& data) {
  // Held over the whole command, as the helpers below rely on it.
  std::lock_guard guard(image.Lock());
  if (IsCallClass(classId)) {
    SCallRecord command;
    if (const DWORD code = DecodeCallRecord(data, &command)) {
      return code;
    }
    return RunCallCommand(image, source, command);
  }
  if (classId == SRCCLASS_USSD) {
    return AnswerUssd(image, source, stream, data);
  }
  if (classId == SRCCLASS_SMSOUTBOX) {
    return RecordSentMessage(image, source, classId, stream, data);
  }
  return ERROR_INVALID_FUNCTION;
}

DWORD Advance(CPhoneImage& image, const std::vector<std::int64_t>& sources, std::int64_t nowMs, bool* changed) {
  std::lock_guard guard(image.Lock());
  *changed = false;
  if (image.CheckFile() != 0) {
    return 0;  // a phone that cannot be written to stands still (read-only, or its file gone)
  }
  const STimings timings = ReadTimings(image);
  // Look first without the write lock: most polls find nothing to do, and taking the write
  // lock every time would keep the image tool waiting.
  bool due = false;
  // What this finds is only a hint, since another process may act before the write lock is taken.
  // AdvanceSource therefore reads everything again inside the transaction.
  for (std::int64_t source : sources) {
    SCallRow row;
    bool found = false;
    if (const DWORD code = LatestCall(image.Db(), source, &row, &found)) {
      return code;
    }
    const std::int64_t deadline = found ? DeadlineOf(row, timings) : 0;
    if ((deadline != 0 && deadline <= nowMs) || HasWaitingRings(image.Db(), source)) {
      due = true;
      break;
    }
  }
  if (!due) {
    return 0;
  }
  // One transaction serves all the sources, so a failure in one of them also undoes the steps
  // already made for the others.
  CSqliteTransaction transaction(image.Db());
  if (const DWORD code = transaction.Begin()) {
    return code;
  }
  for (std::int64_t source : sources) {
    if (const DWORD code = AdvanceSource(image, source, timings, nowMs, changed)) {
      return code;
    }
  }
  if (const DWORD code = transaction.Commit()) {
    *changed = false;
    return code;
  }
  if (*changed) {
    image.BumpGeneration();
  }
  return 0;
}

// Gives the earliest moment at which a call changes by itself, or 0 when none is timed. It may
// already have passed. Waiting rings are not counted, so a caller still has to poll for them.
std::int64_t NextDeadlineMs(CPhoneImage& image, const std::vector<std::int64_t>& sources) {
  std::lock_guard guard(image.Lock());
  const STimings timings = ReadTimings(image);
  std::int64_t next = 0;
  for (std::int64_t source : sources) {
    SCallRow row;
    bool found = false;
    // A source that cannot be read is passed over, so it does not hide the deadlines of the
    // others.
    if (LatestCall(image.Db(), source, &row, &found) != 0 || !found) {
      continue;
    }
    const std::int64_t deadline = DeadlineOf(row, timings);
    // The test for 0 lets the first deadline in: 0, 15000 and 12000 give 12000.
    if (deadline != 0 && (next == 0 || deadline < next)) {
      next = deadline;
    }
  }
  return next;
}

// Only queues the ring. The incoming call is made by the next Advance that covers this source, in
// whichever process that runs, and the ring time-out counts from the creation time stored here.
DWORD InjectRing(CPhoneImage& image, std::int64_t source, const std::string& number) {
  std::lock_guard guard(image.Lock());
  // The insert runs without CSqliteTransaction, whose Begin would have asked the write check, so
  // the file is checked here first.
  if (const DWORD code = image.CheckFile()) {
    return code;
  }
  CSqliteStatement statement;
  if (const DWORD code = image.Db().Prepare(
          "INSERT INTO events(source, kind, number, created_ms) VALUES(?1, 'ring', ?2, ?3)", statement)) {
    return code;
  }
  (void)statement.BindInt(1, source);
  (void)statement.BindText(2, number);
  (void)statement.BindInt(3, WallClockMs());
  if (const DWORD code = statement.Run()) {
    return code;
  }
  image.BumpGeneration();
  return 0;
}

}  // namespace telephony
