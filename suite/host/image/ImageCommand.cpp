/*
 * Turns a command line into one operation on a phone image and returns an exit status.
 * RunImageCommand stores the program name, answers requests for help and hands the remaining words
 * to one handler. Handlers check the argument count before they touch a file; those that work on
 * an existing image then go through OpenImage, and through FindSource where one source is meant.
 * These helpers print their own message and return a non-zero status, which the handler passes on
 * unchanged. Wrong use and failed work therefore stay apart up to the caller.
 */
#include "suite/host/image/ImageCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/TextConv.h"
#include "suite/host/image/ImageBuilder.h"
#include "suite/host/image/ImageDescription.h"
#include "suite/host/image/ImageReport.h"
#include "suite/vormina/images/CImageFiles.h"
#include "suite/vormina/images/CPhoneImage.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/ItemTexts.h"
#include "suite/vormina/images/PhonesFolder.h"
#include "suite/vormina/images/Telephony.h"

namespace {

// Success has to be zero: the handlers write `if (const int status = OpenImage(...))` and go on
// only when the status is zero.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The tool's name in its messages: "vorimage" on its own, "vorshell image" inside the host.
std::string g_program = "vorimage";

// One row feeds both the command lookup and the usage texts. The dispatch in RunImageCommand
// compares names separately, so a new command needs a row here and a branch there.
struct SToolCommand {
  const char* name;
  const char* arguments;
  const char* summary;
};

constexpr SToolCommand kToolCommands[] = {
    {"create", "DESCRIPTION IMAGE [--replace]", "build an image from its text description"},
    {"list", "[FOLDER]", "the phone images of a folder (default: the phones folder) and their sources"},
    {"dump", "IMAGE", "everything an image holds"},
    {"ring", "IMAGE NUMBER [SOURCE]", "an incoming call from NUMBER"},
    {"set", "IMAGE NAME VALUE", "a setting of the image (e.g. call.dial_ms)"},
    {"put", "IMAGE DEVICEPATH LOCALFILE [SOURCE]", "copy a PC file onto the phone"},
    {"get", "IMAGE DEVICEPATH LOCALFILE [SOURCE]", "copy a phone file to the PC"},
};

// The settings the phone simulation reads: whole milliseconds each.
constexpr const char* kMillisecondSettings[] = {"call.dial_ms", "call.connect_ms", "call.ring_ms", "call.active_ms"};

// The match is exact, including case. The pointer refers to the constant table and stays valid for
// the whole run; nullptr means that no row has this name.
const SToolCommand* FindToolCommand(const std::string& name) {
  for (const SToolCommand& command : kToolCommands) {
    if (name == command.name) {
      return &command;
    }
  }
  return nullptr;
}

void PrintUsage(std::ostream& out) {
  out << "Usage: " << g_program << " COMMAND ...\n";
  for (const SToolCommand& command : kToolCommands) {
    std::string words = std::string(command.name) + " " + command.arguments;
    // Pads to 39 columns but keeps at least one blank before the summary. "ring IMAGE NUMBER
    // [SOURCE]" has 26 characters and grows to 39; the `put` line already has 39 and becomes 40,
    // so its summary starts one column further right.
    words.resize(std::max<std::size_t>(words.size() + 1, 39), ' ');
    out << "  " << words << command.summary << "\n";
  }
  out << "IMAGE is a path or the name of an image in the phones folder; SOURCE is a source's name in the image\n"
         "(\"phone\", \"sim\"), by default the first source without a parent.\n";
}

void PrintCommandUsage(const SToolCommand& command, std::ostream& out) {
  out << "Usage: " << g_program << " " << command.name << " " << command.arguments << "\n"
      << "  " << command.summary << "\n";
  if (std::string(command.name) == "set") {
    out << "Settings (whole milliseconds):";
    for (const char* name : kMillisecondSettings) {
      out << " " << name;
    }
    out << "\n";
  }
}

// Wrong use of a command: one line saying what is wrong, then the command's usage.
int UsageError(const char* name, const std::string& message) {
  std::cerr << g_program << " " << name << ": " << message << "\n";
  // The name has to match a table row for the usage line to appear; without a row only the message
  // above is printed.
  if (const SToolCommand* command = FindToolCommand(name)) {
    std::cerr << "Usage: " << g_program << " " << command->name << " " << command->arguments << "\n";
  }
  return kExitUsage;
}

int WrongArgumentCount(const char* name) { return UsageError(name, "wrong number of arguments"); }

// A number or a device path goes into the image as UTF-16; bytes that are not UTF-8 would
// arrive changed, so the text is refused. Paths of PC files are left as the system has them.
bool IsUtf8Text(const char* name, const char* what, const std::string& text) {
  // The converted text is thrown away; only whether the conversion succeeded matters here.
  std::u16string ignored;
  if (FromUtf8Strict(text, ignored)) {
    return true;
  }
  std::string shown;
  for (const char c : text) {
    // Without the cast a signed char from 0x80 up would be negative, and the %02X below would
    // print the sign-extended value instead of two digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(c);
    } else {
      // Backslash, x, two digits and the terminating zero: a byte 0xE9 is shown as \xE9. The loop
      // works byte by byte, so even a well-formed non-ASCII character inside the refused text
      // appears as escapes.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    }
  }
  std::cerr << g_program << " " << name << ": " << what << " \"" << shown << "\" is not UTF-8 text\n";
  return false;
}

// Returns the status so that a handler can report and leave in one statement: `return Fail(...)`.
int Fail(const std::string& message) {
  std::cerr << g_program << ": " << message << "\n";
  return kExitFailed;
}

bool ReadWholeFile(const std::string& path, std::string* content) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  std::ostringstream buffer;
  // Inserting an empty file sets the fail state of `buffer`, not of `file`, so an empty file gives
  // an empty string and still counts as read.
  buffer << file.rdbuf();
  *content = buffer.str();
  return !file.bad();
}

