/*
 * Checks the parsers that turn the text printed by adb into values: the device list, the property
 * list, single values and folder listings. Each test hands a literal text to a parser and compares
 * what comes back, so no adb client, server or phone takes part. The texts mix ordinary lines with
 * ones that are easy to split in the wrong place, such as values that hold brackets, line ends or
 * spaces.
 */
#include "suite/vormina/android/AdbOutput.h"

#include <gtest/gtest.h>

namespace {

// The daemon's messages and the header give no device, and a detail missing from a line gives an
// empty string. A state may hold spaces and colons: for 9A8B7C it runs on through the bracketed
// link and stops only before usb:1-3.
TEST(AdbOutput, DeviceListGivesEveryDeviceWithItsState) {
  const std::string text =
      "* daemon not running; starting now at tcp:5037\n"
      "* daemon started successfully\n"
      "List of devices attached\n"
      "R58M12345              device usb:1-1 product:beyond1lte model:SM_G973F device:beyond1 transport_id:3\n"
      "0123ABC                unauthorized usb:1-2 transport_id:4\n"
      "emulator-5554          offline transport_id:5\n"
      "192.168.1.20:5555      device product:sdk model:Pixel_7 device:panther transport_id:12\n"
      "9A8B7C                 no permissions (user in plugdev group; are your udev rules wrong?); see "
      "[http://developer.android.com/tools/device.html] usb:1-3 transport_id:6\n"
      "\n";
  const std::vector<SAdbDevice> devices = ParseDeviceList(text);
  const std::vector<SAdbDevice> expected = {
      {"R58M12345", "device", "beyond1lte", "SM_G973F", "beyond1", 3},
      {"0123ABC", "unauthorized", "", "", "", 4},
      {"emulator-5554", "offline", "", "", "", 5},
      {"192.168.1.20:5555", "device", "sdk", "Pixel_7", "panther", 12},
      {"9A8B7C",
       "no permissions (user in plugdev group; are your udev rules wrong?); see "
       "[http://developer.android.com/tools/device.html]",
       "", "", "", 6},
  };
  EXPECT_EQ(devices, expected);
  EXPECT_TRUE(ParseDeviceList("List of devices attached\n\n").empty());
  EXPECT_TRUE(ParseDeviceList("").empty());
}

// The value of persist.odd holds the separator "]: [" itself, so the name must end at the first
// one and the value at the closing bracket of the line. The line without brackets adds no entry,
// hence the size of 5.
TEST(AdbOutput, PropertiesKeepValuesThatHoldBracketsAndLineEnds) {
  const std::string text =
      "[ro.product.model]: [SM-G973F]\n"
      "[ro.product.manufacturer]: [samsung]\n"
      "[persist.odd]: [a [b]: [c] d]\n"
      "[ro.multi]: [first\nsecond]\n"
      "[ro.empty]: []\n"
      "garbage line\n";
  const std::map<std::string, std::string> properties = ParseProperties(text);
  EXPECT_EQ(properties.at("ro.product.model"), "SM-G973F");
  EXPECT_EQ(properties.at("ro.product.manufacturer"), "samsung");
  EXPECT_EQ(properties.at("persist.odd"), "a [b]: [c] d");
  EXPECT_EQ(properties.at("ro.multi"), "first\nsecond");
  EXPECT_EQ(properties.at("ro.empty"), "");
  EXPECT_EQ(properties.size(), 5u);
}

// The space before \r\n belongs to the value and stays. The flag decides whether the word null
// means that there is no value: true gives an empty string, false keeps the word.
TEST(AdbOutput, SingleValuesLoseOnlyTheirLineEnd) {
  EXPECT_EQ(ParseSingleValue("SM-G973F\n", false), "SM-G973F");
  EXPECT_EQ(ParseSingleValue("Jana's  Galaxy \r\n", true), "Jana's  Galaxy ");
  EXPECT_EQ(ParseSingleValue("null\n", true), "");
  EXPECT_EQ(ParseSingleValue("null\n", false), "null");
}

// A line has mode, size and time in hexadecimal, then exactly one space, then the name, so a
// second space already belongs to the name. A line without those numbers continues the name before
// it, as "lines;$(x)" does.
TEST(AdbOutput, FolderListingKeepsNamesWithLineEndsAndSkipsDots) {
  const std::string text =
      "000041ed 00001000 6b2e6519 .\n"
      "000041ed 00001000 6b2e6519 ..\n"
      "000041ed 00001000 6b2e6519 Music\n"
      "000081a4 00000006 6b2e6500 read me.txt\n"
      "000081a4 00000001 6b2e6519 two\n"
      "lines;$(x)\n"
      "000081a4 0000000c 00000001  leading space\n";
  const std::vector<SAdbDirEntry> entries = ParseDirListing(text);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "Music");
  EXPECT_EQ(entries[0].mode, 0x41edu);
  EXPECT_EQ(entries[1].name, "read me.txt");
  EXPECT_EQ(entries[1].size, 6u);
  EXPECT_EQ(entries[1].modified, 0x6b2e6500u);
  EXPECT_EQ(entries[2].name, "two\nlines;$(x)");
  EXPECT_EQ(entries[3].name, " leading space");
  EXPECT_TRUE(ParseDirListing("").empty());
}

}  // namespace
