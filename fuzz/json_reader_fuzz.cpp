// libFuzzer target for the JSON reader and writer: every text the check accepts must
// write out as ASCII, read back as valid, and write out to the same text again; the
// bulk body must either be built or refused with BulkShapeError. The byte reader alone
// must give every text the outcome the check gives with its index.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "delivery/elastic_bulk.h"
#include "delivery/json_check.h"
#include "delivery/json_writer.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s\nfirst:  %s\nsecond: %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

// The outcome of the check at `level` as text: the document written, the fault or the
// refusal.
std::string Outcome(std::string_view text, vantrel::json_detail::SimdLevel level) {
  try {
    const vantrel::JsonCheckResult result = vantrel::json_detail::CheckJsonAt(text, level);
    return result.valid ? "valid " + vantrel::ToJson(result.document.root())
                        : "invalid " + result.fault.Description();
  } catch (const vantrel::JsonReaderError& error) {
    return std::string("refused ") + error.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string indexed = Outcome(text, vantrel::json_detail::BestSimdLevel());
  const std::string bytewise = Outcome(text, vantrel::json_detail::SimdLevel::kNone);
  if (indexed != bytewise) Fail("the readers disagree", indexed, bytewise);
  vantrel::JsonCheckResult first;
  try {
    first = vantrel::CheckJson(text);
  } catch (const vantrel::JsonReaderError&) {
    return 0;  // not ASCII, or nested too deeply
  }
  if (!first.valid) {
    if (first.fault.offset > size || first.fault.line < 1 || first.fault.column < 1) {
      Fail("fault placed outside the text", std::string(text), first.fault.Description());
    }
    return 0;
  }
  const std::string written = vantrel::ToJson(first.document.root());
  for (const char c : written) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      Fail("output is not printable ASCII", std::string(text), written);
    }
  }
  const vantrel::JsonCheckResult second = vantrel::CheckJson(written);
  if (!second.valid) Fail("output does not read back", written, second.fault.Description());
  const std::string rewritten = vantrel::ToJson(second.document.root());
  if (rewritten != written) Fail("output changes when read back", written, rewritten);
  try {
    const std::string body = vantrel::JSONtoElasticBulk(first.document.root());
    if (body.empty() || body.back() != '\n')
      Fail("bulk body without final line feed", written, body);
  } catch (const vantrel::BulkShapeError&) {
  }
  return 0;
}
