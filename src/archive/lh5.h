// Decoding the start of an -lh5- member.
#pragma once

int startMemberDecode();   // 0 ready, 1 not -lh5- or cannot seek
int nextDecodedByte();     // 0-255, or -1
