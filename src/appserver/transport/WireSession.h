#pragma once
// Names both ends of the gRPC transport agree on.

namespace appserver {

// Request metadata key that carries the caller's session token.
inline constexpr const char* kSessionMetadataKey = "x-velmor-session";

} // namespace appserver
