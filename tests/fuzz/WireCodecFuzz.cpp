// The wire decoders on any bytes: a damaged input raises RemoteError and
// nothing else, and whatever decodes encodes to a stable form (decoding it
// again and encoding gives the same bytes).
#include "appserver/transport/PacketCodec.h"
#include "FuzzInput.h"

using namespace appserver;

namespace {

void valueRoundTrip(std::string_view in) {
  const std::string once = PacketCodec::encodeValue(PacketCodec::decodeValue(in));
  const std::string twice = PacketCodec::encodeValue(PacketCodec::decodeValue(once));
  fuzz::require(once == twice, "a decoded value encodes to a stable form");
}

void listRoundTrip(std::string_view in) {
  const std::string once = PacketCodec::encodeList(PacketCodec::decodeList(in));
  const std::string twice = PacketCodec::encodeList(PacketCodec::decodeList(once));
  fuzz::require(once == twice, "a decoded list encodes to a stable form");
}

void paramsRoundTrip(std::string_view in) {
  const std::string once = PacketCodec::encodeParams(PacketCodec::decodeParams(in));
  const std::string twice = PacketCodec::encodeParams(PacketCodec::decodeParams(once));
  fuzz::require(once == twice, "decoded params encode to a stable form");
}

// A stream cut into chunks of the size the first byte gives, read as it
// arrives; a whole packet then round-trips through chunks.
template <class Reader>
void feedInChunks(Reader& reader, std::string_view in) {
  const size_t step = in.empty() ? 1 : size_t(static_cast<unsigned char>(in[0])) + 1;
  if (!in.empty()) in.remove_prefix(1);
  for (size_t at = 0; at < in.size(); at += step) reader.feed(in.substr(at, step));
}

void packetStream(std::string_view in) {
  PacketReader reader;
  feedInChunks(reader, in);
  const remote::DataPacket p = reader.take();
  const std::vector<std::string> once = PacketCodec::packetChunks(p);
  const std::vector<std::string> twice = PacketCodec::packetChunks(PacketCodec::packetFromChunks(once));
  fuzz::require(once == twice, "a decoded packet encodes to a stable form");
}

void deltaStream(std::string_view in) {
  DeltaReader reader;
  feedInChunks(reader, in);
  const std::vector<std::string> once = PacketCodec::deltaChunks(reader.take());
  const std::vector<std::string> twice = PacketCodec::deltaChunks(PacketCodec::deltaFromChunks(once));
  fuzz::require(once == twice, "a decoded delta encodes to a stable form");
}

void callStream(std::string_view in) {
  CallReader reader;
  feedInChunks(reader, in);
  (void)reader.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view in = fuzz::bytes(data + 1, size - 1);
  try {
    switch (data[0] % 6) {
      case 0: valueRoundTrip(in); break;
      case 1: listRoundTrip(in); break;
      case 2: paramsRoundTrip(in); break;
      case 3: packetStream(in); break;
      case 4: deltaStream(in); break;
      case 5: callStream(in); break;
    }
  } catch (const remote::RemoteError&) {
    // a refusal is the expected answer to damaged bytes
  }
  return 0;
}
