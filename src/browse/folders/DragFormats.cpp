/*
 * Maps drag format numbers to MIME types and back; DragFormatOfMime finds a format by comparing
 * against MimeOfDragFormat, so a new format needs both a case there and an entry in the candidate
 * list.
 */
#include "src/browse/folders/DragFormats.h"

namespace {

constexpr const char* kPrivatePrefix = "application/x-vorshell-";

QString PrivateMime(const char* name) { return QString::fromLatin1(kPrivatePrefix) + QString::fromLatin1(name); }

}  // namespace

QString MimeOfDragFormat(UINT format) {
  switch (format) {
    case CF_HDROP:
      return QString::fromLatin1(kUriListMime);
    case CF_VOR_FILEDESCRIPTOR:
      return PrivateMime(kFileDescriptorFormatName);
    case CF_VOR_FILECONTENTS:
      return PrivateMime(kFileContentsFormatName);
    case CF_VOR_PRIVATEHDROP:
      return PrivateMime(kPrivateDropFormatName);
    default:
      return QString();
  }
}

UINT DragFormatOfMime(const QString& mime, LONG* index) {
  if (index != nullptr) {
    *index = 0;
  }
  const qsizetype semicolon = mime.indexOf(u';');
  const QString type = (semicolon < 0 ? mime : mime.left(semicolon)).trimmed();
  UINT format = 0;
  for (const UINT candidate : {CF_HDROP, CF_VOR_FILEDESCRIPTOR, CF_VOR_FILECONTENTS, CF_VOR_PRIVATEHDROP}) {
    if (type.compare(MimeOfDragFormat(candidate), Qt::CaseInsensitive) == 0) {
      format = candidate;
    }
  }
  if (format == 0 || semicolon < 0) {
    return format;
  }
  // Only the file contents take a parameter: which file.
  const QString parameter = mime.mid(semicolon + 1).trimmed();
  // A parameter on any other format rejects the whole type: "text/uri-list;charset=utf-8" matches
  // CF_HDROP above but returns 0.
  if (format != CF_VOR_FILECONTENTS || !parameter.startsWith(QLatin1String("index="))) {
    return 0;
  }
  bool ok = false;
  // mid(6) skips "index=". "index=2" gives 2, while "index=-3" and "index=x" give -1 and the
  // format is still returned.
  const int value = parameter.mid(6).toInt(&ok);
  if (index != nullptr) {
    *index = ok && value >= 0 ? value : -1;
  }
  return format;
}
