/*
 * Checks IsReadableJpeg with pictures from MakeJpeg. Whole pictures pass, while truncated copies,
 * non-JPEG bytes, a null pointer and corrupted coded data all fail.
 */
#include "web/jpeg_proof.h"

#include <gtest/gtest.h>

#include <string>

#include "web/fake_wiki.h"

namespace varlo::web {
namespace {

bool readable(const std::string& bytes) {
  return IsReadableJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Both the default 16x16 size and a larger 300x200 picture must pass.
TEST(JpegProofTest, AcceptsAWholePicture) {
  EXPECT_TRUE(readable(test::MakeJpeg(100)));
  EXPECT_TRUE(readable(test::MakeJpeg(7, 300, 200)));
}

TEST(JpegProofTest, RejectsACutOffPicture) {
  const std::string whole = test::MakeJpeg(50, 64, 64);
  // The cuts range from losing only the last two bytes down to keeping just two.
  for (std::size_t keep : {whole.size() - 2, whole.size() / 2, std::size_t{200}, std::size_t{2}})
    EXPECT_FALSE(readable(whole.substr(0, keep))) << keep;
}

TEST(JpegProofTest, RejectsWhatIsNotAJpeg) {
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 29);
  const std::string others[] = {"", "<html><body>Not here</body></html>", png,
                                std::string("\xFF\xD8\xFF\xE0", 4), std::string(4096, '\xFF')};
  for (const auto& bytes : others) EXPECT_FALSE(readable(bytes)) << bytes.size();
  // A null pointer with a nonzero size must be rejected, not read.
  EXPECT_FALSE(IsReadableJpeg(nullptr, 10));
}

TEST(JpegProofTest, RejectsAPictureWithCorruptData) {
  std::string bytes = test::MakeJpeg(80, 64, 64);
  // Overwrite the middle of the entropy-coded data with a restart marker it does not expect.
  const std::size_t middle = bytes.size() - 40;
  bytes[middle] = '\xFF';
  bytes[middle + 1] = '\xD3';
  EXPECT_FALSE(readable(bytes));
}

}  // namespace
}  // namespace varlo::web
