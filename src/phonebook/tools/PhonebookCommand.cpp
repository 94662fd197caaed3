/*
 * Reads the command line into SOptions and runs one of two commands on a data source.
 * RunPhonebookCommand parses first, then sets the phones folder, and only then calls Fill or Dump,
 * because these make the first calls into the device library. Both reach the source through
 * OpenSource and leave the stream work to FillPhonebookClass or ReadPhonebookStreams. Helpers that
 * can fail print their message themselves and return an exit status, which the callers pass on
 * unchanged.
 */
#include "src/phonebook/tools/PhonebookCommand.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/device/CVorDataSource.h"
#include "src/device/ClassName.h"
#include "src/phonebook/CPhonebookItem.h"
#include "src/phonebook/tools/ImageCheckpoint.h"
#include "src/phonebook/tools/ItemDump.h"
#include "src/phonebook/tools/PhonebookImage.h"
#include "src/phonebook/tools/SampleBook.h"
#include "src/streams/CInputMemStream.h"
#include "src/streams/StreamFlags.h"
#include "suite/vormina/images/PhonesFolder.h"

namespace {

constexpr char kUsage[] =
    "usage: vorphonebook fill [--phones DIR] --source SOURCE --class CLASS [--unlock] FILE\n"
    "       vorphonebook dump [--phones DIR] --source SOURCE --class CLASS\n"
    "SOURCE: a source id or label; CLASS: a phonebook class id or SRCCLASS_ name.\n";

// What ParseOptions found. classId is the parsed form of classText, `file` is set for fill only,
// and an empty `phones` leaves the environment as it is.
struct SOptions {
  std::string command;
  std::string phones;
  std::string source;
  std::string classText;
  DWORD classId = 0;
  bool unlock = false;
  std::string file;
};

int WrongUse(const std::string& what) {
  std::fprintf(stderr, "vorphonebook: %s\n%s", what.c_str(), kUsage);
  return 2;
}

int Failed(const std::string& what) {
  std::fprintf(stderr, "vorphonebook: %s\n", what.c_str());
  return 1;
}

// 0 with the options, or the exit status of wrong use.
int ParseOptions(int argc, char** argv, SOptions& options) {
  if (argc < 2) {
    return WrongUse("no command");
  }
  options.command = argv[1];
  if (options.command == "help" || options.command == "--help") {
    std::fputs(kUsage, stdout);
    // Neither success nor wrong use: a nonzero status stops RunPhonebookCommand from going on, and
    // it turns a negative one into exit status 0.
    return -1;
  }
  if (options.command != "fill" && options.command != "dump") {
    return WrongUse("unknown command \"" + options.command + "\"");
  }
  std::vector<std::string> plain;
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    // Takes the next word as the option's value and moves the loop past it. The word is taken
    // whatever it looks like, so "--source --class" makes "--class" the source.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (word == "--phones") {
      if (!value(options.phones)) return WrongUse("--phones takes a folder");
    } else if (word == "--source") {
      if (!value(options.source)) return WrongUse("--source takes a source id or label");
    } else if (word == "--class") {
      if (!value(options.classText)) return WrongUse("--class takes a class");
    } else if (word == "--unlock" && options.command == "fill") {
      // With dump this test fails and the word falls through to the unknown options, since there
      // is nothing to unlock for reading.
      options.unlock = true;
    } else if (word.size() > 1 && word[0] == '-') {
      // A lone "-" is not an option; it counts as a plain word and so as a file name.
      return WrongUse("unknown option \"" + word + "\"");
    } else {
      plain.push_back(word);
    }
  }
  // Also catches an empty value, as in --source "".
  if (options.source.empty()) {
    return WrongUse("--source is missing");
  }
  if (options.classText.empty()) {
    return WrongUse("--class is missing");
  }
  if (!ParsePhonebookClass(options.classText, &options.classId)) {
    return WrongUse("\"" + options.classText + "\" is not a phonebook class");
  }
  // fill needs exactly one plain word, the sample file; for dump any plain word is one too many.
  const std::size_t wanted = options.command == "fill" ? 1 : 0;
  if (plain.size() != wanted) {
    return WrongUse(wanted == 1 ? "fill takes one phonebook file" : "dump takes no file");
  }
  if (wanted == 1) {
    options.file = plain[0];
  }
  return 0;
}

