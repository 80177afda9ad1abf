// The published identifiers of the extension interfaces.
#include "platform/exchext/ExchExt.h"

// The six identifiers differ in their first field alone. They have to match what the client and
// its extensions compare in QueryInterface, so one changed digit ends in a refused interface.
const IID IID_IExchExt = {0x00020D11, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IExchExtCommands = {0x00020D12, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IExchExtUserEvents = {0x00020D13, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IExchExtMessageEvents = {0x00020D15, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IExchExtAttachedFileEvents = {0x00020D16, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IExchExtCallback = {0x00020D10, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
