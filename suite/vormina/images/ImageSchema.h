// The tables of a phone image and the checks that tell an image from any other file.
//
// The layout is documented for users in docs/phone-image-format.md; keep both in step and
// raise kImageSchemaVersion whenever a table changes.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"
#include "suite/vormina/images/SqliteDb.h"

// PRAGMA application_id of every phone image ("VPHI"), PRAGMA user_version of this layout.
inline constexpr std::int64_t kImageApplicationId = 0x56504849;
inline constexpr std::int64_t kImageSchemaVersion = 1;
// File name ending of the images the library lists in a phones folder.
inline constexpr const char* kImageFileSuffix = ".vorphone";

// Class value under which a source's own properties are stored in the params table.
inline constexpr std::int64_t kSourceWideClass = 0xFFFFFFFFll;

// Sets up an empty, newly created database as a phone image (schema, WAL mode, ids).
[[nodiscard]] DWORD CreateImageSchema(const CSqliteDb& db);

// Checks that an opened database is a phone image of this version and sound enough to use:
// 0, VOR_E_NOT_AN_IMAGE, VOR_E_IMAGE_VERSION, ERROR_FILE_CORRUPT or a mapped SQLite code.
// *message gets a sentence for the user (without the path).
[[nodiscard]] DWORD CheckImage(const CSqliteDb& db, std::string* message);

// Connection settings every user of an image applies after opening it: busy time-out so the
// host and the image tool can work on one image at once, foreign keys, full sync.
[[nodiscard]] DWORD ConfigureImageConnection(const CSqliteDb& db);

// Adds the indexes of the live phone's look-ups to an image made without them (a no-op when
// they are there). Needs a writable connection.
[[nodiscard]] DWORD EnsureImageIndexes(const CSqliteDb& db);
