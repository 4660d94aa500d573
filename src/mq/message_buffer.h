// The body of the current message, held in the buffer the get writes into. The buffer
// only grows, to the largest message got so far, and is never cleared or zero-filled,
// so a get costs what it receives, not the size of the buffer.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace vantrel {

class MessageBuffer {
 public:
  // The message: the first size() bytes of the buffer.
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }

  // Where a get writes, and how much it may write there.
  char* data() { return data_.get(); }
  std::size_t capacity() const { return capacity_; }

  // Makes the buffer hold at least `capacity` bytes. Growing drops the message (size 0)
  // without copying it: the get that needs the room writes the whole message again.
  void Reserve(std::size_t capacity);

  // Makes the first `size` bytes of the buffer the message; `size` is at most capacity().
  void SetSize(std::size_t size) { size_ = size; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace vantrel
