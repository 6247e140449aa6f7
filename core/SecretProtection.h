#pragma once

#include <optional>
#include <string>
#include <string_view>

// Keeps secrets of the options file (passwords) out of the file in clear. A protected text is
// "vsec1:" and the base64 of a random nonce and the secret sealed with XSalsa20-Poly1305 under
// a 32-byte key kept in a file of its own that only its owner may read or write: by default
// $XDG_CONFIG_HOME/vantora/secret.key, else ~/.config/vantora/secret.key. The key file is made,
// with mode 0600 in a folder of mode 0700, the first time a secret is protected; a key file
// that anyone but its owner could read or change is refused, and so is one that is a link or
// has the wrong size.

// Points protection at another key file (tests, or a site that keeps keys elsewhere); an empty
// path restores the default.
void SetSecretKeyFile(const std::string& path);
std::string GetSecretKeyFile();

bool IsProtectedSecret(std::string_view text);

// The protected form of the secret, or none (with an error logged) when no usable key exists
// or can be made.
std::optional<std::string> ProtectSecret(std::string_view secret);

// The secret inside a protected text, or none (with an error logged) when the key is missing
// or refused, or the text was damaged or sealed under another key.
std::optional<std::string> UnprotectSecret(std::string_view text);