// A path as given, else a name in the phones folder (with or without the file ending).
std::string ResolveImage(const std::string& name) {
  struct stat info {};
  // A slash settles the matter without a look at the disk, so a mistyped path is later reported
  // just as it was typed. A bare name that exists in the current directory wins over an image of
  // the same name in the phones folder.
  if (name.find('/') != std::string::npos || ::stat(name.c_str(), &info) == 0) {
    return name;
  }
  const std::string folder = PhonesFolder();
  const std::string withSuffix = folder + "/" + name + kImageFileSuffix;
  if (::stat(withSuffix.c_str(), &info) == 0) {
    return withSuffix;
  }
  // This last candidate is not checked for existence; opening it gives the error, and the message
  // then shows the full path that was tried.
  return folder + "/" + name;
}

// Returns kExitOk with *image filled by CPhoneImage::Open, or prints the reason and returns the
// failure status. Callers must not dereference the pointer unless the status is zero.
int OpenImage(const std::string& name, std::unique_ptr<CPhoneImage>* image) {
  const std::string path = ResolveImage(name);
  std::string message;
  if (const DWORD code = CPhoneImage::Open(path, image, &message)) {
    return Fail("\"" + path + "\" cannot be used: " + message + " (" + ErrorText(code) + ")");
  }
  return kExitOk;
}

// The source row named by key, or the first source without a parent (the phone).
int FindSource(CPhoneImage& image, const std::string& key, std::int64_t* row) {
  std::vector<SImageSourceInfo> sources;
  if (const DWORD code = image.LoadSources(sources)) {
    return Fail("the sources cannot be read: " + ErrorText(code));
  }
  for (const SImageSourceInfo& source : sources) {
    // Parent row 0 marks a source without a parent. With several such sources the first in the
    // order of LoadSources is taken. An empty SOURCE argument on the command line acts like an
    // omitted one.
    if (key.empty() ? source.parentRowId == 0 : source.key == key) {
      *row = source.rowId;
      return kExitOk;
    }
  }
  return Fail(key.empty() ? "the image has no source" : "the image has no source \"" + key + "\"");
}

int Create(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) {
    return WrongArgumentCount("create");
  }
  // The option is accepted only in third place: `create --replace D I` is refused with "unknown
  // option" and names I.
  if (args.size() == 3 && args[2] != "--replace") {
    return UsageError("create", "unknown option \"" + args[2] + "\"");
  }
  std::string text;
  if (!ReadWholeFile(args[0], &text)) {
    return Fail("\"" + args[0] + "\" cannot be read");
  }
  SImageDescription description;
  std::string error;
  // The description is parsed completely before BuildImage gets the target path, so a faulty text
  // never reaches the target. The file name is passed along because the parser puts it in front of
  // its messages.
  if (ParseImageDescription(text, args[0], &description, &error) != 0) {
    return Fail(error);
  }
  // A third argument can only be --replace at this point, so the count alone serves as the flag.
  if (BuildImage(description, args[1], args.size() == 3, &error) != 0) {
    return Fail(error);
  }
  return kExitOk;
}

