// How fast the display server's sockets answer a client that pipelines: a
// client on a thread of its own sends thousands of noop lines without waiting
// and reads the answers as fast as it can, while the benchmark's thread serves
// the sockets. The figure is answers per second; "dropped" counts the runs in
// which the server closed the connection before every answer came.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Server.h"
#include "net/Connections.h"

namespace {

using lumora::server::Connections;
using lumora::server::DisplayInfo;
using lumora::server::Server;

int Connect(int port, int receiveBuffer)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One client's session: hello, then `lines` noops sent by a writer thread
// while this thread counts the answers. The answers that came.
int PipelinedSession(int port, int lines, int receiveBuffer)
{
    const int fd = Connect(port, receiveBuffer);
    if (fd < 0) return 0;
    std::thread writer([fd, lines] {
        std::string requests = "hello\n";
        for (int i = 0; i < lines; ++i) requests += "noop\n";
        for (size_t at = 0; at < requests.size();) {
            const ssize_t n = send(fd, requests.data() + at, requests.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<size_t>(n);
        }
    });
    int answers = -1;  // the greeting is not counted
    char buffer[65536];
    while (answers < lines) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) answers += buffer[i] == '\n';
    }
    shutdown(fd, SHUT_RDWR);
    writer.join();
    close(fd);
    return answers > 0 ? answers : 0;
}

void BM_PipelinedNoops(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const int receiveBuffer = static_cast<int>(state.range(1));
    DisplayInfo display;
    display.width = 20;
    display.height = 4;
    Connections connections;
    Server server(display, connections);
    std::string error;
    if (!connections.Listen("127.0.0.1", 0, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    connections.Attach(&server);
    const std::string address = connections.Address();
    const int port = std::atoi(address.substr(address.rfind(':') + 1).c_str());
    long dropped = 0;
    int64_t answered = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        int answers = 0;
        std::thread client([&] {
            answers = PipelinedSession(port, lines, receiveBuffer);
            done = true;
            connections.Wake();
        });
        while (!done) connections.Serve(10);
        client.join();
        // The session's end reaches the server before the next one.
        while (connections.ClientCount() > 0) connections.Serve(10);
        dropped += answers == lines ? 0 : 1;
        answered += answers;
    }
    connections.Attach(nullptr);
    state.SetItemsProcessed(answered);
    state.counters["dropped"] = static_cast<double>(dropped);
}
// 20,000 and 200,000 noops; the client's receive buffer as the system sets
// it, and 4 KiB.
BENCHMARK(BM_PipelinedNoops)
    ->Args({20000, 0})
    ->Args({20000, 4096})
    ->Args({200000, 0})
    ->Args({200000, 4096})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
