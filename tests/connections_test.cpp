// The display server's sockets held to their rules, in one process: the
// server and its connections are served from the test's thread between the
// moves of the test's own clients, so that every case is played out in the
// same order each time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "net/Connections.h"
#include "Server.h"
#include "support/Allocations.h"
#include "support/ClientSocket.h"

namespace lumora::test {
namespace {

using Clock = std::chrono::steady_clock;

// How long a client over its limit may take nothing before it is dropped,
// shortened for the tests.
constexpr auto kStall = std::chrono::milliseconds(1500);
// What a read takes in at most beyond the line it ends: the answers of one
// line, a few bytes each, are far below this.
constexpr size_t kReadSlack = 4 * server::kMaxLineBytes;

class ServedClients : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(connections.Listen("127.0.0.1", 0, error)) << error;
        const std::string address = connections.Address();
        port = std::atoi(address.substr(address.rfind(':') + 1).c_str());
        connections.Attach(&server);
    }
    void TearDown() override { connections.Attach(nullptr); }

    // Serves the sockets until done() holds; false if it never did.
    bool ServeUntil(const std::function<bool()>& done, int ms = kPatienceMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            connections.Serve(1);
        }
        return true;
    }

    // The next line the client gets, served meanwhile; none when the
    // connection closed first.
    std::optional<std::string> NextLine(ClientSocket& client)
    {
        std::optional<std::string> line;
        ServeUntil([&] {
            if (!(line = client.NextLine())) client.Receive();
            return line.has_value() || client.Closed();
        });
        return line ? line : client.NextLine();
    }

    // A client that has said hello.
    std::unique_ptr<ClientSocket> Greeted(int receiveBuffer = 0)
    {
        auto client = std::make_unique<ClientSocket>(port, receiveBuffer);
        EXPECT_TRUE(client->Connected());
        client->Send("hello\n");
        const std::optional<std::string> line = NextLine(*client);
        EXPECT_EQ(line.value_or("(none)").rfind("connect LCDproc", 0), 0u) << line.value_or("(none)");
        return client;
    }

    // Each command's answer, in order.
    void ExpectAnswers(ClientSocket& client, const std::string& commands, const std::vector<std::string>& answers)
    {
        client.Send(commands);
        for (const std::string& answer : answers) EXPECT_EQ(NextLine(client).value_or("(closed)"), answer) << commands;
    }

    server::DisplayInfo display{20, 4, "a test display", 0};
    server::Connections connections{kStall};
    server::Server server{display, connections};
    int port = 0;
};

// Where the server listens, and how it says so: an IPv6 address in brackets.
TEST(Listening, OnIPv4AndIPv6AddressesAndNames)
{
    const struct {
        const char* host;
        const char* said;     // the address it gives, before the port
        const char* connect;  // where a client reaches it
    } cases[] = {
        {"127.0.0.1", "127.0.0.1:", "127.0.0.1"},
        {"::1", "[::1]:", "::1"},
        {"localhost", "", "127.0.0.1"},  // IPv4 or IPv6, as the resolver orders them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const server::DisplayInfo display;
        server::Connections connections;
        server::Server server(display, connections);
        std::string error;
        if (!connections.Listen(c.host, 0, error)) {
            // A machine without IPv6 on its loopback says so, naming the address.
            EXPECT_EQ(error.rfind(std::string("cannot listen on [") + c.host + "]:0: ", 0), 0u) << error;
            continue;
        }
        connections.Attach(&server);
        const std::string address = connections.Address();
        EXPECT_EQ(address.rfind(c.said, 0), 0u) << address;
        const bool v6 = address[0] == '[';
        ClientSocket client(std::atoi(address.substr(address.rfind(':') + 1).c_str()), 0, v6 ? "::1" : c.connect);
        ASSERT_TRUE(client.Connected()) << address;
        client.Send("hello\n");
        std::optional<std::string> greeting;
        for (int i = 0; i < kPatienceMs && !(greeting = client.NextLine()); ++i) {
            connections.Serve(1);
            client.Receive();
        }
        EXPECT_EQ(greeting.value_or("(none)").rfind("connect LCDproc", 0), 0u);
        connections.Attach(nullptr);
    }
}

