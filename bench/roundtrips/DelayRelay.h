#pragma once
// A TCP relay on loopback that holds every chunk for a set time in each direction, as a link to a
// server far away would: a client connects to Port() and reaches host:port with a round trip
// longer by twice the one-way delay. Bytes keep flowing while earlier ones wait, so what a client
// sends together (a pipeline) pays the delay once. The delay can change between measurements.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rt {

class DelayRelay {
public:
    DelayRelay(const std::string& host, int port);
    ~DelayRelay();
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    int Port() const { return m_port; }
    void SetOneWayDelay(std::chrono::microseconds delay) { m_delayUs = delay.count(); }

private:
    struct Link;
    void Accept();
    std::string m_host;
    int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<long long> m_delayUs{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Link>> m_links;
};

}  // namespace rt
