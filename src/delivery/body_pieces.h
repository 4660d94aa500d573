// A request body made piece by piece while it is sent, for a message so large that its
// body could not be held whole beside the message and its tape: the post takes the
// pieces in order, and from the first again when it must send the body once more.
// JsonPieces is the body of one JSON value, written by the program's JSON writer.
#pragma once

#include <cstddef>
#include <string>

#include "delivery/json_value.h"
#include "delivery/json_writer.h"

namespace vantrel {

// Messages from this size on are posted in pieces; smaller bodies are built whole, which
// costs one serialisation instead of two (the length first, then the pieces).
constexpr std::size_t kPiecewiseMessageBytes = std::size_t{16} << 20;

class BodyPieces {
 public:
  virtual ~BodyPieces() = default;
  // Replaces `piece` with the next piece of the body, of about kBodyPieceBytes; false,
  // with `piece` empty, once the body is all given.
  virtual bool Next(std::string& piece) = 0;
  // Starts the body again from its first piece.
  virtual void Rewind() = 0;

  static constexpr std::size_t kBodyPieceBytes = std::size_t{64} << 10;
};

// The length of the whole body, found by making every piece once; `pieces` is left at
// its start.
std::size_t BodyLength(BodyPieces& pieces);

// The serialisation of `value` (as WriteJson writes it) in pieces. The value's document
// must outlive it.
class JsonPieces : public BodyPieces {
 public:
  explicit JsonPieces(const JsonValue& value) : value_(value), walk_(value) {}
  bool Next(std::string& piece) override;
  void Rewind() override;

 private:
  JsonValue value_;
  JsonWalk walk_;
  bool done_ = false;
};

}  // namespace vantrel
