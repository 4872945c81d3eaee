#pragma once
// The sessions verified in this process, so that one start verifies a password once: the host
// connects its login through the registry, and a module's connection that asks for the very same
// session (engine, database, server host and port, user and password) is handed the server the
// host verified instead of verifying again. Anything else (another user, another password, another
// database) connects and verifies on its own; a wrong password is refused as always.
//
// What is kept of a session: a keyed BLAKE2b hash of those six values, with a key drawn at random
// for each registry (the process's one is drawn on first use and never leaves memory), and a weak
// reference to its server. Never the password, and never a server kept alive: whoever connected
// owns it, and once it is gone the next connection verifies again. Safe to use from several threads.
#include "AppServer.h"
#include <QByteArray>
#include <QList>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class SessionRegistry {
public:
    // The process's registry (the host's login and the modules' connections).
    static SessionRegistry& Process();
    // A registry of its own, with its own key.
    SessionRegistry();
    ~SessionRegistry();
    SessionRegistry(const SessionRegistry&) = delete;
    SessionRegistry& operator=(const SessionRegistry&) = delete;

    // The server of this very session when one verified here is still alive; else connects with
    // ConnectAppServer (verifying, throwing as it does) and keeps the new server's session.
    std::shared_ptr<IAppServer> Connect(const ServerConfig& config);
    // The server of this very session, or null; never connects.
    std::shared_ptr<IAppServer> Find(const ServerConfig& config) const;

    // What the registry keeps to recognise its sessions, one fingerprint each (for audits and tests).
    QList<QByteArray> Fingerprints() const;
    // The fingerprint of a session under this registry's key; empty for an unknown engine.
    QByteArray Fingerprint(const ServerConfig& config) const;

private:
    std::shared_ptr<IAppServer> FindFingerprint(const QByteArray& fingerprint) const;
    struct Entry {
        QByteArray fingerprint;
        std::weak_ptr<IAppServer> server;
    };
    std::array<unsigned char, 32> m_key{};
    mutable std::mutex m_mutex;
    mutable std::vector<Entry> m_entries;
};

}  // namespace zentra
