// What one client may build and what numbers it may send, so that no client
// can make the server slow or large, nor the renderer draw absurd sizes.
#pragma once

#include <cstddef>

namespace lumora::server {

constexpr size_t kMaxScreensPerClient = 64;
constexpr size_t kMaxWidgetsPerScreen = 256;
// Keys a client may reserve for itself, and keys one screen may reserve.
constexpr size_t kMaxKeysPerClient = 256;
constexpr size_t kMaxKeysPerScreen = 256;
// Menu items a client may add in all, and the strings of one ring.
constexpr size_t kMaxMenuItemsPerClient = 256;
constexpr size_t kMaxRingStrings = 256;
// Ids of screens, widgets and menu items, and key names, in bytes.
constexpr size_t kMaxIdLength = 256;
// Names of clients and screens, in bytes.
constexpr size_t kMaxNameLength = 256;
// Any other text a client gives (a widget's text or labels, a menu's texts
// and values, one string of a ring), in bytes.
constexpr size_t kMaxTextLength = 1024;
// What one client may hold in all, in bytes as model/Weight.h counts them:
// each screen, widget, key reservation and menu item by its size, and the
// bytes of its ids and texts. An lcdproc client with every screen holds
// some 40 KiB, a menu of 256 items with long texts some 300 KiB; 64 clients
// at this figure stay within 64 MiB of counted state.
constexpr size_t kMaxClientBytes = size_t{1} << 20;
// Coordinates, bar lengths, cursor positions and speeds lie within
// -kMaxNumber..kMaxNumber: far outside any display, so a client that draws
// partly off the screen is never refused, yet small enough that no sum of
// them overflows.
constexpr int kMaxNumber = 100000;
// A screen's -wid/-hgt and a frame's virtual area, in cells each way: the
// renderer may hold such an area in memory.
constexpr int kMaxScreenSize = 256;
// The general-purpose outputs the server switches, named by the bits of one
// int (bit i is output i + 1) whose sign bit is never an output's (-1 means
// no client has set them). Of a display with more, the rest are left alone:
// the protocol's bits, the menu's checkboxes and the display writer all stop
// at this many.
constexpr int kMaxOutputs = 31;

}  // namespace lumora::server