// The port is the server's alone while it listens: a second server on it is
// refused, naming the address, and so is any other socket, even one that
// asks to reuse the address (on Windows SO_REUSEADDR would let a socket take
// the port's connections from a listener that did not bind exclusively).
TEST_F(ServedClients, NoOtherSocketCanBindThePort)
{
    server::Connections second;
    std::string error;
    EXPECT_FALSE(second.Listen("127.0.0.1", port, error));
    const std::string where = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": ";
    EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    for (const bool reuseAddress : {false, true}) EXPECT_FALSE(CanBindPort(port, reuseAddress)) << reuseAddress;
    // The server still serves.
    ExpectAnswers(*Greeted(), "noop\n", {"success"});
}

TEST_F(ServedClients, SixtyFourAtOnceAndTheNextIsToldToComeBackLater)
{
    std::vector<std::unique_ptr<ClientSocket>> clients;
    for (size_t i = 0; i < server::kMaxClients; ++i) clients.push_back(Greeted());
    EXPECT_EQ(server.ClientCount(), server::kMaxClients);

    ClientSocket refused(port);
    ASSERT_TRUE(refused.Connected());
    const std::optional<std::string> told = NextLine(refused);
    EXPECT_EQ(told.value_or("(none)").rfind("huh? too many clients", 0), 0u) << told.value_or("(none)");
    ASSERT_TRUE(ServeUntil([&] { return !refused.Receive(); })) << "the 65th was not closed";
    EXPECT_EQ(server.ClientCount(), server::kMaxClients);

    // The first and the last are still served; once one leaves there is room.
    ExpectAnswers(*clients.front(), "noop\n", {"success"});
    ExpectAnswers(*clients.back(), "noop\n", {"success"});
    clients.front()->Send("bye\n");
    ASSERT_TRUE(ServeUntil([&] { return connections.ClientCount() < server::kMaxClients; }));
    Greeted();
}

// Connections that never say hello cannot keep the places of clients that
// would: after 10 s each is told why and closed, and a new client is served.
// The one that did say hello stays.
TEST_F(ServedClients, ConnectionsThatNeverSayHelloAreClosedAfterTenSeconds)
{
    auto greeted = Greeted();
    std::vector<std::unique_ptr<ClientSocket>> silent;
    for (size_t i = 1; i < server::kMaxClients; ++i) silent.push_back(std::make_unique<ClientSocket>(port));
    ASSERT_TRUE(ServeUntil([&] { return connections.ClientCount() == server::kMaxClients; }));
    ClientSocket refused(port);
    EXPECT_EQ(NextLine(refused).value_or("(none)").rfind("huh? too many clients", 0), 0u);

    const auto start = Clock::now();
    for (auto& client : silent) {
        EXPECT_EQ(NextLine(*client).value_or("(none)"), "huh? no hello within 10 s");
        EXPECT_TRUE(ServeUntil([&] { return !client->Receive(); })) << "a silent connection stayed open";
    }
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(9)) << "closed before its time";
    EXPECT_TRUE(ServeUntil([&] { return connections.ClientCount() == 1; }));
    ExpectAnswers(*greeted, "noop\n", {"success"});
    Greeted();
}

// A client that reads slowly but steadily while more than 64 KiB of answers
// wait for it (thousands of lines sent without waiting, or one line with an
// answer per word) gets every answer, in order, and stays: its lines wait
// while its answers drain.
TEST_F(ServedClients, AClientWhoseAnswersPassTheLimitGetsThemAllAsItReads)
{
    struct Case {
        const char* what;
        std::string requests;
        std::vector<std::string> answers;
    };
    std::vector<Case> cases(2);
    // 20,000 lines, every other one answered with its own number (360 KB in all).
    cases[0].what = "20000 lines";
    for (int i = 0; i < 20000; ++i) {
        std::string word = "x";
        word += std::to_string(i);
        cases[0].requests += i % 2 == 0 ? "noop\n" : word + "\n";
        cases[0].answers.push_back(i % 2 == 0 ? "success" : "huh? unknown command \"" + word + "\"");
    }
    // One line of 8 KiB: key_del answers each of its 4091 keys (168 KB).
    cases[1].what = "one key_del of 8 KiB";
    std::string keyDel = "key_del s";
    cases[1].answers.push_back("success");
    while (keyDel.size() + 2 <= server::kMaxLineBytes) {
        keyDel += " x";
        cases[1].answers.push_back("huh? screen \"s\" has not reserved key \"x\"");
    }
    cases[1].requests = "screen_add s\n" + keyDel + "\nnoop\n";
    cases[1].answers.push_back("success");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = Greeted(4096);
        size_t answerBytes = 0;
        for (const std::string& answer : c.answers) answerBytes += answer.size() + 1;
        ASSERT_GT(answerBytes, 2 * server::kMaxUnreadBytes);
        size_t sent = 0;
        size_t answered = 0;
        // The client sends what its socket takes, and takes what has come,
        // a little at a time.
        ASSERT_TRUE(ServeUntil([&] {
            sent += client->Send(std::string_view(c.requests).substr(sent));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            client->Receive();
            while (const std::optional<std::string> line = client->NextLine()) {
                if (answered == c.answers.size() || *line != c.answers[answered]) {
                    ADD_FAILURE() << "answer " << answered << ": " << *line;
                    return true;
                }
                ++answered;
            }
            return answered == c.answers.size() || client->Closed();
        }));
        EXPECT_EQ(answered, c.answers.size()) << "closed after " << answered << " answers";
        EXPECT_FALSE(client->Closed());
        ExpectAnswers(*client, "noop\n", {"success"});
        client->Send("bye\n");
        ASSERT_TRUE(ServeUntil([&] { return connections.ClientCount() == 0; }));
    }
}

