/*
 * Accepts clients on a loopback port and gives each its own connection to the target host, then
 * copies bytes both ways with a delay. An acceptor thread makes the connections; each way of a
 * link then has a reader thread that stamps chunks with a due time and a writer thread that sends
 * them when it comes, joined by a queue. An empty chunk travels the same queue to mark the end of
 * the stream. Teardown must shut sockets down first, then join the threads, then close the
 * descriptors.
 */
#include "DelayRelay.h"
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace rt {

namespace {

using Clock = std::chrono::steady_clock;

// With Nagle's algorithm on, a small write could wait for the acknowledgement of an earlier one,
// adding time that is not part of the set delay.
void NoDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Tries each resolved address in turn and keeps the first that connects; gives -1 if the name does
// not resolve or no address accepts. The caller owns the descriptor.
int ConnectTo(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
        close(fd);
        // Back to -1 so that a failure on the last address is not returned as a closed descriptor.
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd >= 0) NoDelay(fd);
    return fd;
}

// One direction of a link: what is read from `from` is written to `to` once its time has come.
class Direction {
public:
    Direction(int from, int to, const std::atomic<long long>& delayUs) : m_from(from), m_to(to), m_delayUs(delayUs)
    {
        m_reader = std::thread([this] { Read(); });
        m_writer = std::thread([this] { Write(); });
    }
    ~Direction()
    {
        m_reader.join();
        m_writer.join();
    }

private:
    struct Chunk {
        Clock::time_point due;
        // Marks a read error as well, since the reader queues an empty string whenever read gives
        // 0 or less.
        std::string bytes;  // empty: the other end closed
    };
    void Read()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(m_from, buffer, sizeof buffer);
            // Each chunk gets its own due time, so waits overlap: at 10 ms, chunks read at 0 and 1
            // ms leave at about 10 and 11 ms, not 10 and 20. A changed delay applies to chunks
            // read from then on.
            const auto due = Clock::now() + std::chrono::microseconds(m_delayUs.load());
            std::lock_guard lock(m_mutex);
            m_queue.push_back({due, n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string()});
            m_ready.notify_one();
            if (n <= 0) return;
        }
    }
    void Write()
    {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty(); });
                chunk = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Sleeps without the mutex, so the reader can go on queueing and stamping chunks
            // meanwhile.
            std::this_thread::sleep_until(chunk.due);
            if (chunk.bytes.empty()) {
                // Passes on the end of this direction alone; the opposite one can still carry
                // bytes.
                shutdown(m_to, SHUT_WR);
                return;
            }
            std::size_t sent = 0;
            while (sent < chunk.bytes.size()) {
                // May take part of the chunk, hence the loop. MSG_NOSIGNAL turns a closed peer
                // into an error return, where SIGPIPE would by default end the process.
                const ssize_t n = send(m_to, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    // Wakes a reader blocked in read, which then queues its empty chunk; the loop
                    // below waits for that chunk.
                    shutdown(m_from, SHUT_RD);
                    // Drain what the reader still queues, so it can end.
                    for (;;) {
                        std::unique_lock lock(m_mutex);
                        m_ready.wait(lock, [this] { return !m_queue.empty(); });
                        const bool end = m_queue.front().bytes.empty();
                        m_queue.pop_front();
                        if (end) return;
                    }
                }
                sent += static_cast<std::size_t>(n);
            }
        }
    }
    int m_from, m_to;
    // Refers to the relay's own value, so the relay must outlive its directions.
    const std::atomic<long long>& m_delayUs;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Chunk> m_queue;
    std::thread m_reader, m_writer;
};

}  // namespace

// A client socket paired with its server socket. Destroying it blocks until the four threads of
// its two directions end, and leaves both descriptors open for the owner to close.
struct DelayRelay::Link {
    Link(int client, int server, const std::atomic<long long>& delayUs)
        : clientFd(client), serverFd(server), up(client, server, delayUs), down(server, client, delayUs)
    {
    }
    ~Link()
    {
        // The directions end on their own once both ends closed; close the sockets after.
    }
    int clientFd, serverFd;
    Direction up, down;
};

DelayRelay::DelayRelay(const std::string& host, int port) : m_host(host), m_targetPort(port)
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    address.sin_port = 0;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 16) != 0)
        throw std::runtime_error("DelayRelay: cannot listen on loopback");
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

void DelayRelay::Accept()
{
    for (;;) {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0 || m_stopping) {
            if (client >= 0) close(client);
            return;
        }
        NoDelay(client);
        // Made on the acceptor thread, so the next client waits until this attempt ends. The set
        // delay does not apply to connecting, just to bytes relayed afterwards.
        const int server = ConnectTo(m_host, m_targetPort);
        if (server < 0) {
            close(client);
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_links.push_back(std::make_unique<Link>(client, server, m_delayUs));
    }
}

DelayRelay::~DelayRelay()
{
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR);
    close(m_listener);
    // Once the acceptor has ended no link can be added, so the loops below see them all.
    m_acceptor.join();
    std::lock_guard lock(m_mutex);
    for (auto& link : m_links) {
        shutdown(link->clientFd, SHUT_RDWR);
        shutdown(link->serverFd, SHUT_RDWR);
    }
    for (auto& link : m_links) {
        // Copied because reset destroys the link. Closing comes after its threads are joined, or a
        // reused descriptor number could be read or written by them.
        const int c = link->clientFd, s = link->serverFd;
        link.reset();
        close(c);
        close(s);
    }
}

}  // namespace rt
