// Writing the ID3 tag of a WAVE (RIFF, RF64) or AIFF/AIFC file into its tag
// chunk, where every reader of these formats looks for it.
#pragma once

#include <cstdint>
#include <string>

namespace varlo::tags {

// Puts size bytes of tag as the body of the file's tag chunk: the chunk in
// place when there is one, else a new chunk at the end. Chunk and container
// sizes follow, an odd body gets its pad byte, and every other chunk stays
// byte for byte. The file is rebuilt beside itself and replaced in one step;
// raises EID3Error, the file as it was, when it is no such container or the
// replacement fails.
void WriteTagChunk(const std::string& path, const std::uint8_t* tag, std::int64_t size);

}  // namespace varlo::tags
