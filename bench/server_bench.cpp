// What the display server's state machine costs: heap allocations (counted,
// not timed) and CPU time per client line and per frame, for the lines the
// lcdproc client sends most, and with many clients, to show that the cost of a
// line or a frame does not grow with the square of the clients.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CountedAllocations.h"
#include "Server.h"

namespace {

using lumora::server::DisplayInfo;
using lumora::server::Server;

// Throws every line away, as a socket would take it.
class NullSink : public lumora::server::Sink {
public:
    void Send(int, std::string_view line) override { bytes += line.size(); }
    void Hangup(int) override {}
    size_t bytes = 0;
};

DisplayInfo Display()
{
    DisplayInfo display;
    display.width = 20;
    display.height = 4;
    display.description = "lumora bench display";
    return display;
}

// A client with the lcdproc client's network screen.
int LcdprocClient(Server& server, int screens = 1)
{
    const int client = server.Connect();
    server.Line(client, "hello");
    server.Line(client, "client_set -name {LCDproc bench}");
    for (int i = 0; i < screens; ++i) {
        const std::string id = "I" + std::to_string(i);
        server.Line(client, "screen_add " + id);
        server.Line(client, "screen_set " + id + " -name {Load}");
        server.Line(client, "widget_add " + id + " title title");
        server.Line(client, "widget_add " + id + " dl string");
        server.Line(client, "widget_add " + id + " ul string");
        server.Line(client, "widget_add " + id + " total string");
    }
    return client;
}

// Lines go through with the counting on; the figures are per iteration.
template <typename Op>
void Measure(benchmark::State& state, double linesPerIteration, Op op)
{
    lumora::bench::allocations = 0;
    lumora::bench::countingAllocations = true;
    for (auto _ : state) op();
    lumora::bench::countingAllocations = false;
    const double n = static_cast<double>(state.iterations());
    state.counters["allocations"] = static_cast<double>(lumora::bench::allocations.load()) / n;
    if (linesPerIteration > 0)
        state.counters["allocs/line"] = static_cast<double>(lumora::bench::allocations.load()) / n / linesPerIteration;
}

// The line the lcdproc client sends most: a string widget anew.
void WidgetSetLine(benchmark::State& state)
{
    NullSink sink;
    Server server(Display(), sink);
    const int client = LcdprocClient(server);
    Measure(state, 1, [&] { server.Line(client, "widget_set I0 dl 1 2 {DL:            0 b/s}"); });
}

// One second of the lcdproc client: its widget lines and eight frames.
void LcdprocSecond(benchmark::State& state)
{
    NullSink sink;
    Server server(Display(), sink);
    const int client = LcdprocClient(server, 4);
    const std::vector<std::string> lines = {
        "widget_set I0 dl 1 2 {DL:            0 b/s}",    "widget_set I0 ul 1 3 {UL:            0 b/s}",
        "widget_set I0 total 1 4 {Total:         0 b/s}", "widget_set I1 title {LOAD 0.99: vm}",
        "widget_set I2 dl 1 2 {DL:          123 b/s}",    "widget_set I3 ul 1 3 {UL:           17 b/s}",
    };
    const int rounds = 8;  // about 50 lines a second
    Measure(state, static_cast<double>(rounds * lines.size()), [&] {
        for (int i = 0; i < rounds; ++i) {
            for (const std::string& line : lines) server.Line(client, line);
            server.Tick();
        }
    });
}

// One frame and one line with state.range(0) clients of four screens each.
void FrameAndLineWithManyClients(benchmark::State& state)
{
    NullSink sink;
    Server server(Display(), sink);
    std::vector<int> clients;
    for (int64_t i = 0; i < state.range(0); ++i) clients.push_back(LcdprocClient(server, 4));
    size_t next = 0;
    Measure(state, 1, [&] {
        server.Line(clients[next], "widget_set I0 dl 1 2 {DL:            0 b/s}");
        server.Tick();
        next = (next + 1) % clients.size();
    });
}

BENCHMARK(WidgetSetLine);
BENCHMARK(LcdprocSecond);
BENCHMARK(FrameAndLineWithManyClients)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
