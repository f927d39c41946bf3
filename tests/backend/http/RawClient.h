#pragma once
// A client for server tests over a raw loopback socket, so every byte sent
// and received is the test's own: requests may be cut anywhere, pipelined or
// left unread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

struct Answer {
    int status = 0;
    std::string head;
    std::string body;
};

// A blocking socket with a read timeout, so a missing answer fails the test instead of hanging it.
class RawClient {
public:
    // receiveBuffer: when set, the socket takes no more than about this much
    // before the client reads, so a server's unsent answers stay with it.
    // from: the loopback address to connect from (127.0.0.2 is another peer).
    explicit RawClient(int port, int receiveBuffer = 0, const char* from = nullptr) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (from != nullptr) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd); }

    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // The next whole answer, or status 0 when the connection ended first.
    Answer Next() {
        while (true) {
            const size_t blank = buffer.find("\r\n\r\n");
            if (blank != std::string::npos) {
                Answer answer;
                answer.head = buffer.substr(0, blank + 2);
                answer.status = std::atoi(answer.head.c_str() + 9);
                size_t length = 0;
                if (const size_t at = answer.head.find("Content-Length: "); at != std::string::npos) {
                    length = std::stoul(answer.head.substr(at + 16));
                }
                if (buffer.size() >= blank + 4 + length) {
                    answer.body = buffer.substr(blank + 4, length);
                    buffer.erase(0, blank + 4 + length);
                    return answer;
                }
            }
            if (!Read()) return {};
        }
    }

    bool Closed() { return buffer.empty() && !Read() && ended; }  // true once the server has closed its side; false on a timeout
    bool Reset() {  // true once the server has dropped the connection; reads nothing
        pollfd state{fd, POLLIN, 0};
        return ::poll(&state, 1, 0) == 1 && (state.revents & (POLLERR | POLLHUP)) != 0;
    }
    bool Answered() {  // true once an answer (or the end) has begun to arrive; does not wait
        pollfd state{fd, POLLIN, 0};
        return !buffer.empty() || ::poll(&state, 1, 0) == 1;
    }

    bool connected = false;

private:
    bool Read() {
        char chunk[65536];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ended = true;
        if (got <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(got));
        return true;
    }

    int fd = -1;
    std::string buffer;
    bool ended = false;  // the server closed or reset the connection
};

