// Bytes of the Windows code pages whose mapping is written here by hand
// rather than taken from iconv: the combining marks of Windows-1255 (Hebrew
// points) and Windows-1258 (Vietnamese tone marks), which iconv's converters
// compose with the letter before them, and Windows-1255's 0xCA, which iconv
// leaves undefined while Windows maps it. Every mark stays one character of
// its own, so one byte is always one character.
#pragma once

namespace varlo::tags {

struct TCodePageException {
  int CodePage;
  unsigned Byte;
  unsigned Unit;
};

inline constexpr TCodePageException kCodePageExceptions[] = {
    // Windows-1255: sheva .. qubuts, dagesh, meteg, rafe, shin and sin dots.
    {1255, 0xC0, 0x05B0},
    {1255, 0xC1, 0x05B1},
    {1255, 0xC2, 0x05B2},
    {1255, 0xC3, 0x05B3},
    {1255, 0xC4, 0x05B4},
    {1255, 0xC5, 0x05B5},
    {1255, 0xC6, 0x05B6},
    {1255, 0xC7, 0x05B7},
    {1255, 0xC8, 0x05B8},
    {1255, 0xC9, 0x05B9},
    {1255, 0xCA, 0x05BA},
    {1255, 0xCB, 0x05BB},
    {1255, 0xCC, 0x05BC},
    {1255, 0xCD, 0x05BD},
    {1255, 0xCF, 0x05BF},
    {1255, 0xD1, 0x05C1},
    {1255, 0xD2, 0x05C2},
    // Windows-1258: grave, acute, tilde, hook above, dot below.
    {1258, 0xCC, 0x0300},
    {1258, 0xEC, 0x0301},
    {1258, 0xDE, 0x0303},
    {1258, 0xD2, 0x0309},
    {1258, 0xF2, 0x0323},
};

}  // namespace varlo::tags
