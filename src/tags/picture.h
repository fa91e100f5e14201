// The library's own graphic container: the encoded bytes of a picture and the
// format recognised from them. Nothing here decodes; the GUI does, on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "byte_block.h"

namespace varlo::tags {

enum TID3GraphicFormat : std::uint8_t {
  gfUnknown = 0,
  gfJPEG = 1,
  gfPNG = 2,
  gfGIF = 3,
  gfBitmap = 4,
};

// By the signature at the start of the data; gfUnknown for anything else.
TID3GraphicFormat DetectGraphicFormat(const std::uint8_t* data, std::size_t size);

class TID3Picture {
 public:
  TID3Picture() = default;
  TID3Picture(const TID3Picture&) = delete;
  TID3Picture& operator=(const TID3Picture&) = delete;

  // Each fires OnChange, whether or not the content differs.
  void Assign(const TID3Picture& source);
  void Assign(const std::uint8_t* data, std::size_t size);
  void Assign(std::vector<std::uint8_t> data);
  // Shares the bytes; nothing is copied.
  void Assign(TByteBlock data);
  void Clear();

  bool Empty() const { return FData.empty(); }
  const TByteBlock& Data() const { return FData; }
  TID3GraphicFormat Format() const { return FFormat; }
  // The graphic class the format stands for ("TJPEGImage"); empty when unknown.
  std::string ClassName() const;

  std::function<void(TID3Picture*)> OnChange;

 private:
  void changed();

  TByteBlock FData;
  TID3GraphicFormat FFormat = gfUnknown;
};

// The MIME type written for a graphic class name: "image/jpeg", "image/png",
// "image/gif", "image/bitmap", or "image/" for a class it does not know.
std::string GraphicClassToMimeType(const std::string& className);

}  // namespace varlo::tags
