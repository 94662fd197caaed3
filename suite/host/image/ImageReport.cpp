/*
 * Writes two text reports: a listing of the phone images in a folder and a full dump of one image.
 * ListImages reports an unusable image on the error stream and goes on with the next, while
 * DumpImage stops at the first failing query and returns its code. For the phones folder the
 * listing joins the sources stored in each file with the ids from CSourceRegistry, matched by file
 * name and source key. The dump holds the image's lock and runs most of its queries through
 * ForEachRow, which takes a function that prints one row.
 */
#include "suite/host/image/ImageReport.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "suite/host/CapabilityNames.h"
#include "suite/vormina/CSourceRegistry.h"
#include "suite/vormina/ImageText.h"
#include "suite/vormina/ItemTexts.h"
#include "suite/vormina/VorIds.h"
#include "suite/vormina/images/CImageFiles.h"
#include "suite/vormina/images/CImageSource.h"
#include "suite/vormina/images/ImageSchema.h"
#include "suite/vormina/images/PhonesFolder.h"

namespace {

std::string Hex32(std::int64_t value) {
  char buffer[16];
  // Only the low 32 bits are kept: 26 becomes 0x0000001A and -1 becomes 0xFFFFFFFF.
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
  return buffer;
}

std::string HexBytes(const std::vector<BYTE>& bytes, std::size_t limit = 64) {
  std::string text;
  char buffer[4];
  // At most `limit` bytes are written: 65 bytes give 64 pairs of digits followed by "...", so a
  // long value cannot flood the report.
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    std::snprintf(buffer, sizeof buffer, "%02x", bytes[i]);
    text += buffer;
  }
  if (bytes.size() > limit) {
    text += "...";
  }
  return text;
}

std::string ClassLabel(DWORD classId) {
  std::string name;
  // These two classes get their wording here, before ClassNameText is asked. A class it cannot
  // name is shown by number alone.
  if (classId == SRCCLASS_COMMANDS) {
    return Hex32(classId) + " (commands)";
  }
  if (classId == SRCCLASS_USSD) {
    return Hex32(classId) + " (USSD)";
  }
  return ClassNameText(classId, &name) ? Hex32(classId) + " " + name : Hex32(classId);
}

std::string ValueText(const std::vector<BYTE>& value) {
  // The length alone decides, since no type is passed in: 10 27 00 00 is shown as u32 10000, and
  // the four letters "abcd" would appear as u32 1684234849.
  if (value.size() == 4) {
    // The lowest byte comes first, as PutLE writes it in the description parser. The top byte is
    // cast because shifting a value from 0x80 up by 24 would not fit a signed int.
    const DWORD number = value[0] | value[1] << 8 | value[2] << 16 | static_cast<DWORD>(value[3]) << 24;
    return "u32 " + std::to_string(number);
  }
  return "hex " + HexBytes(value);
}

std::string CapabilityList(const SImageSourceInfo& source) {
  std::string text;
  for (const auto& [capability, value] : source.capabilities) {
    if (!text.empty()) {
      text += ' ';
    }
    text += std::to_string(capability);
    // The value 1 is left out, matching the default of a capability line in a description: 3 with
    // value 1 and 7 with value 2 give "3 7=2".
    if (value != 1) {
      text += "=" + std::to_string(value);
    }
  }
  return text.empty() ? "(none)" : text;
}

// What a source can do, in the words every listing of sources uses.
std::string NamedCapabilities(const SImageSourceInfo& source) {
  return CapabilityNames([&source](DWORD capability) {
    const auto found = source.capabilities.find(capability);
    // A capability stored with value 0 does not count as something the source can do, although
    // CapabilityList still shows it.
    return found != source.capabilities.end() && found->second != 0;
  });
}

bool IsSameFolder(const std::string& left, const std::string& right) {
  std::error_code error;
  // Compares the folders themselves, not their spelling, so a relative path or a symbolic link to
  // the phones folder matches. The error_code form makes a path that cannot be examined count as
  // different instead of throwing.
  return std::filesystem::equivalent(left, right, error) && !error;
}

// The source ids the device library hands out for the images of the phones folder, by
// (file name, source name): the ids `--source` takes. Empty for any other folder, whose images
// are no sources.
std::map<std::pair<std::string, std::string>, DWORD> SourceIdsOfPhonesFolder(const std::string& folder) {
  std::map<std::pair<std::string, std::string>, DWORD> ids;
  if (!IsSameFolder(folder, PhonesFolder())) {
    return ids;
  }
  CSourceRegistry& registry = CSourceRegistry::Instance();
  std::vector<DWORD> listed;
  // When the registry cannot list its sources, the map stays empty and the listing still appears,
  // just without ids.
  if (registry.EnumSources(listed) != 0) {
    return ids;
  }
  for (const DWORD id : listed) {
    // Other providers' sources are no images.
    const auto source = std::dynamic_pointer_cast<CImageSource>(registry.Find(id));
    if (!source) {
      continue;
    }
    // Only the last part of the path is kept, because ListImages looks entries up by the plain
    // name from the directory.
    const std::string fileName = std::filesystem::path(source->Image()->Path()).filename().string();
    ids.emplace(std::make_pair(fileName, source->Info().key), id);
  }
  return ids;
}

