// The phone-image tool: `vorimage COMMAND ...` and `vorshell image COMMAND ...`.
//
//   create DESCRIPTION IMAGE [--replace]   build an image from its text description
//   list [FOLDER]                          the images of a phones folder with their sources
//   dump IMAGE                             everything an image holds
//   ring IMAGE NUMBER [SOURCE]             an incoming call on the image's phone
//   set IMAGE NAME VALUE                   a setting of the image (timings of the phone)
//   put IMAGE DEVICEPATH LOCALFILE [SOURCE]
//   get IMAGE DEVICEPATH LOCALFILE [SOURCE]
// IMAGE is a path, or the name of an image in the phones folder. Returns the exit status:
// 0 success, 1 the work failed, 2 wrong use. `program` names the tool in its usage and
// messages.
#pragma once

#include <string_view>

int RunImageCommand(int argc, char** argv, std::string_view program = "vorimage");
