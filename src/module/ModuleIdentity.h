#pragma once
// The module's server identity: the class identifiers and programmatic names
// of its remote data module and of the bridge server, and the bridge's public
// key token. Configuration values of this module, kept in this one place.

namespace module::identity {

// Program name the identities are built from.
inline constexpr char16_t kProgram[] = u"VNmDalvo";

// Direct server ("DCOM" connections): remote data module.
inline constexpr char16_t kServerGUID[] = u"{44C0220F-9E4D-4C3E-A4A0-0119A44D35D8}";
inline constexpr char16_t kServerName[] = u"VNmDalvo.VNmDalvoDmr";

// Bridge server (any other connection type).
inline constexpr char16_t kServerGUIDNet[] = u"{C557F0E9-DE90-4F65-9BFF-E19E1A1DAD7C}";
inline constexpr char16_t kServerNameNet[] = u"VNmDalvoBD.VNmDalvo";
inline constexpr char16_t kPublicKeyToken[] = u"41a55a8c49d1e585";

}  // namespace module::identity
