// vorshell image ...: the phone-image tool, run inside the host.
#include "suite/host/commands/HostCommands.h"

#if VORSHELL_HAVE_IMAGE_TOOL
#include "suite/host/image/ImageCommand.h"
#endif

int RunImageToolCommand(CHostContext& context, int argc, char** argv) {
#if VORSHELL_HAVE_IMAGE_TOOL
  // The tool reads its command from argv[1], as when it runs on its own; argv[-1] is "image".
  return RunImageCommand(argc + 1, argv - 1, "vorshell image");
#else
  context.err << "vorshell image: the phone-image tool is not part of this build\n";
  return kExitFailed;
#endif
}
