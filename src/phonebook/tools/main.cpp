// vorphonebook: fills the phonebooks of phone images with sample entries and dumps them.
#include "src/phonebook/tools/PhonebookCommand.h"

int main(int argc, char** argv) {
  return RunPhonebookCommand(argc, argv);
}
