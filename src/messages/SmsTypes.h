// Values of the SMS record's fields that the module names (see CRawSMS.h).
#pragma once

#include "platform/win/WinTypes.h"

// Record types: the first field of every SMS record.
inline constexpr WORD SMS_TYPE_EMPTY = 0;
inline constexpr WORD SMS_TYPE_DELIVER = 1;
inline constexpr WORD SMS_TYPE_SUBMIT = 2;
inline constexpr WORD SMS_TYPE_STATUS_REPORT = 3;
inline constexpr WORD SMS_TYPE_COMMAND = 4;
inline constexpr WORD SMS_TYPE_INVALID = 5;

// The state the send path gives the submit records it writes into an outbox; the device
// library defines the other values.
inline constexpr WORD kSmsStateToSend = 2;
// TS 23.040 type-of-address octet 0x81: type of number unknown, ISDN numbering plan. The
// send path writes it for the destination and the service centre.
inline constexpr LONG kSmsNumberTypeIsdnUnknown = 129;

// First-octet bits 3-4 select the validity-period format.
inline constexpr BYTE kSmsValidityFormatMask = 0x18;
inline constexpr BYTE kSmsValidityNone = 0x00;
inline constexpr BYTE kSmsValidityEnhanced = 0x08;
inline constexpr BYTE kSmsValidityRelative = 0x10;
inline constexpr BYTE kSmsValidityAbsolute = 0x18;

// Bit 4 of the data coding scheme: a flash message, shown at once and not stored.
inline constexpr BYTE kSmsDcsFlash = 0x10;

// Extension entries that follow the body.
inline constexpr WORD kSmsExtensionSentTime = 0x0000;

// A time value or number type that is not set.
inline constexpr LONG kSmsNotSet = -1;
