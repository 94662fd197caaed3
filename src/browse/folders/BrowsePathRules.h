// How the folder browse dialog turns a selection into the text of its path field, and how it
// hands the field back to the caller. PC paths (and the local paths of phone files) use '/'.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// The field after the tree's selection changed to `selectedPath`. A file takes its own path.
// A folder (or an item without a node) keeps the name at the end of the field, the text after
// its last '/' (the whole field without one), and puts the folder in front of it. An empty
// selected path leaves the field as it is.
std::u16string ComposeSelectionText(const std::u16string& field, const std::u16string& selectedPath,
                                    bool folderSelected);

// Copies the text into a buffer of `length` units, cut to length - 1 units and always
// terminated. Nothing happens for a null buffer or a length of 0.
void CopyPathToBuffer(const std::u16string& text, WCHAR* buffer, DWORD length);