// Opens the source the options name. 0, or the exit status of the failure.
int OpenSource(const SOptions& options, CVorDataSource& source, DWORD* sourceId) {
  std::string problem;
  // FindSourceId has already worded the problem, so it is printed as it is.
  if (FindSourceId(options.source, sourceId, &problem) != 0) {
    return Failed(problem);
  }
  if (const DWORD code = source.Open(*sourceId)) {
    return Failed("source " + std::to_string(*sourceId) + " cannot be opened: error " + std::to_string(code));
  }
  return 0;
}

// The sample is read and parsed before the source is opened, so a mistake in the file is reported
// without touching the device.
int Fill(const SOptions& options) {
  std::ifstream file(options.file, std::ios::binary);
  if (!file) {
    return Failed("\"" + options.file + "\" cannot be read");
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::vector<SSampleEntry> entries;
  std::string problem;
  if (ParseSampleBook(text.str(), options.file, &entries, &problem) != 0) {
    return Failed(problem);
  }

  CVorDataSource source;
  DWORD sourceId = 0;
  if (const int status = OpenSource(options, source, &sourceId)) {
    return status;
  }
  SFillResult result;
  if (FillPhonebookClass(source.GetHandle(), options.classId, entries, options.unlock, &result, &problem) != 0) {
    return Failed(options.file + ": " + problem);
  }
  (void)source.Close();
  // Comes after the source is closed, so that this handle no longer uses the image. All images of
  // the folder are checkpointed, not only the one written: if another is busy, the exit status is
  // 1 although the entries are already in.
  if (CheckpointImages(PhonesFolder(), &problem) != 0) {
    return Failed(problem);
  }
  // Indexes run on from the base without gaps: base 1 and 3 entries print "indexes 1 to 3".
  std::printf("%u entries written into %s of source %u (\"%s\"), indexes %u to %u\n", result.written,
              GetClassName(options.classId).c_str(), sourceId, options.source.c_str(), result.itemBase,
              result.itemBase + result.written - 1);
  return 0;
}

int Dump(const SOptions& options) {
  CVorDataSource source;
  DWORD sourceId = 0;
  if (const int status = OpenSource(options, source, &sourceId)) {
    return status;
  }
  std::vector<std::vector<BYTE>> streams;
  std::string problem;
  // All streams are read before the first line is printed, so a read failure gives a message and
  // no partial dump.
  if (ReadPhonebookStreams(source.GetHandle(), options.classId, &streams, &problem) != 0) {
    return Failed(problem);
  }
  std::printf("source %u, %s: %zu streams\n", sourceId, GetClassName(options.classId).c_str(), streams.size());
  DWORD entries = 0;
  DWORD empty = 0;
  DWORD damaged = 0;
  DWORD unknown = 0;
  int status = 0;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    CPhonebookItem item(static_cast<DWORD>(i));
    CInputMemStream input(streams[i].data(), static_cast<DWORD>(streams[i].size()));
    // A stream that cannot be decoded does not end the dump. It makes the exit status 1 and is
    // counted in the total only, so entries and empty ones together can be fewer than the streams.
    if (const DWORD code = item.ProcessStream(input)) {
      std::printf("stream %zu  cannot be decoded: error %u\n", i, code);
      status = 1;
      continue;
    }
    std::fputs(DumpItem(item, static_cast<DWORD>(streams[i].size())).c_str(), stdout);
    if (item.IsEmpty()) {
      ++empty;
    } else {
      ++entries;
    }
    // Damaged and unknown are counted apart from the entry and empty counts; one item can add to
    // several of them.
    damaged += (item.GetFlags() & STREAM_FLAG_DAMAGED) != 0 ? 1 : 0;
    unknown += (item.GetFlags() & STREAM_FLAG_UNKNOWN) != 0 ? 1 : 0;
    (void)item.FreeContent();
  }
  std::printf("%zu streams: %u entries, %u empty, %u damaged, %u with unknown data\n", streams.size(), entries, empty,
              damaged, unknown);
  return status;
}

}  // namespace

int RunPhonebookCommand(int argc, char** argv) {
  SOptions options;
  if (const int status = ParseOptions(argc, argv, options)) {
    return status < 0 ? 0 : status;
  }
  // The device library reads the phones folder once, on its first call.
  if (!options.phones.empty() && setenv("VORSHELL_PHONES", options.phones.c_str(), 1) != 0) {
    return Failed("VORSHELL_PHONES cannot be set");
  }
  return options.command == "fill" ? Fill(options) : Dump(options);
}
