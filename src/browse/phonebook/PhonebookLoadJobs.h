// Which phonebook classes a load of the browse dialog reads: the block's source alone, or
// every available source with the phonebook capability (its SIM class for a SIM, the phone
// memory for the others; stored backups are left out).
#pragma once

#include <vector>

#include "platform/win/WinTypes.h"

struct CPhonebookLoadJob {
  DWORD sourceId = 0;
  DWORD classId = 0;
};

[[nodiscard]] std::vector<CPhonebookLoadJob> ThisSourceJobs(DWORD sourceId);
// Sources that do not open or have no phonebooks are skipped. The list's own failure is
// logged "Cannot enumerate data sources, error 0x%08X" and gives no jobs.
[[nodiscard]] std::vector<CPhonebookLoadJob> AllSourceJobs();
