/*
 * Makes and checks password hashes through libsodium. Both functions first call StartCrypto, then
 * hold the password's UTF-8 bytes in a Secret, whose destructor wipes them on return or throw.
 */
#include "Passwords.h"
#include "Error.h"
#include <sodium.h>

namespace zentra {

void StartCrypto()
{
    // Runs once, on the first call; the result is kept, so after a failure each later call throws
    // too. sodium_init answers 1 when the library was already started, hence only a negative
    // result counts as failure.
    static const int started = sodium_init();
    if (started < 0)
        throw Error(QStringLiteral("No se pudo iniciar la biblioteca criptográfica."), ErrorCode::General);
}

namespace {

// Secrets leave memory as soon as they are used.
struct Secret {
    explicit Secret(const QString& text) : bytes(text.toUtf8()) {}
    ~Secret() { sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size())); }
    QByteArray bytes;
};

}  // namespace

QString HashPassword(const QString& password, HashStrength strength)
{
    StartCrypto();
    const Secret secret(password);
    const bool minimal = strength == HashStrength::Minimal;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.bytes.constData(), static_cast<unsigned long long>(secret.bytes.size()),
                          minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error(QStringLiteral("No hay memoria suficiente para proteger la contraseña."), ErrorCode::General);
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& hash, const QString& password)
{
    StartCrypto();
    const QByteArray stored = hash.toLatin1();
    // A usable hash leaves room for its terminating null within crypto_pwhash_STRBYTES, so a
    // longer text cannot be one.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    const Secret secret(password);
    return crypto_pwhash_str_verify(stored.constData(), secret.bytes.constData(),
                                    static_cast<unsigned long long>(secret.bytes.size()))
           == 0;
}

}  // namespace zentra
