#include "net/Connections.h"
#include "net/InputWatch.h"

// Asio (standalone, header-only) does the sockets on Linux and Windows alike.
#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>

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

constexpr std::string_view kLineTooLong = "huh? line too long (over 8192 bytes); dropped";
constexpr std::string_view kTooManyClients = "huh? too many clients (64 at once); try again later\n";
}  // namespace

struct Connections::Impl {
    class Connection;

    asio::io_context io;
    // Serve waits its time out even with nothing to listen to.
    asio::executor_work_guard<asio::io_context::executor_type> idle = asio::make_work_guard(io);
    tcp::acceptor acceptor{io};
    asio::steady_timer acceptRetry{io};
    Server* server = nullptr;
    std::map<int, std::shared_ptr<Connection>> clients;
    InputWatch input{io};
    bool changed = false;            // the server heard from a client during this Serve
    std::atomic<bool> woken{false};  // Wake was called

    void Accept();
    void Admit(tcp::socket socket);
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
    // The connection is closed: the server forgets the client. Deferred to
    // the loop, since a connection may close while the server is at work.
    void Closed(int id)
    {
        asio::post(io, OnHeap([this, id] {
                       clients.erase(id);
                       if (server != nullptr) server->Disconnect(id);
                       Changed();
                   }));
    }
};

// One client's socket: the lines it sends, one at a time to the server, and
// the replies queued for it, written as fast as it reads them.
class Connections::Impl::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Impl& owner, tcp::socket socket, int id) : owner_(owner), socket_(std::move(socket)), id_(id) {}

    void Start() { Read(); }

    void Queue(std::string_view line)
    {
        if (closed_ || closing_) return;
        outbox_.append(line);
        outbox_.push_back('\n');
        if (outbox_.size() + sending_.size() > kMaxUnreadBytes) {
            // The client does not read what it is sent: it is dropped.
            Close();
            return;
        }
        Write();
    }

    // The session ended (bye): what is queued still goes out, then the socket closes.
    void Hangup()
    {
        closing_ = true;
        closeBy_ = std::chrono::steady_clock::now() + kByeGrace;
        if (!writing_) Close();
    }

    // A client that said bye but does not read what is left for it is
    // closed after a grace period all the same, so that it gives up its place;
    // so is one that has not said hello in time, once it has been told why.
    void CloseIfOverdue(std::chrono::steady_clock::time_point now, bool greeted)
    {
        if (closing_ && now >= closeBy_) {
            Close();
        } else if (!closing_ && !greeted && now >= connected_ + kHelloWithin) {
            Queue(kNoHello);
            Hangup();
        }
    }

    void Close()
    {
        if (closed_) return;
        closed_ = true;
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        owner_.Closed(id_);
    }

private:
    void Read()
    {
        socket_.async_read_some(asio::buffer(buffer_),
                                OnHeap([self = shared_from_this()](asio::error_code error, size_t n) {
                                    if (self->closed_) return;
                                    if (error) {
                                        self->Close();  // gone, mid-line or not: nothing of it is kept
                                        return;
                                    }
                                    self->Take(self->buffer_.data(), n);
                                    if (!self->closed_ && !self->closing_) self->Read();
                                }));
    }

    // Splits what arrived into lines; a line that grows past the limit is
    // answered once and dropped up to its end.
    void Take(const char* bytes, size_t count)
    {
        while (count > 0 && !closed_ && !closing_) {
            const char* end = static_cast<const char*>(std::memchr(bytes, '\n', count));
            const size_t take = end != nullptr ? static_cast<size_t>(end - bytes) : count;
            if (!dropping_) {
                partial_.append(bytes, take);
                // A CR that may come before the LF belongs to the line's end.
                const bool endsInCR = !partial_.empty() && partial_.back() == '\r';
                if (partial_.size() - (endsInCR ? 1 : 0) > kMaxLineBytes) {
                    partial_.clear();
                    dropping_ = true;
                    Queue(kLineTooLong);
                }
            }
            if (end == nullptr) return;
            bytes += take + 1;
            count -= take + 1;
            if (dropping_) {
                dropping_ = false;
                continue;
            }
            std::string line;
            line.swap(partial_);
            owner_.Line(id_, line);
        }
    }

    void Write()
    {
        if (writing_ || outbox_.empty() || closed_) return;
        sending_.swap(outbox_);
        outbox_.clear();
        writing_ = true;
        asio::async_write(socket_, asio::buffer(sending_),
                          OnHeap([self = shared_from_this()](asio::error_code error, size_t) {
                              self->writing_ = false;
                              self->sending_.clear();
                              if (self->closed_) return;
                              if (error) {
                                  self->Close();
                                  return;
                              }
                              if (!self->outbox_.empty())
                                  self->Write();
                              else if (self->closing_)
                                  self->Close();
                          }));
    }

    Impl& owner_;
    tcp::socket socket_;
    int id_;
    std::array<char, kReadChunk> buffer_{};
    std::string partial_;    // the line arriving
    bool dropping_ = false;  // the rest of an over-long line is being dropped
    std::string outbox_;     // replies not yet handed to the socket
    std::string sending_;    // replies being written
    bool writing_ = false;
    bool closing_ = false;
    std::chrono::steady_clock::time_point closeBy_;  // when closing_, the end of its grace
    const std::chrono::steady_clock::time_point connected_ = std::chrono::steady_clock::now();
    bool closed_ = false;
};

void Connections::Impl::Accept()
{
    acceptor.async_accept(OnHeap([this](asio::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) return;
        if (error) {
            // Out of descriptors, say: try again shortly rather than spin.
            acceptRetry.expires_after(kAcceptRetry);
            acceptRetry.async_wait(OnHeap([this](asio::error_code waitError) {
                if (!waitError) Accept();
            }));
            return;
        }
        Admit(std::move(socket));
        Accept();
    }));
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
    auto connection = std::make_shared<Connection>(*this, std::move(socket), id);
    clients[id] = connection;
    connection->Start();
    Changed();
}

Connections::Connections() : impl_(std::make_unique<Impl>()) {}

Connections::~Connections()
{
    for (auto& [id, connection] : impl_->clients) connection->Close();
    impl_->server = nullptr;
    asio::error_code ignored;
    impl_->acceptor.close(ignored);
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
#if !defined(_WIN32)
        // A server started again at once may take its port back from
        // connections that are still closing. (On Windows the same option
        // would let two servers share the port.)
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
    if (!impl.woken.exchange(false)) {
        impl.input.Arm([&impl] { impl.io.stop(); });
        impl.io.run_for(std::chrono::milliseconds(ms > 0 ? ms : 0));
    }
    const auto now = std::chrono::steady_clock::now();
    for (auto& [id, connection] : impl.clients)
        connection->CloseIfOverdue(now, impl.server == nullptr || impl.server->Greeted(id));
    return impl.changed;
}

void Connections::Wake()
{
    impl_->woken = true;
    impl_->io.stop();
}

void Connections::WatchInput(int descriptor) { impl_->input.Watch(descriptor); }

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
