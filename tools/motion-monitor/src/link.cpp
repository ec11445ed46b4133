#include "monitor/link.h"

#include "tools/errors.h"
#include "tools/interrupt.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

namespace monitor {
namespace {

constexpr std::string_view TCP_PREFIX = "tcp:";
constexpr uint32_t LOOPBACK_NET = 0x7F000000U; // 127.0.0.0/8
constexpr uint32_t LOOPBACK_MASK = 0xFF000000U;

constexpr std::chrono::milliseconds RETRY_EVERY{100};

[[noreturn]] void refuse(const std::string& what, int error) {
    throw tools::InputError(what + ": " + std::generic_category().message(error));
}

// 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control, every byte as it comes.
void set_raw_9600(int fd, const std::string& device) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        refuse("cannot set " + device + " to 9600 8N1", errno);
    }
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, B9600) != 0 || ::cfsetospeed(&settings, B9600) != 0 ||
        ::tcsetattr(fd, TCSANOW, &settings) != 0) {
        refuse("cannot set " + device + " to 9600 8N1", errno);
    }
}

// Opened without waiting for a carrier (a modem line's open blocks until one comes) and read
// without blocking: the monitor waits in poll, where a signal can end it.
int open_serial(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        refuse("cannot open " + device, errno);
    }
    if (::isatty(fd) != 1) {
        ::close(fd);
        throw tools::InputError(device + " is not a serial device (a tty), a file, - nor "
                                         "tcp:HOST:PORT");
    }
    try {
        set_raw_9600(fd, device);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

bool is_loopback(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address); // NOLINT
        return (ntohl(in->sin_addr.s_addr) & LOOPBACK_MASK) == LOOPBACK_NET;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address); // NOLINT
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) != 0;
    }
    return false;
}

struct AddressList {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

// HOST:PORT, HOST possibly in brackets ([::1]:4000), or PORT alone on 127.0.0.1, as the tools
// name the lines they serve.
std::pair<std::string, std::string> split_host_port(const std::string& device,
                                                    std::string_view rest) {
    const auto colon = rest.rfind(':');
    const bool port_alone = colon == std::string_view::npos && !rest.empty() &&
                            rest.find_first_not_of("0123456789") == std::string_view::npos;
    if (colon == 0 || (colon == std::string_view::npos && !port_alone) ||
        colon + 1 == rest.size()) {
        throw tools::InputError("not tcp:HOST:PORT or tcp:PORT: " + tools::one_line(device));
    }
    std::string_view host = colon == std::string_view::npos ? "127.0.0.1" : rest.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    // A port the resolver would take modulo 65536 (99999 names 34463) is refused.
    const std::string_view port = colon == std::string_view::npos ? rest : rest.substr(colon + 1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535U) {
        throw tools::InputError("PORT must be 1 to 65535: " + tools::one_line(device));
    }
    return {std::string(host), std::string(port)};
}

// Every address the host names must be a loopback one; the first that answers is taken. While
// every one refuses (nothing listens yet), it is tried again until a signal ends the wait.
int connect_tcp(const std::string& device, const Link::Say& say) {
    const auto [host, port] =
        split_host_port(device, std::string_view(device).substr(TCP_PREFIX.size()));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); error != 0) {
        throw tools::InputError("cannot resolve " + tools::one_line(device) + ": " +
                                ::gai_strerror(error));
    }
    const std::unique_ptr<addrinfo, AddressList> addresses(found);
    for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
        if (!is_loopback(a->ai_addr)) {
            throw tools::InputError(
                "HOST must be a loopback address (127.0.0.1, ::1, localhost): " +
                tools::one_line(host));
        }
    }
    for (bool said = false;; said = true) {
        int error = 0;
        for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
                return fd;
            }
            error = errno;
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (const int signal = tools::interrupt_signal(); signal != 0) {
            throw tools::Interrupted("ended while waiting for " + tools::one_line(device), signal);
        }
        if (error != ECONNREFUSED) {
            refuse("cannot connect to " + tools::one_line(device), error);
        }
        if (!said) {
            say("nothing listens on " + tools::one_line(device) +
                " yet; waiting for it (Ctrl-C ends)");
        }
        std::this_thread::sleep_for(RETRY_EVERY);
    }
}

// Bytes kept before: standard input, or a file or FIFO (opened without waiting for a writer).
int open_kept(const std::string& device) {
    if (device == "-") {
        return STDIN_FILENO;
    }
    const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        refuse("cannot open " + device, errno);
    }
    return fd;
}

bool is_kept(const std::string& device) {
    std::error_code error;
    const auto status = std::filesystem::status(device, error);
    return device == "-" || std::filesystem::is_regular_file(status) ||
           std::filesystem::is_fifo(status);
}

} // namespace

Link::Link(const std::string& device, const Say& say) {
    if (device.starts_with(TCP_PREFIX)) {
        fd_ = connect_tcp(device, say);
        description_ = device;
    } else if (is_kept(device)) {
        fd_ = open_kept(device);
        owned_ = device != "-";
        kept_ = true;
        description_ = device == "-" ? "standard input" : tools::one_line(device);
    } else {
        fd_ = open_serial(device);
        description_ = device + " at 9600 8N1";
    }
}

Link::~Link() {
    if (owned_) {
        ::close(fd_);
    }
}

} // namespace monitor
