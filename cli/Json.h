// The one JSON writer of jovtool: every string any command prints as JSON is escaped here, so
// every output is valid UTF-8 whatever bytes a file name holds.
#pragma once

#include <cstdint>
#include <string>

// A JSON string literal for text (quotes included): what JSON requires escaped is escaped, and
// each byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD.
std::string JsonString(const std::string& text);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsUtf8(const std::string& text) noexcept;

// The bytes of text as lower-case hex, two digits a byte.
std::string HexBytes(const std::string& text);

// A file name as object members: "key": "name", and for a name that is not UTF-8 also
// "key_bytes": "hex of every byte", so that the name is never lost. The key's separator is
// ": " unless compact ("key":"name").
std::string JsonNameMembers(const std::string& key, const std::string& name, bool compact = false);
