// Walking the member headers of an LZH archive.
#pragma once
#include <cstdint>
#include "platform/dos.h"

constexpr int HeaderBufSize = 1024;

extern DosFile* archiveFile;
extern uint32_t scanPos;
extern uint32_t memberDataPos;
extern uint8_t headerBuf[HeaderBufSize];

int findNextHeader();
// nameOut: 20 bytes. Returns nameOut, or nullptr when there is no further member.
char* readMemberHeader(char* nameOut);
