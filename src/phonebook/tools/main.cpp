// vorphonebook: fills the phonebooks of phone images with sample entries and dumps them.
#include <cstdio>
#include <new>

#include "src/phonebook/tools/PhonebookCommand.h"

int main(int argc, char** argv) {
  // Whatever an image holds, the tool ends with a message and a status, never with an abort.
  try {
    return RunPhonebookCommand(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("vorphonebook: out of memory\n", stderr);
  } catch (...) {
    std::fputs("vorphonebook: internal error\n", stderr);
  }
  return 1;
}
