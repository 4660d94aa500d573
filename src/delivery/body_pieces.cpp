// Bodies in pieces: the length pass and the pieces of one JSON value.
#include "delivery/body_pieces.h"

namespace vantrel {

std::size_t BodyLength(BodyPieces& pieces) {
  pieces.Rewind();
  std::string piece;
  std::size_t length = 0;
  while (pieces.Next(piece)) length += piece.size();
  pieces.Rewind();
  return length;
}

bool JsonPieces::Next(std::string& piece) {
  piece.clear();
  if (done_) return false;
  JsonWriter writer(piece, kBodyPieceBytes);
  done_ = writer.Write(walk_, kBodyPieceBytes);
  return true;
}

void JsonPieces::Rewind() {
  walk_ = JsonWalk(value_);
  done_ = false;
}

}  // namespace vantrel
