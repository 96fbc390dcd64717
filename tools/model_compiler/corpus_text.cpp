/*
 * Reads the sentence corpus, unpacking it with liblzma when the file begins with the xz magic
 * bytes, and rejects text that is not UTF-8. It then splits the text into lines, drops empty ones
 * and counts Unicode scalars as it goes. decompress_xz gives the decoder the whole packed buffer
 * at once and drains the output through a 64 KiB buffer.
 */
#include "corpus_text.h"

#include <lzma.h>

#include <cstdint>
#include <string_view>

#include "base/utf8.h"
#include "data_file.h"

namespace ferrolune::model_compiler {
namespace {

constexpr std::string_view kXzMagic{"\xFD" "7zXZ\0", 6};

std::expected<std::string, std::string> decompress_xz(const std::string& packed,
                                                      const std::filesystem::path& path) {
  lzma_stream stream = LZMA_STREAM_INIT;
  // UINT64_MAX sets no memory limit, and LZMA_CONCATENATED accepts several xz streams back to
  // back.
  if (lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
    return std::unexpected(path.string() + ": cannot start the xz decoder");
  }
  std::string out;
  std::string buffer(1 << 16, '\0');
  stream.next_in = reinterpret_cast<const std::uint8_t*>(packed.data());
  stream.avail_in = packed.size();
  lzma_ret status = LZMA_OK;
  while (status == LZMA_OK) {
    stream.next_out = reinterpret_cast<std::uint8_t*>(buffer.data());
    stream.avail_out = buffer.size();
    // LZMA_FINISH is sent once all input is consumed. The output of each call is appended before
    // the loop tests the status, so the final chunk is kept.
    status = lzma_code(&stream, stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
    out.append(buffer.data(), buffer.size() - stream.avail_out);
  }
  lzma_end(&stream);
  // Any end other than the stream's end fails, including input that is truncated.
  if (status != LZMA_STREAM_END) return std::unexpected(path.string() + ": broken xz data");
  return out;
}

}  // namespace

std::expected<CorpusText, std::string> read_corpus_text(const std::filesystem::path& path) {
  auto raw = read_text_file(path);
  if (!raw) return std::unexpected(raw.error());
  std::string text;
  if (std::string_view(*raw).starts_with(kXzMagic)) {
    auto unpacked = decompress_xz(*raw, path);
    if (!unpacked) return std::unexpected(unpacked.error());
    text = std::move(*unpacked);
  } else {
    text = std::move(*raw);
  }
  if (!base::is_valid_utf8(text)) return std::unexpected(path.string() + ": not valid UTF-8");
  CorpusText corpus;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a newline is still read, and afterwards rest becomes empty.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // CRLF line endings lose their '\r', so a line holding only "\r" is skipped as empty.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    for (std::size_t pos = 0; base::next_scalar(line, pos);) ++corpus.characters;
    corpus.sentences.emplace_back(line);
  }
  return corpus;
}

}  // namespace ferrolune::model_compiler
