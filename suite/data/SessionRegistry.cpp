/*
 * Lets connections with identical settings share one live server. Connect hashes the settings with
 * Fingerprint, looks for a live match, and otherwise connects and records the new server; Find
 * stops after the search. Entries hold weak references, so a session ends with its last outside
 * owner, and its entry is dropped at a later search. The mutex guards m_entries alone; the key is
 * set in the constructor and only read until destruction.
 */
#include "SessionRegistry.h"
#include "Error.h"
#include "Passwords.h"
#include "ServerAdmin.h"
#include <sodium.h>
#include <algorithm>

namespace zentra {

namespace {

// Each value with its length first, so no two sessions run together into the same bytes.
void AddValue(crypto_generichash_state* state, QByteArray&& bytes)
{
    const quint32 length = static_cast<quint32>(bytes.size());
    crypto_generichash_update(state, reinterpret_cast<const unsigned char*>(&length), sizeof length);
    crypto_generichash_update(state, reinterpret_cast<const unsigned char*>(bytes.constData()),
                              static_cast<unsigned long long>(bytes.size()));
    // Wipes the bytes just hashed, the password among them. On a shared array data() would detach
    // and wipe just the copy, so pass a fresh temporary.
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
}

}  // namespace

SessionRegistry& SessionRegistry::Process()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static SessionRegistry* registry = new SessionRegistry;
    return *registry;
}

SessionRegistry::SessionRegistry()
{
    StartCrypto();
    randombytes_buf(m_key.data(), m_key.size());
}

SessionRegistry::~SessionRegistry() { sodium_memzero(m_key.data(), m_key.size()); }

QByteArray SessionRegistry::Fingerprint(const ServerConfig& config) const
{
    QString engine;
    try {
        engine = NormalizeEngine(config.engine);
    } catch (const Error&) {
        return {};
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, m_key.data(), m_key.size(), crypto_generichash_BYTES);
    AddValue(&state, engine.toUtf8());
    AddValue(&state, config.database.toUtf8());
    AddValue(&state, config.host.toUtf8());
    AddValue(&state, QByteArray::number(config.port));
    // Order counts: "db1,db2" and "db2,db1" give different fingerprints.
    for (const ServerHost& more : config.moreHosts) {
        AddValue(&state, more.host.toUtf8());
        AddValue(&state, QByteArray::number(more.port));
    }
    AddValue(&state, config.user.toUtf8());
    AddValue(&state, config.password.toUtf8());
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(out.data()), static_cast<size_t>(out.size()));
    sodium_memzero(&state, sizeof state);
    return out;
}

std::shared_ptr<IAppServer> SessionRegistry::Find(const ServerConfig& config) const
{
    return FindFingerprint(Fingerprint(config));
}

std::shared_ptr<IAppServer> SessionRegistry::FindFingerprint(const QByteArray& fingerprint) const
{
    if (fingerprint.isEmpty()) return nullptr;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.server.expired(); }),
        m_entries.end());
    // The last owner may let go between the purge and lock(), which then gives null; Connect takes
    // that as no match.
    for (const Entry& e : m_entries)
        if (sodium_memcmp(e.fingerprint.constData(), fingerprint.constData(), static_cast<size_t>(fingerprint.size()))
            == 0)
            return e.server.lock();
    return nullptr;
}

std::shared_ptr<IAppServer> SessionRegistry::Connect(const ServerConfig& config)
{
    const QByteArray fingerprint = Fingerprint(config);
    if (std::shared_ptr<IAppServer> verified = FindFingerprint(fingerprint)) return verified;
    // Connects without holding the mutex, so a slow server does not block other threads. Two
    // threads may then each connect and add an entry for the same session. If connecting throws,
    // nothing is recorded.
    std::shared_ptr<IAppServer> server(ConnectAppServer(config));
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(Entry{fingerprint, server});
    return server;
}

QList<QByteArray> SessionRegistry::Fingerprints() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    QList<QByteArray> out;
    for (const Entry& e : m_entries)
        if (!e.server.expired()) out.append(e.fingerprint);
    return out;
}

}  // namespace zentra
