/*
 * Turns a choice of sources into load jobs, each pairing a source id with the phonebook class to
 * read; for all sources, WalkSources calls back once a source is at hand and the callback filters
 * and appends.
 */
#include "src/browse/phonebook/PhonebookLoadJobs.h"

#include "src/core/Log.h"
#include "src/device/SourceKind.h"
#include "src/device/SourceTests.h"
#include "src/device/SourceWalk.h"
#include "suite/vormina/VorIds.h"

std::vector<CPhonebookLoadJob> ThisSourceJobs(DWORD sourceId) { return {{sourceId, SRCCLASS_PHONEBOOKME}}; }

std::vector<CPhonebookLoadJob> AllSourceJobs() {
  std::vector<CPhonebookLoadJob> jobs;
  std::vector<DWORD> ids;
  if (const DWORD code = CVorDataSource::EnumSources(ids, 0xFFFFFFFF); code != 0) {
    ErrorLog("Cannot enumerate data sources, error 0x%08X", code);
    return jobs;
  }
  (void)WalkSources(ids, [&jobs](DWORD sourceId, CVorDataSource& source) -> DWORD {
    if (!HasCapability(source, CAPABILITY_PHONEBOOK)) {
      // A skipped source gives the same 0 as an accepted one, so the callback never reports an
      // error to the walk.
      return 0;
    }
    const DWORD kind = GetSourceKind(source);
    if (kind == SOURCE_KIND_BACKUP) {
      return 0;
    }
    jobs.push_back({sourceId, kind == SOURCE_KIND_SIM ? SRCCLASS_PHONEBOOKSIM : SRCCLASS_PHONEBOOKME});
    return 0;
  });
  return jobs;
}
