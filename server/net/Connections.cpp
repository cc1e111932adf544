#include "net/Connections.h"

// Asio (standalone, header-only) does the sockets on Linux and Windows alike.
#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <new>
#include <string_view>

namespace lumora::server {

namespace {
using asio::ip::tcp;

constexpr size_t kReadChunk = 4096;
constexpr int kSendBuffer = 16384;
// A listening socket that cannot accept (no descriptors left) tries again after this.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

// How long the last replies of a client that said bye may wait for it to read them.
constexpr auto kByeGrace = std::chrono::seconds(2);
// How long a connection may stay without saying hello: connections that say
// nothing must not keep the places of clients that would.
constexpr auto kHelloWithin = std::chrono::seconds(10);
constexpr std::string_view kNoHello = "huh? no hello within 10 s";

// Asio keeps the memory of finished operations in a per-thread cache for the
// next ones, by default; which blocks it keeps depends on the order in which
// operations end, so the server's heap would move with timing. The handlers
// here take their memory from the heap instead: a server handling a few lines
// a second gains nothing from the cache, and what it holds stays exact.
template <typename T>
struct HeapAllocator {
    using value_type = T;
    HeapAllocator() = default;
    template <typename U>
    HeapAllocator(const HeapAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* block, size_t) noexcept { ::operator delete(block); }
    template <typename U>
    bool operator==(const HeapAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const HeapAllocator<U>&) const noexcept
    {
        return false;
    }
};

template <typename Handler>
auto OnHeap(Handler&& handler)
{
    return asio::bind_allocator(HeapAllocator<void>(), std::forward<Handler>(handler));
}

#if defined(_WIN32)
using ExclusiveAddressUse = asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
#endif

constexpr std::string_view kLineTooLong = "huh? line too long (over 8192 bytes); dropped";
constexpr std::string_view kTooManyClients = "huh? too many clients (64 at once); try again later\n";
}  // namespace

struct Connections::Impl {
    class Connection;

    explicit Impl(std::chrono::milliseconds stall) : stallLimit(stall) {}

    const std::chrono::milliseconds stallLimit;  // see kStallLimit
    asio::io_context io;
    // Serve waits its time out even with nothing to listen to.
    asio::executor_work_guard<asio::io_context::executor_type> idle = asio::make_work_guard(io);
    tcp::acceptor acceptor{io};
    asio::steady_timer acceptRetry{io};
    Server* server = nullptr;
    std::map<int, std::shared_ptr<Connection>> clients;
    bool acceptPending = false;  // an accept, or the wait before trying again, is under way
    bool changed = false;            // the server heard from a client during this Serve
    std::atomic<bool> woken{false};  // Wake was called

    // Waits for the next client. When memory runs out for it, no accept is
    // under way and Serve tries again.
    void Accept();
    void Admit(tcp::socket socket);
    // The connections closed since the last time: the server forgets their
    // clients. Done from Serve, since a connection may close while the server
    // is at work, and with no memory to find.
    void ForgetClosed();
    // The server's state changed: Serve returns, so that the loop can show it.
    void Changed()
    {
        changed = true;
        io.stop();
    }
    void Line(int id, std::string_view line)
    {
        if (server == nullptr) return;
        server->Line(id, line);
        Changed();
    }
};

// One client's socket: the lines it sends, one at a time to the server, and
// the replies queued for it, written as fast as it reads them. While more
// than kMaxUnreadBytes of replies wait for it, its lines wait too: neither
// its socket is read nor its lines handed on until its replies drain.
class Connections::Impl::Connection : public std::enable_shared_from_this<Connection> {
public:
    using Clock = std::chrono::steady_clock;

    Connection(Impl& owner, tcp::socket socket, int id) : owner_(owner), socket_(std::move(socket)), id_(id) {}

    void Start() { Read(); }