// A client that never reads: once more than 64 KiB of answers wait for it,
// its lines are no longer read (its sends stop going through) and what waits
// for it stays bounded; another client is served all along; and once its
// answers have not moved for the stall limit, it is disconnected.
TEST_F(ServedClients, AClientThatNeverReadsIsHeldBackThenDroppedAndTheOthersAreServed)
{
    auto reader = Greeted();
    // The flooder's kernel takes in little: what it does not read stays at the server.
    auto flooder = Greeted(4096);
    const ResourceUse before = MeasureResources();
    std::string burst;
    for (int i = 0; i < 20000; ++i) burst += "noop\n";
    const auto start = Clock::now();
    size_t sent = 0;
    int refusedRounds = 0;  // rounds in a row in which its socket took nothing
    ASSERT_TRUE(ServeUntil([&] {
        const size_t taken = flooder->Send(burst);
        sent += taken;
        refusedRounds = taken == 0 ? refusedRounds + 1 : 0;
        return refusedRounds == 20;
    })) << "the server kept reading a client that never reads, "
        << sent << " bytes of requests";
    // Its answers wait at the server, and it is still connected.
    EXPECT_GT(sent / 5 * 8, server::kMaxUnreadBytes);
    EXPECT_EQ(connections.ClientCount(), 2u);
    // At most 64 KiB of answers and a line's wait for it, in two buffers
    // that may each have grown to twice that.
    EXPECT_LT(MeasureResources().heapBytes - before.heapBytes, 4 * (server::kMaxUnreadBytes + kReadSlack));

    // The other client is answered while the flooder is held, until it goes.
    int readerAnswers = 0;
    ASSERT_TRUE(ServeUntil([&] {
        if (connections.ClientCount() < 2) return true;
        reader->Send("noop\n");
        EXPECT_EQ(NextLine(*reader).value_or("(closed)"), "success");
        ++readerAnswers;
        return false;
    }));
    EXPECT_GE(Clock::now() - start, kStall) << "dropped before its time";
    EXPECT_GT(readerAnswers, 10);
    EXPECT_EQ(server.ClientCount(), 1u);
    ExpectAnswers(*reader, "noop\n", {"success"});
    ServeUntil([&] { return !flooder->Receive(); });
    EXPECT_TRUE(flooder->Closed());
}

TEST_F(ServedClients, AClientThatReadsLateWithinItsLimitIsKept)
{
    auto client = Greeted(4096);
    // 8000 answers and the marker's (64,008 bytes, just within 64 KiB even
    // were no kernel buffer to hold any) wait unread; the screen marks that
    // all were made.
    std::string requests;
    for (int i = 0; i < 8000; ++i) requests += "noop\n";
    requests += "screen_add marker\n";
    size_t sent = 0;
    ASSERT_TRUE(ServeUntil([&] {
        sent += client->Send(std::string_view(requests).substr(sent));
        return server.ScreenCount() == 1;
    }));
    int answers = 0;
    while (answers < 8001) {
        const std::optional<std::string> line = NextLine(*client);
        ASSERT_EQ(line.value_or("(closed)"), "success") << "answer " << answers;
        ++answers;
    }
    EXPECT_EQ(server.ClientCount(), 1u);
}