void SourceHeader(const SImageSourceInfo& source, const std::vector<SImageSourceInfo>& all, std::ostream& out) {
  out << "source " << source.key << ": \"" << WideToImageText(source.label) << "\"\n";
  // The cast makes the type print as a number; a byte-sized value would go to the stream as a
  // character.
  out << "  unique id: type " << static_cast<unsigned>(source.uniqueId.type) << ", value "
      << Hex32(source.uniqueId.value);
  if (!source.uniqueId.data.empty()) {
    out << ", data " << HexBytes(source.uniqueId.data);
  }
  out << "\n  state " << source.state << ", platform " << source.platform << ", status " << source.status << "\n";
  for (const SImageSourceInfo& other : all) {
    // The parent is stored as a row id and has to be turned into a name through the full list.
    // Without a matching row the line is left out.
    if (other.rowId == source.parentRowId) {
      out << "  parent: " << other.key << "\n";
    }
  }
  out << "  capabilities: " << CapabilityList(source) << "\n";
}

template <typename RowFn>
DWORD ForEachRow(const CSqliteDb& db, const char* sql, std::int64_t source, RowFn&& row) {
  CSqliteStatement query;
  if (const DWORD code = db.Prepare(sql, query)) {
    return code;
  }
  // A negative source means that the statement has no placeholder, as with the settings query.
  // Otherwise the row id is bound as ?1.
  if (source >= 0) {
    (void)query.BindInt(1, source);
  }
  return query.ForEachRow([&](CSqliteStatement& current) -> DWORD {
    // The row function returns nothing, so the zero below stands in for it and lets the walk go on
    // to the next row.
    row(current);
    return 0;
  });
}

}  // namespace

bool ListImages(const std::string& folder, std::ostream& out, std::ostream& errors) {
  // Failing to open the folder is the only case that returns false. Problems with single images
  // are written to `errors`, and the result remains true.
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    errors << "the folder \"" << folder << "\" cannot be read\n";
    return false;
  }
  std::vector<std::string> names;
  const std::string suffix = kImageFileSuffix;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // The name must be longer than the suffix, so a file called just like the suffix is passed
    // over. That test also keeps the subtraction from wrapping.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(name);
    }
  }
  ::closedir(dir);
  // readdir promises no order; sorting makes repeated listings comparable.
  std::sort(names.begin(), names.end());
  const auto sourceIds = SourceIdsOfPhonesFolder(folder);
  for (const std::string& name : names) {
    std::unique_ptr<CPhoneImage> image;
    std::string message;
    const std::string path = folder + "/" + name;
    if (const DWORD code = CPhoneImage::Open(path, &image, &message)) {
      errors << name << ": not used: " << message << " (" << ErrorText(code) << ")\n";
      continue;
    }
    std::vector<SImageSourceInfo> sources;
    // The sources are loaded before the file name is printed, so an image that fails here leaves
    // no lone heading in `out`.
    if (const DWORD code = image->LoadSources(sources)) {
      errors << name << ": the sources cannot be read (" << ErrorText(code) << ")\n";
      continue;
    }
    out << name << "\n";
    for (const SImageSourceInfo& source : sources) {
      // Outside the phones folder the map is empty, and the line begins with the source's name
      // instead of "source N".
      const auto id = sourceIds.find(std::make_pair(name, source.key));
      out << "  " << (id != sourceIds.end() ? "source " + std::to_string(id->second) + " " : std::string())
          << source.key << ": \"" << WideToImageText(source.label) << "\", unique id type "
          << static_cast<unsigned>(source.uniqueId.type) << ", can: " << NamedCapabilities(source) << "\n";
    }
  }
  return true;
}

