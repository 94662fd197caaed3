// Records (texts) per second for the SMS codec and the split plan, each next to a memcpy of
// the same number of bytes, so the figures read as "so many times a plain copy".
//
// The split plan of a 1,000-character text should stay under 10 microseconds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/messages/CRawSMS.h"
#include "src/messages/CSmsSplitPlan.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/COutputGrowableStream.h"

namespace {

// A full message part as the send path writes it: 153 characters of text and a header.
CRawSMS MakeSubmit() {
  CRawSMS record;
  record.SetType(SMS_TYPE_SUBMIT);
  record.SetState(kSmsStateToSend);
  const BYTE validity[] = {0xA7};
  (void)record.SetFirstOctetAndValidity(0x11, validity);
  (void)record.SetServiceCentre(u"+491720000000", kSmsNumberTypeIsdnUnknown);
  (void)record.SetNumber(u"+4917612345678", kSmsNumberTypeIsdnUnknown);
  const BYTE header[] = {0x08, 0x04, 0x12, 0x34, 0x02, 0x01};
  (void)record.SetHeader(header, sizeof(header));
  (void)record.SetText(std::u16string(151, u'x'));
  record.SetSentTime(1700000000);
  return record;
}

CRawSMS MakeDeliver() {
  CRawSMS record;
  record.SetType(SMS_TYPE_DELIVER);
  record.SetState(1);
  (void)record.SetServiceCentre(u"+491720000000", 145);
  (void)record.SetNumber(u"+4917612345678", 145);
  record.SetMessageTime(1700000000, 4);
  (void)record.SetText(std::u16string(160, u'y'));
  return record;
}

std::string Encoded(const CRawSMS& record) {
  COutputGrowableStream output;
  (void)record.CreateStream(output);
  return output.GetData();
}

void Decode(benchmark::State& state, const CRawSMS& source) {
  const std::string bytes = Encoded(source);
  CRawSMS record;
  CMemBuffer buffer;
  for (auto _ : state) {
    CInputMemStream input(bytes.data(), static_cast<DWORD>(bytes.size()));
    benchmark::DoNotOptimize(record.ProcessStream(input, buffer));
    benchmark::DoNotOptimize(record.GetText().data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void Encode(benchmark::State& state, const CRawSMS& record) {
  COutputGrowableStream output;
  std::size_t size = 0;
  for (auto _ : state) {
    output.Close();
    benchmark::DoNotOptimize(record.CreateStream(output));
    size = output.GetSize();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void Copy(benchmark::State& state, std::size_t size) {
  std::vector<BYTE> from(size, 0x5A);
  std::vector<BYTE> to(size);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void BM_DecodeSubmit(benchmark::State& state) { Decode(state, MakeSubmit()); }
void BM_EncodeSubmit(benchmark::State& state) { Encode(state, MakeSubmit()); }
void BM_CopySubmitBytes(benchmark::State& state) { Copy(state, Encoded(MakeSubmit()).size()); }
void BM_DecodeDeliver(benchmark::State& state) { Decode(state, MakeDeliver()); }
void BM_EncodeDeliver(benchmark::State& state) { Encode(state, MakeDeliver()); }
void BM_CopyDeliverBytes(benchmark::State& state) { Copy(state, Encoded(MakeDeliver()).size()); }

std::u16string Text(std::size_t length, char16_t fill, std::u16string_view sprinkle) {
  std::u16string text(length, fill);
  // Extension or UCS-2 characters spread through the text, some of them at part edges.
  for (std::size_t i = 0; i < sprinkle.size() && !text.empty(); ++i) {
    text[(i * 151 + 150) % text.size()] = sprinkle[i];
  }
  return text;
}

void Plan(benchmark::State& state, const std::u16string& text) {
  CSmsSplitPlan plan;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plan.Analyse(text));
    benchmark::DoNotOptimize(plan.GetParts().data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

void BM_PlanGsm160(benchmark::State& state) { Plan(state, Text(160, u'a', u"")); }
void BM_PlanGsm1000(benchmark::State& state) { Plan(state, Text(1000, u'a', u"{}\u20AC[]")); }
void BM_PlanUcs2_1000(benchmark::State& state) { Plan(state, Text(1000, u'\u0416', u"")); }
// UCS-2 only shows at the end: the GSM walk runs all the way before the UCS-2 plan.
void BM_PlanLateUcs2_1000(benchmark::State& state) {
  std::u16string text(1000, u'a');
  text.back() = u'\u0416';
  Plan(state, text);
}
void BM_CopyText1000(benchmark::State& state) { Copy(state, 2000); }

BENCHMARK(BM_DecodeSubmit);
BENCHMARK(BM_EncodeSubmit);
BENCHMARK(BM_CopySubmitBytes);
BENCHMARK(BM_DecodeDeliver);
BENCHMARK(BM_EncodeDeliver);
BENCHMARK(BM_CopyDeliverBytes);
BENCHMARK(BM_PlanGsm160);
BENCHMARK(BM_PlanGsm1000);
BENCHMARK(BM_PlanUcs2_1000);
BENCHMARK(BM_PlanLateUcs2_1000);
BENCHMARK(BM_CopyText1000);

}  // namespace