// A client that says bye with many replies it has not read gives up its
// place all the same, once its replies have had a while to go.
TEST_F(ServedClients, AClientThatSaysByeButNeverReadsIsClosedAfterAWhile)
{
    auto client = Greeted(4096);
    std::string requests;
    for (int i = 0; i < 6000; ++i) requests += "noop\n";  // 48,000 bytes of replies, within the limit
    requests += "bye\n";
    size_t sent = 0;
    ASSERT_TRUE(ServeUntil([&] {
        sent += client->Send(std::string_view(requests).substr(sent));
        return server.ClientCount() == 0;  // the server forgot it at bye
    }));
    EXPECT_EQ(connections.ClientCount(), 1u) << "its replies are still on their way";
    EXPECT_TRUE(ServeUntil([&] { return connections.ClientCount() == 0; }))
        << "the connection stayed open for a client that never reads";
}

// A line of more than 8 KiB (without its line end) is answered once and
// dropped, however it arrives; the next line is served.
TEST_F(ServedClients, ALineOverEightKiBIsRefusedOnceAndTheNextLineWorks)
{
    const std::string longest = "noop" + std::string(server::kMaxLineBytes - 4, ' ');  // 8192 bytes
    const std::string tooLong = "huh? line too long (over 8192 bytes); dropped";
    const struct {
        const char* what;
        std::string sent;
        size_t piece;  // sent in pieces of this many bytes, served between them
        std::vector<std::string> answers;
    } cases[] = {
        {"8 KiB exactly", longest + "\nnoop\n", 100000, {"success", "success"}},
        {"8 KiB exactly, CR LF", longest + "\r\nnoop\r\n", 100000, {"success", "success"}},
        {"one byte more", longest + " \nnoop\n", 100000, {tooLong, "success"}},
        {"one byte more, CR LF", longest + " \r\nnoop\n", 100000, {tooLong, "success"}},
        {"a CR inside", longest + "\r \nnoop\n", 100000, {tooLong, "success"}},
        {"in small pieces", std::string(9000, 'x') + "\nnoop\n", 64, {tooLong, "success"}},
        {"a megabyte", std::string(1 << 20, 'x') + "\nnoop\n", 100000, {tooLong, "success"}},
        {"two in a row",
         std::string(9000, 'x') + "\n" + std::string(9000, 'y') + "\nnoop\n",
         100000,
         {tooLong, tooLong, "success"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = Greeted();
        for (size_t at = 0; at < c.sent.size();) {
            const std::string_view piece = std::string_view(c.sent).substr(at, c.piece);
            at += client->Send(piece);
            connections.Serve(1);
        }
        for (const std::string& answer : c.answers) EXPECT_EQ(NextLine(*client).value_or("(closed)"), answer);
        ExpectAnswers(*client, "noop\n", {"success"});  // nothing more was waiting
    }
}

// A client killed in the middle of a command (half a line, then its socket
// closed, or reset as when its machine goes away): its screens and keys go
// with it.
TEST_F(ServedClients, AClientKilledMidCommandLeavesNothingBehind)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        auto client = Greeted();
        ExpectAnswers(*client,
                      "screen_add s\nwidget_add s w string\nclient_add_key -exclusively Up\nwidget_set s w 1 1 {Hal",
                      {"success", "success", "success"});
        ASSERT_EQ(server.ScreenCount(), 1u);
        reset ? client->Reset() : client->Close();
        ASSERT_TRUE(ServeUntil([&] { return connections.ClientCount() == 0; }));
        EXPECT_EQ(server.ClientCount(), 0u);
        EXPECT_EQ(server.ScreenCount(), 0u);
        // Up is free again for another client.
        auto next = Greeted();
        ExpectAnswers(*next, "client_add_key -exclusively Up\nbye\n", {"success"});
        ASSERT_TRUE(ServeUntil([&] { return connections.ClientCount() == 0; }));
    }
}

