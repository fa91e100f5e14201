#include "web/jpeg_proof.h"

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace varlo::web {

namespace {

constexpr unsigned long long kMaxPixels = 100'000'000ULL;
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

struct TStrictErrors {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
};

[[noreturn]] void Fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TStrictErrors*>(info->err)->Jump, 1);
}

// Level -1 is a warning: corrupt or cut-off data that the decoder would paper over.
void Message(j_common_ptr info, int level) {
  if (level < 0) Fail(info);
}

void Silent(j_common_ptr) {}

}  // namespace

bool IsReadableJpeg(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0 || size > 0xFFFFFFFFu) return false;
  jpeg_decompress_struct info{};
  TStrictErrors errors{};
  info.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = Fail;
  errors.Base.emit_message = Message;
  errors.Base.output_message = Silent;
  volatile bool created = false;
  volatile bool ok = false;
  if (setjmp(errors.Jump) == 0) {
    jpeg_create_decompress(&info);
    created = true;
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK &&
        static_cast<unsigned long long>(info.image_width) * info.image_height <= kMaxPixels) {
      jpeg_start_decompress(&info);
      // The decoder's own pool holds the row, so nothing here needs unwinding.
      JSAMPARRAY rows =
          (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                    info.output_width * info.output_components, 1);
      while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
      jpeg_finish_decompress(&info);
      ok = true;
    }
  }
  if (created) jpeg_destroy_decompress(&info);
  return ok;
}

}  // namespace varlo::web
