// The media control service: "sequencer" devices over Standard MIDI Files.
//
// A device knows its file's length in milliseconds (from the division, the
// ticks and the tempo changes) and plays on a clock: a thread moves it in real
// time, or, in manual mode, only AdvanceMciClock does. Nothing is synthesised.
// A play that reaches the end stops and, when it asked for notification,
// posts MM_MCINOTIFY (MCI_NOTIFY_SUCCESSFUL, device id) to its callback
// window, or hands it to the notification sink a test set. Positions are
// milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace platform {

using MCIERROR = DWORD;
using MCIDEVICEID = UINT;
using DWORD_PTR = uintptr_t;

constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_PAUSE = 0x0809;
constexpr UINT MCI_STATUS = 0x0814;

constexpr DWORD MCI_NOTIFY = 0x1;
constexpr DWORD MCI_WAIT = 0x2;
constexpr DWORD MCI_FROM = 0x4;
constexpr DWORD MCI_TO = 0x8;
constexpr DWORD MCI_OPEN_ELEMENT = 0x200;
constexpr DWORD MCI_OPEN_TYPE = 0x2000;
constexpr DWORD MCI_STATUS_ITEM = 0x100;
constexpr DWORD MCI_STATUS_LENGTH = 0x1;
constexpr DWORD MCI_STATUS_POSITION = 0x2;
constexpr DWORD MCI_STATUS_MODE = 0x4;

constexpr DWORD MCI_MODE_STOP = 525;
constexpr DWORD MCI_MODE_PLAY = 526;
constexpr DWORD MCI_MODE_PAUSE = 529;

constexpr UINT MM_MCINOTIFY = 0x3B9;
constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 0x1;
constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 0x2;
constexpr WPARAM MCI_NOTIFY_ABORTED = 0x4;

constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
constexpr MCIERROR MCIERR_OUT_OF_MEMORY = 264;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = 274;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
constexpr MCIERROR MCIERR_OUTOFRANGE = 282;
constexpr MCIERROR MCIERR_INVALID_FILE = 296;
constexpr MCIERROR MCIERR_NULL_PARAMETER_BLOCK = 297;

struct MCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;  // the window to notify (an HWND)
};

struct MCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;  // out
  const char* lpstrDeviceType;
  const char* lpstrElementName;
  const char* lpstrAlias;
};

struct MCI_OPEN_PARMSW {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  const char16_t* lpstrDeviceType;
  const char16_t* lpstrElementName;
  const char16_t* lpstrAlias;
};

struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;  // milliseconds, with MCI_FROM
  DWORD dwTo;    // milliseconds, with MCI_TO
};

struct MCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;  // out
  DWORD dwItem;
  DWORD dwTrack;
};

// MCI_OPEN (device type "sequencer", case-insensitive, and a file element),
// MCI_PLAY, MCI_PAUSE, MCI_STATUS (length, position, mode) and MCI_CLOSE.
// Texts of the A form are UTF-8 paths. 0 or an MCIERR_ code.
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR params);
MCIERROR mciSendCommandW(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR params);

// A Standard MIDI File's playing time: 0 and the length, or MCIERR_INVALID_FILE
// when the chunks or events do not hold together.
MCIERROR MidiFileLengthMs(const std::vector<uint8_t>& file, DWORD* length_ms);

// Test seam.
using MciNotifySink = void (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
struct MciNotification {
  HWND window;
  WPARAM code;  // MCI_NOTIFY_SUCCESSFUL, ...
  MCIDEVICEID device;
};
// Where notifications go; null (the default) posts them to their windows and
// keeps them in the list below.
void SetMciNotifySink(MciNotifySink sink);
// Notifications kept since the last reset, oldest first.
std::vector<MciNotification> MciNotifications();
// Manual mode: devices opened afterwards move only with AdvanceMciClock.
void SetMciManualMode(bool manual);
void AdvanceMciClock(DWORD ms);
// Commands of that kind are counted from this call, the first being 1: calls
// nth to nth + count - 1 answer error without acting.
void SetMciCommandFailure(UINT command, uint32_t nth, MCIERROR error, uint32_t count = 1);
int MciOpenDeviceCount();
// Clears hooks, notifications and manual mode (open devices stay).
void ResetMci();

}  // namespace platform
