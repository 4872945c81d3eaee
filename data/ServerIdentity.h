#pragma once
// The identity of the module's application servers, assigned to the session on every load and
// handed out by the getter exports (which need them before any load, hence constants).

inline constexpr char16_t kServerGUID[] = u"{E39597C9-D95B-4B92-ACA5-1A4128A05443}";
inline constexpr char16_t kServerName[] = u"ZNmAntce.ZNmAntceDmr";
inline constexpr char16_t kServerGUIDNet[] = u"{B4A6580A-EE6B-4348-9861-540BCD36EEBB}";
inline constexpr char16_t kServerNameNet[] = u"ZNmAntceBD.ZNmAntce";
inline constexpr char16_t kPublicKeyToken[] = u"5c20e7b93f6a0d48";
