#pragma once
// Password hashes of the users table (SQLite): libsodium's Argon2id in its self-describing text
// form, salt and cost included, so a hash made with other costs still verifies.
#include <QString>

namespace zentra {

enum class HashStrength {
    Interactive,  // the product's users
    Minimal,      // throw-away test users: still Argon2id, only cheaper
};

// Starts libsodium once for the process (every use of it goes through here first); throws Error
// when it cannot start.
void StartCrypto();
// Throws Error when libsodium cannot start or the hash cannot be made (out of memory).
QString HashPassword(const QString& password, HashStrength strength = HashStrength::Interactive);
// False for a wrong password and for a text that is not such a hash.
bool VerifyPassword(const QString& hash, const QString& password);

}  // namespace zentra
