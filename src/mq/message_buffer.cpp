// The growth of the message buffer: the old buffer goes before the new one comes, so a
// large message is never held twice.
#include "mq/message_buffer.h"

namespace vantrel {

void MessageBuffer::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  size_ = 0;
  capacity_ = 0;
  data_.reset();
  data_.reset(new char[capacity]);  // left uninitialised: every get writes what it returns
  capacity_ = capacity;
}

}  // namespace vantrel
