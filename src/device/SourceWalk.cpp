/*
 * Runs a visitor over data sources one at a time and folds the codes into one. Codes 5, 0, 7 give
 * 7, and a later success does not clear a failure, but a cancel replaces it at once.
 */
#include "src/device/SourceWalk.h"

#include "suite/vormina/VorErrors.h"

DWORD WalkSources(const std::vector<DWORD>& sourceIds, const SourceVisitor& visit) {
  DWORD result = 0;
  for (const DWORD sourceId : sourceIds) {
    CVorDataSource source;
    if (const DWORD code = source.Open(sourceId); code != 0) {
      result = code;
      continue;
    }
    const DWORD code = visit(sourceId, source);
    if (code == VOR_E_CANCELLED) {
      return code;
    }
    if (code != 0) {
      result = code;
    }
  }
  return result;
}

DWORD WalkAllSources(const SourceVisitor& visit) {
  std::vector<DWORD> sourceIds;
  if (const DWORD code = CVorDataSource::EnumSources(sourceIds, 0xFFFFFFFFu); code != 0) {
    return code;
  }
  return WalkSources(sourceIds, visit);
}