int Ring(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) {
    return WrongArgumentCount("ring");
  }
  // Checked before the image is opened: refused text counts as wrong use, whatever the state of
  // the image.
  if (!IsUtf8Text("ring", "NUMBER", args[1])) {
    return kExitUsage;
  }
  std::unique_ptr<CPhoneImage> image;
  if (const int status = OpenImage(args[0], &image)) {
    return status;
  }
  std::int64_t row = 0;
  if (const int status = FindSource(*image, args.size() == 3 ? args[2] : "", &row)) {
    return status;
  }
  if (const DWORD code = telephony::InjectRing(*image, row, args[1])) {
    return Fail("the ring cannot be written: " + ErrorText(code));
  }
  std::cout << "ringing from " << args[1] << "\n";
  return kExitOk;
}

// A value the simulation reads as whole milliseconds: digits only, no sign, no more than a
// 64-bit count holds. GetSettingInt would quietly fall back to the default on anything else.
bool IsMilliseconds(const std::string& value) {
  // Eighteen digits give at most 999999999999999999, below the signed 64-bit maximum of
  // 9223372036854775807, so the length alone rules out an overflow. Leading zeros count too:
  // nineteen zeros are refused. The empty test is needed because all_of is true for an empty
  // range.
  if (value.empty() || value.size() > 18) {
    return false;
  }
  return std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Set(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    return WrongArgumentCount("set");
  }
  const std::string& name = args[1];
  const std::string& value = args[2];
  // The name is compared with the known settings before the image is opened, so a misspelt one is
  // refused instead of being stored.
  if (std::find_if(std::begin(kMillisecondSettings), std::end(kMillisecondSettings),
                   [&](const char* known) { return name == known; }) == std::end(kMillisecondSettings)) {
    std::string known;
    for (const char* setting : kMillisecondSettings) {
      known += known.empty() ? setting : std::string(", ") + setting;
    }
    std::cerr << g_program << " set: unknown setting \"" << name << "\" (known: " << known << ")\n";
    return kExitUsage;
  }
  if (!IsMilliseconds(value)) {
    std::cerr << g_program << " set: " << name << " takes whole milliseconds (like 1500), not \"" << value << "\"\n";
    return kExitUsage;
  }
  std::unique_ptr<CPhoneImage> image;
  if (const int status = OpenImage(args[0], &image)) {
    return status;
  }
  // The value is stored as the text that was typed, not as a converted number: "0150" is handed
  // over with its zero.
  if (const DWORD code = image->SetSetting(args[1], args[2])) {
    return Fail("the setting cannot be written: " + ErrorText(code));
  }
  return kExitOk;
}

// Both directions share the argument checks, the opening of the image, the choice of source and
// the path check; `put` picks the name used in messages and the final copy step.
int PutOrGet(const std::vector<std::string>& args, bool put) {
  if (args.size() < 3 || args.size() > 4) {
    return WrongArgumentCount(put ? "put" : "get");
  }
  if (!IsUtf8Text(put ? "put" : "get", "DEVICEPATH", args[1])) {
    return kExitUsage;
  }
  std::unique_ptr<CPhoneImage> image;
  if (const int status = OpenImage(args[0], &image)) {
    return status;
  }
  std::int64_t row = 0;
  if (const int status = FindSource(*image, args.size() == 4 ? args[3] : "", &row)) {
    return status;
  }
  CDevicePath path;
  // IsRoot is asked only after a successful parse. The root is refused because it names a folder
  // and cannot hold file content.
  if (CDevicePath::Parse(ImageTextToWide(args[1]), &path) != 0 || path.IsRoot()) {
    return Fail("\"" + args[1] + "\" is not a device file path (like \\Folder\\name.txt)");
  }
  CImageFiles files(*image, row);
  if (put) {
    std::string content;
    // The PC file is read in full before anything is written, so an unreadable one leaves the
    // image unchanged.
    if (!ReadWholeFile(args[2], &content)) {
      return Fail("\"" + args[2] + "\" cannot be read");
    }
    if (const DWORD code = files.Write(path, std::vector<BYTE>(content.begin(), content.end()))) {
      return Fail("\"" + args[1] + "\" cannot be written: " + ErrorText(code));
    }
    return kExitOk;
  }
  std::vector<BYTE> data;
  // The phone file is read before the local file is opened, because opening with trunc empties an
  // existing file. A failed read thus leaves the PC's copy as it was.
  if (const DWORD code = files.Read(path, data)) {
    return Fail("\"" + args[1] + "\" cannot be read: " + ErrorText(code));
  }
  std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  // Tested after close, since buffered bytes may reach the disk only then and a full disk would
  // show up no earlier. An empty phone file writes zero bytes and leaves an empty local file.
  if (!out) {
    return Fail("\"" + args[2] + "\" cannot be written");
  }
  return kExitOk;
}