// Memory runs out in the middle of a client's session: each allocation in
// turn, from its connection's accept to its answers. Serve goes on; that
// client is answered (maybe "huh? out of memory") or closed, with only whole
// lines sent; the server forgets a client whose connection is gone; the
// other client is served all along.
TEST_F(ServedClients, WhenMemoryRunsOutOneClientIsDroppedAndTheRestAreServed)
{
    std::string manyAnswers;  // answers past the limit: its lines wait, then go on
    for (int i = 0; i < 12000; ++i) manyAnswers += "noop\n";
    const struct {
        const char* what;
        bool greeted;  // the client has said hello before memory runs out
        std::string sent;
        size_t answers;  // when nothing fails
    } cases[] = {
        {"connecting and saying hello", false, "hello\n", 1},
        {"a screen and a widget", true,
         "screen_add s\nwidget_add s w string\nwidget_set s w 1 1 {a text longer than 15}\n", 3},
        {"a line too long", true, std::string(9000, 'x') + "\nnoop\n", 2},
        {"answers past the limit", true, manyAnswers, 12000},
    };
    auto other = Greeted();
    for (const auto& c : cases) {
        for (long allowed = 0;; ++allowed) {
            SCOPED_TRACE(std::string(c.what) + ", failing after " + std::to_string(allowed));
            auto client = c.greeted ? Greeted(4096) : std::make_unique<ClientSocket>(port, 4096);
            const size_t sent = client->Send(c.sent);
            bool escaped = false;
            test::FailAfter(allowed);
            const auto until = Clock::now() + std::chrono::milliseconds(100);
            while (!test::AllocationRefused() && Clock::now() < until) {
                try {
                    connections.Serve(1);
                } catch (const std::bad_alloc&) {
                    escaped = true;
                    break;
                }
            }
            const bool failed = test::AllocationRefused();
            test::StopFailing();
            ASSERT_FALSE(escaped) << "out of memory left Serve";

            size_t answers = 0;
            bool refused = false;
            ASSERT_TRUE(ServeUntil([&] {
                client->Send(std::string_view(c.sent).substr(sent));
                client->Receive();
                while (const std::optional<std::string> line = client->NextLine()) {
                    ++answers;
                    refused = refused || *line == "huh? out of memory";
                }
                return client->Closed() || answers == c.answers || refused;
            })) << answers
                << " answers";
            EXPECT_EQ(client->Unfinished(), "") << "half a line";
            if (!failed) {
                EXPECT_EQ(answers, c.answers);
                EXPECT_FALSE(client->Closed());
            }
            client.reset();
            ASSERT_TRUE(ServeUntil([&] { return connections.ClientCount() == 1; }));
            EXPECT_EQ(server.ClientCount(), 1u);
            ExpectAnswers(*other, "noop\n", {"success"});
            if (!failed) break;
        }
    }
}

// Sessions that come and go (connect, hello, a screen, bye) leave no
// descriptors and no heap behind, the first round apart (Asio keeps a few
// blocks for reuse).
TEST_F(ServedClients, TenThousandSessionsLeaveNothingBehind)
{
    constexpr int kSessions = 10000;
    constexpr int kAtOnce = 10;
    constexpr int kSettleMs = 50;
    auto round = [&] {
        std::vector<std::unique_ptr<ClientSocket>> clients;
        for (int i = 0; i < kAtOnce; ++i) {
            clients.push_back(std::make_unique<ClientSocket>(port));
            clients.back()->Send("hello\nscreen_add s\nwidget_add s w string\nbye\n");
        }
        // Each hears its greeting and two answers, then the server closes it.
        const bool ended = ServeUntil([&] {
            for (auto& client : clients)
                if (client->Receive()) return false;
            return connections.ClientCount() == 0;
        });
        for (auto& client : clients) {
            ASSERT_TRUE(ended);
            EXPECT_EQ(client->NextLine().value_or("").rfind("connect LCDproc", 0), 0u);
            EXPECT_EQ(client->NextLine(), "success");
            EXPECT_EQ(client->NextLine(), "success");
            EXPECT_EQ(client->NextLine(), std::nullopt);
        }
    };
    // The first round holds all its sessions at once before they end, so that
    // every collection the server and the sockets grow (clients, screens,
    // descriptors) has reached its most; then the heap is measured once the
    // sockets are quiet.
    auto settled = [&] {
        ServeUntil([] { return false; }, kSettleMs);
        return MeasureResources();
    };
    {
        std::vector<std::unique_ptr<ClientSocket>> clients;
        for (int i = 0; i < kAtOnce; ++i) {
            clients.push_back(std::make_unique<ClientSocket>(port));
            clients.back()->Send("hello\nscreen_add s\nwidget_add s w string\n");
        }
        ASSERT_TRUE(ServeUntil([&] { return server.ScreenCount() == size_t{kAtOnce}; }));
        for (auto& client : clients) client->Send("bye\n");
        ASSERT_TRUE(ServeUntil([&] { return connections.ClientCount() == 0; }));
    }
    round();
    const ResourceUse before = settled();
    for (int i = kAtOnce; i < kSessions && !testing::Test::HasFailure(); i += kAtOnce) round();
    EXPECT_EQ(settled(), before) << "after " << kSessions << " sessions";
    EXPECT_EQ(server.ClientCount(), 0u);
    EXPECT_EQ(server.ScreenCount(), 0u);
}

}  // namespace
}  // namespace lumora::test