    // A reply line, queued whole or (out of memory: std::bad_alloc) not at all.
    void Queue(std::string_view line)
    {
        if (closed_ || closing_) return;
        const size_t needed = outbox_.size() + line.size() + 1;
        if (needed > outbox_.capacity()) outbox_.reserve(std::max(needed, 2 * outbox_.capacity()));
        if (Unread() == 0) movedAt_ = Clock::now();  // its wait starts now
        outbox_.append(line);                        // within the capacity reserved: nothing more can fail
        outbox_.push_back('\n');
        Write();
    }

    // The session ended (bye): what is queued still goes out, then the socket closes.
    void Hangup()
    {
        closing_ = true;
        closeBy_ = Clock::now() + kByeGrace;
        if (!writing_) Close();
    }

    // A client that said bye but does not read what is left for it is
    // closed after a grace period all the same, so that it gives up its place;
    // so is one that has not said hello in time, once it has been told why,
    // and one over its limit that has taken nothing of its replies for the
    // stall limit.
    void CloseIfOverdue(Clock::time_point now, bool greeted)
    {
        if (closing_ && now >= closeBy_) {
            Close();
        } else if (!closing_ && !greeted && now >= connected_ + kHelloWithin) {
            Queue(kNoHello);
            Hangup();
        } else if (OverLimit() && now - movedAt_ >= owner_.stallLimit) {
            Close();
        }
    }

    void Close()
    {
        if (closed_) return;
        closed_ = true;
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        owner_.Changed();
    }

    bool Closed() const { return closed_; }
    int Id() const { return id_; }

private:
    // The replies queued and not yet taken by the socket.
    size_t Unread() const { return sending_.size() - sent_ + outbox_.size(); }
    bool OverLimit() const { return Unread() > kMaxUnreadBytes; }

    void Read()
    {
        if (reading_ || closed_ || closing_) return;
        try {
            socket_.async_read_some(asio::buffer(buffer_),
                                    OnHeap([self = shared_from_this()](asio::error_code error, size_t n) {
                                        self->reading_ = false;
                                        if (self->closed_) return;
                                        if (error) {
                                            self->Close();  // gone, mid-line or not: nothing of it is kept
                                            return;
                                        }
                                        self->held_ = std::string_view(self->buffer_.data(), n);
                                        self->Continue();
                                    }));
            reading_ = true;
        } catch (const std::bad_alloc&) {
            Close();  // no memory to wait for its lines: it is dropped
        }
    }

    // Hands on the lines that arrived while the replies waiting for the
    // client are within the limit; once all are handed on, reads more.
    void Continue()
    {
        try {
            Take();
            if (held_.empty() && !OverLimit()) Read();
        } catch (const std::bad_alloc&) {
            Close();  // no memory for its line: it is dropped
        }
    }

    // Splits what arrived into lines; a line that grows past the limit is
    // answered once and dropped up to its end.
    void Take()
    {
        while (!held_.empty() && !closed_ && !closing_ && !OverLimit()) {
            const size_t end = held_.find('\n');
            const size_t take = end != std::string_view::npos ? end : held_.size();
            if (!dropping_) {
                partial_.append(held_.data(), take);
                // A CR that may come before the LF belongs to the line's end.
                const bool endsInCR = !partial_.empty() && partial_.back() == '\r';
                if (partial_.size() - (endsInCR ? 1 : 0) > kMaxLineBytes) {
                    partial_.clear();
                    dropping_ = true;
                    Queue(kLineTooLong);
                }
            }
            if (end == std::string_view::npos) {
                held_ = {};
                return;
            }
            held_.remove_prefix(take + 1);
            if (dropping_) {
                dropping_ = false;
                continue;
            }
            std::string line;
            line.swap(partial_);
            owner_.Line(id_, line);
        }
    }

