// vorimage: the phone-image tool on its own.
#include "suite/host/image/ImageCommand.h"

int main(int argc, char** argv) {
  return RunImageCommand(argc, argv);
}