DWORD DumpImage(CPhoneImage& image, std::ostream& out) {
  // Held until the function returns, so other users of this lock cannot change the image between
  // two queries of the same dump.
  std::lock_guard guard(image.Lock());
  const CSqliteDb& db = image.Db();
  out << "image " << image.Path() << "\n";
  // Rows are printed as they are read, so text written before an error stays in `out`; the caller
  // has to look at the returned code.
  if (const DWORD code = ForEachRow(db, "SELECT name, value FROM settings ORDER BY name", -1, [&](auto& row) {
        out << "setting " << row.ColumnText(0) << " = " << row.ColumnText(1) << "\n";
      })) {
    return code;
  }
  std::vector<SImageSourceInfo> sources;
  if (const DWORD code = image.LoadSources(sources)) {
    return code;
  }
  for (const SImageSourceInfo& source : sources) {
    out << "\n";
    SourceHeader(source, sources, out);
    // Parameters stored under class 4294967295, which is 0xFFFFFFFF, belong to the source itself
    // and are printed as properties. Those of real classes follow further down.
    if (const DWORD code = ForEachRow(db, "SELECT param, value FROM params WHERE source=?1 AND class=4294967295 ORDER BY param",
                                      source.rowId, [&](auto& row) {
                                        out << "  property " << Hex32(row.ColumnInt(0)) << " = "
                                            << ValueText(row.ColumnBlobCopy(1)) << "\n";
                                      })) {
      return code;
    }
    for (DWORD classId : source.classes) {
      DWORD count = 0;
      std::int64_t bytes = 0;
      CSqliteStatement totals;
      // The number of streams is the highest number plus one, so gaps are counted: streams 0 and 4
      // give 5. ifnull turns the NULL results of a class without streams into 0.
      if (const DWORD code = db.Prepare(
              "SELECT ifnull(max(stream) + 1, 0), ifnull(sum(length(data)), 0) FROM streams WHERE source=?1 AND class=?2",
              totals)) {
        return code;
      }
      (void)totals.BindInt(1, source.rowId);
      (void)totals.BindInt(2, classId);
      bool hasRow = false;
      if (const DWORD code = totals.Step(&hasRow)) {
        return code;
      }
      if (hasRow) {
        count = static_cast<DWORD>(totals.ColumnInt(0));
        bytes = totals.ColumnInt(1);
      }
      out << "  class " << ClassLabel(classId) << ": " << count << " streams, " << bytes << " bytes\n";
      CSqliteStatement params;
      // This query needs two bound values, while the ForEachRow helper binds only the source, so
      // it is prepared and walked by hand.
      if (const DWORD code = db.Prepare("SELECT param, value FROM params WHERE source=?1 AND class=?2 ORDER BY param", params)) {
        return code;
      }
      (void)params.BindInt(1, source.rowId);
      (void)params.BindInt(2, classId);
      if (const DWORD code = params.ForEachRow([&](const CSqliteStatement& row) -> DWORD {
            out << "    param " << Hex32(row.ColumnInt(0)) << " = " << ValueText(row.ColumnBlobCopy(1)) << "\n";
            return 0;
          })) {
        return code;
      }
    }
    CImageFiles files(image, source.rowId);
    std::vector<std::pair<std::u16string, SFileEntry>> entries;
    if (const DWORD code = files.ListAll(entries)) {
      return code;
    }
    for (const auto& [path, entry] : entries) {
      out << "  " << (entry.IsFolder() ? "folder " : "file ") << WideToImageText(path);
      // Only files have a size worth printing; a folder line ends after its path.
      if (!entry.IsFolder()) {
        out << " (" << entry.size << " bytes)";
      }
      out << "\n";
    }
    if (const DWORD code = ForEachRow(db, "SELECT request, answer FROM ussd WHERE source=?1 ORDER BY request", source.rowId,
                                      [&](auto& row) {
                                        out << "  ussd " << row.ColumnText(0) << " -> \"" << row.ColumnText(1) << "\"\n";
                                      })) {
      return code;
    }
    // The length comes from the database, so the full size is shown even where HexBytes cuts the
    // content after 64 bytes.
    if (const DWORD code = ForEachRow(
            db, "SELECT id, class, sent, length(data), data FROM sent_messages WHERE source=?1 ORDER BY id", source.rowId,
            [&](auto& row) {
              out << "  sent message " << row.ColumnInt(0) << " (class " << Hex32(row.ColumnInt(1)) << ", at "
                  << row.ColumnInt(2) << ", " << row.ColumnInt(3) << " bytes): " << HexBytes(row.ColumnBlobCopy(4))
                  << "\n";
            })) {
      return code;
    }
    if (const DWORD code = ForEachRow(
            db, "SELECT id, name, kind, size, installed FROM installed_apps WHERE source=?1 ORDER BY id", source.rowId,
            [&](auto& row) {
              out << "  installed app " << row.ColumnInt(0) << ": " << row.ColumnText(1) << " (" << row.ColumnText(2)
                  << ", " << row.ColumnInt(3) << " bytes, at " << row.ColumnInt(4) << ")\n";
            })) {
      return code;
    }
    // A start or end that is NULL is printed as -1, which keeps a missing time apart from a stored
    // 0.
    if (const DWORD code = ForEachRow(
            db,
            "SELECT session, direction, number, state, ifnull(start, -1), ifnull(end, -1) FROM calls WHERE source=?1 "
            "ORDER BY id",
            source.rowId, [&](auto& row) {
              out << "  call " << row.ColumnInt(0) << " " << row.ColumnText(1) << " " << row.ColumnText(2)
                  << ": state " << row.ColumnInt(3) << ", start " << row.ColumnInt(4) << ", end " << row.ColumnInt(5)
                  << "\n";
            })) {
      return code;
    }
    // A NULL in `claimed` is read as 0, so such an event is shown as waiting; any other number
    // shows it as taken.
    if (const DWORD code = ForEachRow(db,
                                      "SELECT id, kind, number, ifnull(claimed, 0) FROM events WHERE source=?1 ORDER BY id",
                                      source.rowId, [&](auto& row) {
                                        out << "  event " << row.ColumnInt(0) << " " << row.ColumnText(1) << " "
                                            << row.ColumnText(2)
                                            << (row.ColumnInt(3) != 0 ? " (taken)" : " (waiting)") << "\n";
                                      })) {
      return code;
    }
  }
  return 0;
}