    // Hands the socket what it has not taken yet of the replies being
    // written, else the replies queued since.
    void Write()
    {
        if (writing_ || closed_) return;
        if (sent_ == sending_.size()) {
            if (outbox_.empty()) return;
            sending_.swap(outbox_);
            outbox_.clear();
            sent_ = 0;
        }
        try {
            socket_.async_write_some(asio::buffer(sending_.data() + sent_, sending_.size() - sent_),
                                     OnHeap([self = shared_from_this()](asio::error_code error, size_t n) {
                                         self->writing_ = false;
                                         if (self->closed_) return;
                                         if (error) {
                                             self->Close();
                                             return;
                                         }
                                         self->Wrote(n);
                                     }));
            writing_ = true;
        } catch (const std::bad_alloc&) {
            Close();  // no memory to send its replies: it is dropped
        }
    }

    void Wrote(size_t n)
    {
        if (n > 0) movedAt_ = Clock::now();
        sent_ += n;
        if (sent_ == sending_.size()) {
            sending_.clear();
            sent_ = 0;
        }
        Write();
        if (!writing_ && closing_) {
            Close();  // all its last replies went
        } else if (!reading_ && !OverLimit()) {
            Continue();  // it has read enough: its lines go on
        }
    }

    Impl& owner_;
    tcp::socket socket_;
    int id_;
    std::array<char, kReadChunk> buffer_{};
    std::string_view held_;  // what arrived in buffer_ and is not handed on yet
    bool reading_ = false;   // a read is under way
    std::string partial_;    // the line arriving
    bool dropping_ = false;  // the rest of an over-long line is being dropped
    std::string outbox_;     // replies not yet handed to the socket
    std::string sending_;    // replies being written: the socket has taken sent_ bytes of them
    size_t sent_ = 0;
    bool writing_ = false;
    Clock::time_point movedAt_;  // when the socket last took replies, or the first of them came
    bool closing_ = false;
    Clock::time_point closeBy_;  // when closing_, the end of its grace
    const Clock::time_point connected_ = Clock::now();
    bool closed_ = false;
};

void Connections::Impl::Accept()
{
    try {
        acceptor.async_accept(OnHeap([this](asio::error_code error, tcp::socket socket) {
            if (error == asio::error::operation_aborted) return;
            acceptPending = false;
            if (error) {
                // Out of descriptors, say: try again shortly rather than spin.
                try {
                    acceptRetry.expires_after(kAcceptRetry);
                    acceptRetry.async_wait(OnHeap([this](asio::error_code waitError) {
                        if (!waitError) Accept();
                    }));
                    acceptPending = true;
                } catch (const std::bad_alloc&) {
                }
                return;
            }
            Admit(std::move(socket));
            Accept();
        }));
        acceptPending = true;
    } catch (const std::bad_alloc&) {
        acceptPending = false;
    }
}

void Connections::Impl::Admit(tcp::socket socket)
{
    asio::error_code ignored;
    const int id = clients.size() < kMaxClients && server != nullptr ? server->Connect() : 0;
    if (id == 0) {
        // Told why, as far as the socket takes it at once, and closed.
        socket.non_blocking(true, ignored);
        socket.write_some(asio::buffer(kTooManyClients), ignored);
        socket.close(ignored);
        return;
    }
    socket.set_option(tcp::no_delay(true), ignored);
    // What a client leaves unread waits here, where it is counted, rather
    // than in a large kernel buffer.
    socket.set_option(asio::socket_base::send_buffer_size(kSendBuffer), ignored);
    try {
        auto connection = std::make_shared<Connection>(*this, std::move(socket), id);
        clients[id] = connection;
        connection->Start();
    } catch (const std::bad_alloc&) {
        // No memory for the connection: it is closed (with its socket, or by
        // ForgetClosed) and the server forgets its client.
        const auto found = clients.find(id);
        if (found != clients.end()) {
            found->second->Close();
            return;
        }
        socket.close(ignored);
        server->Disconnect(id);
    }
    Changed();
}

void Connections::Impl::ForgetClosed()
{
    for (auto it = clients.begin(); it != clients.end();) {
        if (!it->second->Closed()) {
            ++it;
            continue;
        }
        const int id = it->first;
        it = clients.erase(it);
        if (server != nullptr) server->Disconnect(id);
        changed = true;
    }
}

Connections::Connections(std::chrono::milliseconds stallLimit) : impl_(std::make_unique<Impl>(stallLimit)) {}

Connections::~Connections()
{
    for (auto& [id, connection] : impl_->clients) connection->Close();
    impl_->server = nullptr;
    asio::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->io.restart();
    impl_->io.poll(ignored);  // lets the handlers see their sockets closed
}

bool Connections::Listen(const std::string& host, int port, std::string& error)
{
    const std::string where =
        (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    asio::error_code failure;
    tcp::resolver resolver(impl_->io);
    const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, failure);
    if (failure) {
        error = "cannot listen on " + where + ": " + failure.message();
        return false;
    }
    for (const auto& entry : endpoints) {
        tcp::acceptor& acceptor = impl_->acceptor;
        asio::error_code ignored;
        acceptor.close(ignored);
        acceptor.open(entry.endpoint().protocol(), failure);
#if defined(_WIN32)
        // No other program may bind the port while the server holds it and
        // so take its clients' connections (as SO_REUSEADDR would let one
        // on Windows, which is why that option is never set here).
        if (!failure) acceptor.set_option(ExclusiveAddressUse(true), failure);
#else
        // A server started again at once may take its port back from
        // connections that are still closing.
        if (!failure) acceptor.set_option(tcp::acceptor::reuse_address(true), failure);
#endif
        if (!failure) acceptor.bind(entry.endpoint(), failure);
        if (!failure) acceptor.listen(asio::socket_base::max_listen_connections, failure);
        if (!failure) {
            impl_->Accept();
            return true;
        }
    }
    error = "cannot listen on " + where + ": " + failure.message();
    return false;
}

std::string Connections::Address() const
{
    asio::error_code failure;
    const tcp::endpoint endpoint = impl_->acceptor.local_endpoint(failure);
    if (failure) return "";
    const std::string address = endpoint.address().to_string();
    return (endpoint.address().is_v6() ? "[" + address + "]" : address) + ":" + std::to_string(endpoint.port());
}

void Connections::Attach(Server* server) { impl_->server = server; }

bool Connections::Serve(int ms)
{
    Impl& impl = *impl_;
    if (impl.io.stopped()) impl.io.restart();
    impl.changed = false;
    // A wake that came since the last Serve ends this one at once; one that
    // comes while it waits stops the wait.
    if (impl.acceptor.is_open() && !impl.acceptPending) impl.Accept();
    if (!impl.woken.exchange(false)) {
        try {
            impl.io.run_for(std::chrono::milliseconds(ms > 0 ? ms : 0));
        } catch (const std::bad_alloc&) {
            // Memory ran out inside Asio, between the handlers (an accepted
            // socket that could not be registered): that connection is lost,
            // and with it the accept. Waiting for clients starts anew.
            asio::error_code ignored;
            impl.acceptor.cancel(ignored);
            impl.acceptRetry.cancel();
            impl.acceptPending = false;
            if (impl.acceptor.is_open()) impl.Accept();
        }
    }
    const auto now = std::chrono::steady_clock::now();
    for (auto& [id, connection] : impl.clients)
        connection->CloseIfOverdue(now, impl.server == nullptr || impl.server->Greeted(id));
    impl.ForgetClosed();
    return impl.changed;
}

void Connections::Wake()
{
    impl_->woken = true;
    impl_->io.stop();
}


size_t Connections::ClientCount() const { return impl_->clients.size(); }

void Connections::Send(int client, std::string_view line)
{
    const auto found = impl_->clients.find(client);
    if (found != impl_->clients.end()) found->second->Queue(line);
}

void Connections::Hangup(int client)
{
    const auto found = impl_->clients.find(client);
    if (found != impl_->clients.end()) found->second->Hangup();
}

}  // namespace lumora::server
