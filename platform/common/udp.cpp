// POSIX UDP sockets over IPv4 and the millisecond sleep of the platform layer.
#include "platform/common/common.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

namespace {

// Wraps POSIX UDP sockets so that callers handle plain descriptors, 32-bit addresses and simple
// results. SocketAddress builds the kernel's form for binding, sending and probing: the port is
// converted to network order, but the address is copied as it is because it already holds its
// octets in that order. A socket comes from UdpOpen in non-blocking mode and ends in UdpClose,
// which leaves -1 in the caller's variable, a value the other calls reject. OwnIpv4 combines a
// routing probe with a walk over the interfaces, and nothing is remembered between calls.
sockaddr_in SocketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    return sa;
}

// The source address the kernel picks for a broadcast, from a connected probe socket.
bool BroadcastSource(uint32_t* address)
{
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (probe < 0) return false;
    const int one = 1;
    // Linux refuses to connect a UDP socket to the broadcast address without this permission.
    setsockopt(probe, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in to = SocketAddress(0xffffffffu, 2000);
    bool ok = false;
    // Connecting a UDP socket sends nothing. It only makes the kernel choose a route and a source
    // address, which getsockname then reads back.
    if (connect(probe, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        sockaddr_in me{};
        socklen_t len = sizeof me;
        if (getsockname(probe, reinterpret_cast<sockaddr*>(&me), &len) == 0 && me.sin_family == AF_INET &&
            me.sin_addr.s_addr != 0 && (ntohl(me.sin_addr.s_addr) >> 24) != 127) {
            *address = me.sin_addr.s_addr;
            ok = true;
        }
    }
    close(probe);
    return ok;
}

}  // namespace

int UdpOpen()
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0) return -1;
    const int flags = fcntl(s, F_GETFL, 0);
    const int size = kSysSocketBufferBytes;
    // O_NONBLOCK is added to the flags already set. If a step fails the descriptor is closed here,
    // since the caller only sees -1.
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
        close(s);
        return -1;
    }
    return s;
}

bool UdpBind(int socket, uint32_t address, uint16_t port)
{
    if (socket < 0) return false;
    sockaddr_in sa = SocketAddress(address, port);
    return bind(socket, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

bool UdpSetBroadcast(int socket, bool on)
{
    if (socket < 0) return false;
    const int32_t value = on ? 1 : 0;
    return setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

int UdpSendTo(int socket, const void* data, int size, uint32_t address, uint16_t port)
{
    // An empty datagram is valid, so null data is accepted when size is 0.
    if (socket < 0 || size < 0 || (size > 0 && !data)) return -1;
    sockaddr_in to = SocketAddress(address, port);
    const ssize_t n = sendto(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return n < 0 ? -1 : static_cast<int>(n);
}

int UdpReceive(int socket, void* buffer, int capacity, uint32_t* fromAddress, uint16_t* fromPort)
{
    if (socket < 0 || capacity < 0 || (capacity > 0 && !buffer)) return -1;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n;
    do {
        // MSG_TRUNC makes the kernel report the full length: a 1500-byte datagram read into 1024
        // bytes returns 1500 with 1024 stored, and the rest is lost. Callers must compare the
        // result with capacity before using it as a byte count.
        n = recvfrom(socket, buffer, static_cast<size_t>(capacity), MSG_TRUNC | MSG_DONTWAIT,
                     reinterpret_cast<sockaddr*>(&from), &len);
    } while (n < 0 && errno == EINTR);
    // An empty queue also ends here, because the non-blocking read fails. A result of 0 is an
    // empty datagram, not an error.
    if (n < 0 || from.sin_family != AF_INET) return -1;
    if (fromAddress) *fromAddress = from.sin_addr.s_addr;
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return static_cast<int>(n);
}

void UdpClose(int* socket)
{
    if (!socket || *socket < 0) return;
    close(*socket);
    *socket = -1;
}

bool OwnIpv4(uint32_t* address, uint32_t* netmask)
{
    uint32_t source = 0;
    const bool haveSource = BroadcastSource(&source);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) list = nullptr;
    bool found = false;
    uint32_t first = 0, firstMask = 0;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the family
        // is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const unsigned flags = a->ifa_flags;
        if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_BROADCAST)) continue;
        const uint32_t ip = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        const uint32_t mask =
            a->ifa_netmask ? reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr : 0;
        // An interface that owns the probed source address ends the search and replaces any
        // fallback stored earlier. Without such a match the first suitable interface stays.
        if (haveSource && ip == source) {
            first = ip;
            firstMask = mask;
            found = true;
            break;
        }
        if (!found) {
            first = ip;
            firstMask = mask;
            found = true;
        }
    }
    if (list) freeifaddrs(list);
    if (!found) return false;
    if (address) *address = first;
    if (netmask) *netmask = firstMask;
    return true;
}

void SleepMilliseconds(uint32_t milliseconds)
{
    // For example, 2500 ms becomes 2 s and 500,000,000 ns, which keeps the nanosecond part below
    // one second as nanosleep demands.
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the time left into ts, so the loop
    // waits only for the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace plat
