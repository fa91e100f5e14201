// Proof that downloaded bytes are a readable JPEG picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varlo::web {

// Decodes the whole picture from memory. False on any error or warning (so a
// cut-off picture fails), on pictures of more than 100 million pixels, and
// when decoding would need more than 512 MiB.
bool IsReadableJpeg(const std::uint8_t* data, std::size_t size);

}  // namespace varlo::web
