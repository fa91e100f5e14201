/*
 * Recognises a picture's format from its leading bytes and keeps the encoded bytes together with
 * that format, notifying a listener on every change. Each Assign either copies another picture or
 * ends in the TByteBlock overload, so the stored format is always derived from the stored data.
 * changed() calls OnChange when one is set. Helpers map a format to a graphic class name and a
 * class name to a MIME type.
 */
#include "picture.h"

#include <cstring>
#include <utility>

namespace varlo::tags {

namespace {

bool startsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

}  // namespace

TID3GraphicFormat DetectGraphicFormat(const std::uint8_t* data, std::size_t size) {
  if (!data) return gfUnknown;
  if (startsWith(data, size, "\xFF\xD8\xFF", 3)) return gfJPEG;
  if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return gfPNG;
  if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6)) return gfGIF;
  // "BM" alone starts much text; the info header's size must be one of the
  // known bitmap header sizes as well.
  if (startsWith(data, size, "BM", 2) && size >= 18) {
    // Little-endian 32-bit size of the info header that follows the 14-byte file header; bytes 28
    // 00 00 00 give 40.
    const std::uint32_t header = data[14] | (data[15] << 8) | (data[16] << 16) |
                                 (static_cast<std::uint32_t>(data[17]) << 24);
    for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
      if (header == known) return gfBitmap;
  }
  return gfUnknown;
}

void TID3Picture::Assign(const TID3Picture& source) {
  // Self-assignment skips the copy but still fires OnChange.
  if (&source != this) {
    FData = source.FData;
    FFormat = source.FFormat;
  }
  changed();
}

void TID3Picture::Assign(const std::uint8_t* data, std::size_t size) {
  // A null pointer or zero size stores empty data, which detects as gfUnknown.
  if (data && size > 0)
    Assign(std::vector<std::uint8_t>(data, data + size));
  else
    Assign(std::vector<std::uint8_t>());
}

void TID3Picture::Assign(std::vector<std::uint8_t> data) { Assign(TByteBlock(std::move(data))); }

void TID3Picture::Assign(TByteBlock data) {
  FData = std::move(data);
  FFormat = DetectGraphicFormat(FData.data(), FData.size());
  changed();
}

void TID3Picture::Clear() {
  FData.clear();
  FFormat = gfUnknown;
  changed();
}

std::string TID3Picture::ClassName() const {
  switch (FFormat) {
    case gfJPEG:
      return "TJPEGImage";
    case gfPNG:
      return "TPngImage";
    case gfGIF:
      return "TGIFImage";
    case gfBitmap:
      return "TBitmap";
    case gfUnknown:
      break;
  }
  return std::string();
}

void TID3Picture::changed() {
  if (OnChange) OnChange(this);
}

std::string GraphicClassToMimeType(const std::string& className) {
  std::string name = className;
  // Lower-cased by ASCII only, so "TJPEGImage" matches "jpeg". The tests run in order, so a name
  // holding both "bmp" and "png" maps to image/bitmap.
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
  if (has("jpg") || has("jpeg")) return "image/jpeg";
  if (has("bmp") || has("bitmap")) return "image/bitmap";
  if (has("gif")) return "image/gif";
  // "image/" alone is no type a reader takes for a PNG.
  if (has("png")) return "image/png";
  return "image/";
}

}  // namespace varlo::tags
