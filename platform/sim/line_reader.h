#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace platform::sim {

// Splits what a source delivers into lines, reading it in chunks: one read serves many lines.
class LineReader {
public:
    // Fills the buffer with up to `size` bytes; gives the count, 0 at the end, less on an error
    // (which ends the lines too).
    using Read = std::function<long(char* buffer, std::size_t size)>;

    explicit LineReader(Read read) : read_(std::move(read)) {}

    // The next line without its "\n"; false once the source has ended and nothing is left. A
    // last line without "\n" is still given.
    bool next(std::string& line) {
        while (true) {
            if (const auto end = buffer_.find('\n', start_); end != std::string::npos) {
                line.assign(buffer_, start_, end - start_);
                start_ = end + 1;
                return true;
            }
            if (ended_) {
                if (start_ >= buffer_.size()) return false;
                line.assign(buffer_, start_);
                buffer_.clear();
                start_ = 0;
                return true;
            }
            buffer_.erase(0, start_);
            start_ = 0;
            char chunk[4096];
            const long count = read_(chunk, sizeof chunk);
            if (count <= 0)
                ended_ = true;
            else
                buffer_.append(chunk, static_cast<std::size_t>(count));
        }
    }

private:
    Read read_;
    std::string buffer_;
    std::size_t start_ = 0;  // where the unread part of the buffer begins
    bool ended_ = false;
};

}  // namespace platform::sim
