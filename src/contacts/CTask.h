// The module's base of background tasks: a task of the support library's scheduler that
// reports its progress through ITaskProgress.
//
// The steps Prepare, Run and Finish run on a scheduler thread in that order (Run only when
// Prepare succeeded and the task was not cancelled); Finish always runs and gets the result.
// OnCancel runs on the cancelling thread, possibly while Run is blocked in a device call: it
// may only ask that call to end.
//
// Nothing a step throws leaves the task: Body turns running out of memory into 8 and
// anything else into 0xFFFFFFFF with the internal-error log line.
//
// While the task lives, the module that holds its code stays loaded: the task pins it with
// the support library, or leaves that to the scheduler when it cannot.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "src/contacts/ITaskProgress.h"
#include "suite/support/CTask.h"

class CTask : public basic::CTask, public ITaskProgress {
public:
  // quiet: a frequent, short task whose start and end are not logged. name: for log lines.
  CTask(bool quiet, LPCWSTR name);
  ~CTask() override;

  DWORD Body() override;

  void SetProgressPos(DWORD position) override { basic::CTask::SetProgressPos(position); }
  void SetProgressRange(DWORD low, DWORD high) override { basic::CTask::SetProgressRange(low, high); }
  void SetDescription(const std::u16string& text) override { basic::CTask::SetDescription(text); }
  [[nodiscard]] bool IsCancelled() const override { return basic::CTask::IsCancelled(); }

  // Where the task's strings come from: the module's resources as they were when the task
  // was made, so a task that outlives a change of the host's resource module keeps talking
  // the language it started in.
  [[nodiscard]] HINSTANCE GetResourceModule() const { return m_resourceModule; }

protected:
  DWORD Prepare() override { return 0; }
  DWORD Run() override = 0;
  DWORD Finish(DWORD result) override { return result; }
  void OnCancel() override {}

private:
  HINSTANCE m_resourceModule;
  HINSTANCE m_pinnedModule = 0;
};
