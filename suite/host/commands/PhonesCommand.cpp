// vorshell phones: every data source of every device provider (phone images, modems), one
// line each: id, provider, kind, state, label and what it can do.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/TextConv.h"
#include "suite/host/CapabilityNames.h"
#include "suite/host/commands/HostCommands.h"
#include "suite/vormina/IDeviceSource.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorminaApi.h"

namespace {

// The kind a source's unique id says, in the words of the module's source kinds.
std::string KindOf(const VOR_UNIQUE_ID& unique) {
  switch (unique.type) {
    case 0:
    case 7:
      return "backup";
    case 1:
      return "phone";
    case 4:
      return "SIM";
    default:
      return "type " + std::to_string(unique.type);
  }
}

struct SRow {
  std::string id;
  std::string provider;
  std::string kind;
  std::string state;
  std::string label;
  std::string capabilities;
};

}  // namespace

int RunPhonesCommand(CHostContext& context, int argc, char** argv) {
  (void)argv;
  if (argc != 0) {
    return UsageError(context, *FindCommand("phones"), "takes no arguments");
  }
  std::vector<DWORD> ids;
  if (const DWORD code = g_SourceStorage.EnumSources(ids, 0xFFFFFFFFu)) {
    context.err << "Unable to list the phones: " << DescribeResult(code) << "\n";
    return kExitFailed;
  }
  std::vector<SRow> rows{{"id", "provider", "kind", "state", "label", "capabilities"}};
  DWORD result = 0;
  for (DWORD id : ids) {
    HSOURCE source = 0;
    if (const DWORD code = vorOpenSource(&source, id)) {
      // Gone between the listing and now: said, and the others are still listed.
      context.err << "source " << id << ": " << DescribeResult(code) << "\n";
      result = code;
      continue;
    }
    const CSource* object = vorGetSourceObject(source);
    const auto* device = dynamic_cast<const IDeviceSource*>(object);
    std::u16string label;
    object->GetLabel(label);
    rows.push_back({std::to_string(id), device != nullptr ? device->ProviderName() : "?", KindOf(object->GetUniqueId()),
                    (object->GetState() & 1u) == 0 ? "available" : "not available", ToUtf8(label),
                    CapabilityNames(*object)});
    (void)vorCloseSource(source);
  }
  std::size_t widths[5] = {};
  for (const SRow& row : rows) {
    const std::string* cells[] = {&row.id, &row.provider, &row.kind, &row.state, &row.label};
    for (std::size_t i = 0; i < 5; ++i) {
      widths[i] = std::max(widths[i], cells[i]->size());
    }
  }
  for (const SRow& row : rows) {
    const std::string* cells[] = {&row.id, &row.provider, &row.kind, &row.state, &row.label};
    for (std::size_t i = 0; i < 5; ++i) {
      context.out << *cells[i] << std::string(widths[i] - cells[i]->size() + 2, ' ');
    }
    context.out << row.capabilities << "\n";
  }
  if (ids.empty()) {
    context.out << "(no phones: no phone images in the phones folder and no modems)\n";
  }
  return result == 0 ? kExitSuccess : kExitFailed;
}
