// Records and tagged items per second, decoded from memory and encoded into a reused
// growable stream, beside a memcpy of the same bytes (the floor no codec can beat).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/streams/CAddressStreamProcessing.h"
#include "src/streams/CCallStream.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/COutputGrowableStream.h"
#include "src/streams/CUSSDStream.h"
#include "src/streams/TaggedItem.h"

namespace {

// Returns a copy of the encoded bytes, so the record outlives the local stream. The result of
// CreateStream is dropped, so a failed encode would go unnoticed here.
std::string Encode(const CClassStream& record) {
  COutputGrowableStream out;
  (void)record.CreateStream(out);
  return out.GetData();
}

CCallStream SampleCall() {
  CCallStream call;
  call.SetSessionId(17);
  (void)call.SetCommand(9, u"+491701234567");
  return call;
}

CUSSDStream SampleUssd() {
  CUSSDStream ussd;
  ussd.SetText(u"*100#");
  ussd.SetValue32(3);
  return ussd;
}

// Takes the decoded address texts and keeps none, so the tagged decode is timed without the cost
// of storing parts. Passing the pointer to DoNotOptimize makes the text count as used.
class CNullAddress : public IAddressPartSink {
public:
  DWORD AddPart(WORD type, const WCHAR* text) override {
    benchmark::DoNotOptimize(text);
    return 0;
  }
};

// An address payload: the seven address texts, as an address part writes them.
constexpr int kAddressItems = 7;

std::string SampleAddressPayload() {
  const std::u16string texts[kAddressItems] = {u"Rome", u"Lazio", u"00184", u"Italy",
                                               u"Via Nazionale 12", u"PO 77", u"Floor 3"};
  // Paired with the texts by index: "Rome" goes out as type 11, "Floor 3" as type 19. A new text
  // needs its type here and a higher kAddressItems.
  const WORD types[kAddressItems] = {11, 12, 13, 14, 15, 18, 19};
  COutputGrowableStream out;
  for (int i = 0; i < kAddressItems; ++i) {
    std::string bytes;
    // Each unit is written low byte first whatever the host's byte order: "Rome" becomes 52 00 6F
    // 00 6D 00 65 00. WriteItem is then given the length in bytes, 8, not in characters.
    for (char16_t unit : texts[i]) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    (void)WriteItem(out, ITEM_FORMAT_WTEXT, types[i], bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  return out.GetData();
}

// Takes the bytes and items of one iteration and scales both by the iteration count. Call it after
// the timed loop, as the count is still zero before it.
void Report(benchmark::State& state, std::size_t bytes, int itemsPerIteration) {
  state.SetItemsProcessed(state.iterations() * itemsPerIteration);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_CallDecode(benchmark::State& state) {
  const std::string bytes = Encode(SampleCall());
  CCallStream call;
  CMemBuffer buffer;
  for (auto _ : state) {
    // Decoding uses up the stream, so each round needs a new one at the first byte. The record and
    // the buffer are reused from round to round.
    CInputMemStream in(bytes.data(), static_cast<DWORD>(bytes.size()));
    benchmark::DoNotOptimize(call.ProcessStream(in, buffer));
  }
  Report(state, bytes.size(), 1);
}
BENCHMARK(BM_CallDecode);

void BM_CallEncode(benchmark::State& state) {
  const CCallStream call = SampleCall();
  COutputGrowableStream out;
  for (auto _ : state) {
    // The size reported after the loop stands for one record, which relies on this call starting
    // the output anew each round.
    out.Close();
    benchmark::DoNotOptimize(call.CreateStream(out));
  }
  Report(state, out.GetSize(), 1);
}
BENCHMARK(BM_CallEncode);

void BM_UssdDecode(benchmark::State& state) {
  const std::string bytes = Encode(SampleUssd());
  CUSSDStream ussd;
  CMemBuffer buffer;
  for (auto _ : state) {
    CInputMemStream in(bytes.data(), static_cast<DWORD>(bytes.size()));
    benchmark::DoNotOptimize(ussd.ProcessStream(in, buffer));
  }
  Report(state, bytes.size(), 1);
}
BENCHMARK(BM_UssdDecode);

void BM_UssdEncode(benchmark::State& state) {
  const CUSSDStream ussd = SampleUssd();
  COutputGrowableStream out;
  for (auto _ : state) {
    out.Close();
    benchmark::DoNotOptimize(ussd.CreateStream(out));
  }
  Report(state, out.GetSize(), 1);
}
BENCHMARK(BM_UssdEncode);

void BM_TaggedDecode(benchmark::State& state) {
  const std::string bytes = SampleAddressPayload();
  CNullAddress address;
  CAddressStreamProcessing processing(address);
  CMemBuffer buffer;
  for (auto _ : state) {
    CInputMemStream in(bytes.data(), static_cast<DWORD>(bytes.size()));
    // Cleared each round so that flags from one decode cannot carry into the next.
    DWORD flags = 0;
    benchmark::DoNotOptimize(processing.ProcessSubStream(in, flags, buffer));
  }
  Report(state, bytes.size(), kAddressItems);
}
BENCHMARK(BM_TaggedDecode);

void BM_TaggedEncode(benchmark::State& state) {
  const std::u16string text = u"Via Nazionale 12";
  COutputGrowableStream out;
  for (auto _ : state) {
    out.Close();
    for (int i = 0; i < kAddressItems; ++i) {
      // Writes one 16-unit text seven times, 32 bytes each or 224 text bytes a round, straight
      // from memory in the host's byte order.
      benchmark::DoNotOptimize(WriteItem(out, ITEM_FORMAT_WTEXT, 15, text.data(),
                                         static_cast<DWORD>(text.size() * 2)));
    }
  }
  Report(state, out.GetSize(), kAddressItems);
}
BENCHMARK(BM_TaggedEncode);

// The floor: copying the same bytes, one "item" per record (or per tagged item).
void BM_Memcpy(benchmark::State& state, std::string bytes, int items) {
  std::vector<char> target(bytes.size());
  for (auto _ : state) {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    // Makes the copied bytes count as read, so the compiler cannot drop the repeated copies.
    benchmark::ClobberMemory();
  }
  Report(state, bytes.size(), items);
}
// The record is encoded when the benchmark function is called, before its loop starts, so the
// encoding is not timed.
BENCHMARK_CAPTURE(BM_Memcpy, call_record, Encode(SampleCall()), 1);
BENCHMARK_CAPTURE(BM_Memcpy, ussd_record, Encode(SampleUssd()), 1);
BENCHMARK_CAPTURE(BM_Memcpy, address_payload, SampleAddressPayload(), kAddressItems);

}  // namespace