int List(const std::vector<std::string>& args) {
  if (args.size() > 1) {
    return WrongArgumentCount("list");
  }
  const std::string folder = args.empty() ? PhonesFolder() : args[0];
  const std::string which = args.empty() ? "the phones folder" : "the folder";
  struct stat info {};
  // A missing path and a path that is not a folder are told apart here, before ListImages, which
  // has one message for any folder it cannot open.
  if (::stat(folder.c_str(), &info) != 0) {
    return Fail(which + " \"" + folder + "\" does not exist");
  }
  if (!S_ISDIR(info.st_mode)) {
    return Fail(which + " \"" + folder + "\" is not a folder");
  }
  // The listing is collected first so that an empty result can be recognised. Messages about
  // single images go straight to stderr and do not count as listing text.
  std::ostringstream listing;
  if (!ListImages(folder, listing, std::cerr)) {
    return kExitFailed;
  }
  if (listing.str().empty()) {
    // Nothing on stdout is right for a script; a person is told why there is nothing.
    std::cerr << g_program << ": " << which << " \"" << folder << "\" holds no phone image that can be used\n";
    return kExitOk;
  }
  std::cout << listing.str();
  return kExitOk;
}

int Dump(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    return WrongArgumentCount("dump");
  }
  std::unique_ptr<CPhoneImage> image;
  if (const int status = OpenImage(args[0], &image)) {
    return status;
  }
  // Output goes directly to stdout, so when a later query fails the part already printed stays
  // there and the exit status is 1.
  if (const DWORD code = DumpImage(*image, std::cout)) {
    return Fail("the image cannot be read: " + ErrorText(code));
  }
  return kExitOk;
}

// The bare word `help` counts only in place of the command. Among the arguments RunImageCommand
// looks just for --help and -h, so `help` remains usable as a file name there.
bool IsHelpWord(const std::string& word) { return word == "--help" || word == "-h" || word == "help"; }

}  // namespace

int RunImageCommand(int argc, char** argv, std::string_view program) {
  try {
    // Set before anything can print. The view is copied into a string, so the caller's text need
    // not outlive the call.
    g_program = program;
    if (argc < 2) {
      PrintUsage(std::cerr);
      return kExitUsage;
    }
    const std::string command = argv[1];
    // The check of argc above guarantees argv[1], so this range is valid; with argc equal to 2 it
    // is empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // `help COMMAND` and `COMMAND --help` print that command's usage.
    if (IsHelpWord(command) && !args.empty()) {
      const SToolCommand* asked = FindToolCommand(args[0]);
      if (asked == nullptr) {
        std::cerr << g_program << ": unknown command \"" << args[0] << "\"\n";
        PrintUsage(std::cerr);
        return kExitUsage;
      }
      PrintCommandUsage(*asked, std::cout);
      return kExitOk;
    }
    // A help option anywhere among the arguments wins over the work: `put a b --help` prints the
    // usage and copies nothing. An unknown command is not caught here and ends in the error below.
    if (const SToolCommand* known = FindToolCommand(command);
        known != nullptr && std::any_of(args.begin(), args.end(), [](const std::string& word) {
          return word == "--help" || word == "-h";
        })) {
      PrintCommandUsage(*known, std::cout);
      return kExitOk;
    }
    if (command == "create") {
      return Create(args);
    }
    if (command == "list") {
      return List(args);
    }
    if (command == "dump") {
      return Dump(args);
    }
    if (command == "ring") {
      return Ring(args);
    }
    if (command == "set") {
      return Set(args);
    }
    if (command == "put" || command == "get") {
      return PutOrGet(args, command == "put");
    }
    // With arguments a help word was already answered above, so this is the bare form. Requested
    // help goes to stdout with status 0, while usage after a mistake goes to stderr with status 2.
    if (IsHelpWord(command)) {
      PrintUsage(std::cout);
      return kExitOk;
    }
    std::cerr << g_program << ": unknown command \"" << command << "\"\n";
    PrintUsage(std::cerr);
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (...) {
    // The last handler stops any other exception, so the caller gets an exit status in that case
    // too.
    return Fail("internal error");
  }
}
