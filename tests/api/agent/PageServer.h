/*
 * Gives tests real HTTP answers without leaving the machine. The constructor opens the listener
 * and starts one thread, which accepts a client, reads its request up to the blank line, looks the
 * path up and writes the reply before it turns to the next. Serve may be called while that thread
 * runs, because the page table is used under m_lock and the counter and stop flag are atomic.
 */
#pragma once
// A loopback HTTP server in the test process: answers GET requests from a table of paths
// (status and body), 404 for the rest, one connection at a time. It counts the requests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace dorvane::vexa::api::test {

class PageServer {
public:
    // The port is left at 0, so the kernel picks a free one and getsockname reads it back. If a
    // step fails, no thread starts and Port() stays 0.
    PageServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        // Started last: Run uses m_listener without a lock, so it must be set by now.
        m_thread = std::thread([this] { Run(); });
    }
    ~PageServer() {
        m_stop = true;
        // The thread must end before the listener closes, or it could poll a descriptor that is no
        // longer its own. When idle it sees the flag within about 50 ms.
        if (m_thread.joinable()) m_thread.join();
        ::close(m_listener);
    }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    int Port() const { return m_port; }
    int Requests() const { return m_requests.load(); }
    void Serve(const std::string& path, std::string body, int status = 200) {
        std::lock_guard lock(m_lock);
        m_pages[path] = {status, std::move(body)};
    }

private:
    void Run() {
        while (!m_stop) {
            pollfd ready{m_listener, POLLIN, 0};
            // The short timeout is what lets the loop look at m_stop when no client comes.
            if (::poll(&ready, 1, 50) != 1) continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            Answer(client);
            ::close(client);
        }
    }

    void Answer(int client) {
        std::string request;
        char buffer[1024];
        // A request may arrive in pieces, so reading goes on until the blank line that ends the
        // headers, for at most 100 reads.
        for (int i = 0; i < 100 && request.find("\r\n\r\n") == std::string::npos; ++i) {
            pollfd ready{client, POLLIN, 0};
            // A client silent for two seconds is dropped unanswered and uncounted.
            if (::poll(&ready, 1, 2000) != 1) return;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // Counted before the look-up, so a request answered with 404 counts too.
        ++m_requests;
        // The path lies between the first two spaces: in "GET /a.asp HTTP/1.1" they are at 3 and
        // 10, which gives the 6 characters from position 4.
        const auto start = request.find(' ');
        const auto end = request.find(' ', start + 1);
        const std::string path = request.substr(start + 1, end - start - 1);
        std::pair<int, std::string> page{404, "not found"};
        {
            std::lock_guard lock(m_lock);
            const auto found = m_pages.find(path);
            // Copied under the lock, so a slow client does not hold up Serve while the reply is
            // written.
            if (found != m_pages.end()) page = found->second;
        }
        const std::string reply = "HTTP/1.1 " + std::to_string(page.first) +
                                  " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  std::to_string(page.second.size()) +
                                  "\r\nConnection: close\r\n\r\n" + page.second;
        std::size_t sent = 0;
        // A write may take only part of the reply; the loop sends the rest.
        while (sent < reply.size()) {
            const ssize_t n = ::write(client, reply.data() + sent, reply.size() - sent);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::mutex m_lock;
    std::map<std::string, std::pair<int, std::string>> m_pages;
    std::thread m_thread;
};

}  // namespace dorvane::vexa::api::test
