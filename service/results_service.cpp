/*
 * Runs an in-process HTTP server on cpp-httplib that answers four GET routes: the configuration,
 * two feeds and a download page. All four go through one Serve handler, keyed by an endpoint
 * number. Start registers the routes, binds, records the host for URL building and runs the accept
 * loop on a listener thread. Stop raises stopping_, stops the server and joins. Each request
 * copies the shared State under stateMutex_ and merges the endpoint's stored FaultPlan with its
 * query parameters. It then checks delay, forced status, empty, garbage, size, truncation and drip
 * in turn. Pause and the streaming providers watch stopping_, so Stop cuts slow responses short.
 */
#include "service/results_service.hpp"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <utility>

#include "core/text.hpp"
#include "net/string_cipher.hpp"
#include "service/draw_schedule.hpp"

namespace qivra {
namespace {

// Pause sleeps in slices of this length, so a raised stopping_ is noticed within about 50 ms.
constexpr auto kPauseStep = std::chrono::milliseconds(50);
// Total time a drip aims to spread a body over; Serve divides it among the drip's writes.
constexpr auto kDripBudget = std::chrono::milliseconds(3000);
// Smallest chunk a drip writes at once.
constexpr size_t kDripBytes = 8;
// The size_mb block is the body repeated until it reaches at least this many bytes.
constexpr size_t kJunkBlockBytes = 64 * 1024;
constexpr size_t kGarbageBytes = 4096;

const char* const kFeedType = "text/plain";
// Matches the body Serve sends for the configuration, which Utf8ToGbk has converted.
const char* const kConfigType = "text/plain; charset=gbk";

// An IPv6 literal such as ::1 becomes [::1], because its colons would otherwise read as the port
// separator.
std::string HostForUrl(const std::string& host) {
    // A wildcard address is not somewhere to connect to; loopback reaches it.
    if (host.empty() || host == "0.0.0.0" || host == "::") return "127.0.0.1";
    if (host.find(':') != std::string::npos) return "[" + host + "]";
    return host;
}

// The body cut in the middle of its last line, that line left without its CR LF.
std::string Truncated(std::string body) {
    // A trailing CR LF is dropped first, so the last line is a real line and not the empty text
    // after the final line end. Example: "a\r\nbcdef\r\n" becomes "a\r\nbcdef"; the last line
    // starts at 3 with length 5 and keeps 5 / 2 = 2 characters, giving "a\r\nbc".
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) body.resize(body.size() - 2);
    const size_t lastLineStart = [&] {
        const size_t p = body.rfind("\r\n");
        return p == std::string::npos ? size_t{0} : p + 2;
    }();
    const size_t lastLineLength = body.size() - lastLineStart;
    // A one-character last line keeps its character (0 + 1), and an empty body stays empty. Longer
    // lines keep half, rounded down. A body without CR LF is halved as a whole.
    body.resize(lastLineStart + lastLineLength / 2 + (lastLineLength > 1 ? 0 : lastLineLength));
    return body;
}

// Uses a freshly seeded generator, so each call gives different bytes.
std::string Garbage() {
    std::random_device rd;
    std::mt19937 gen(rd());
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(kGarbageBytes, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        char c = static_cast<char>(byte(gen));
        if (c == '\n') c = '\x7f';  // without line ends nothing can pass for a feed line
        // Bytes at i = 17, 268, 519, ... are forced to NUL, so the body also holds embedded zero
        // bytes.
        out[i] = (i % 251 == 17) ? '\0' : c;
    }
    return out;
}

std::string LocalStamp(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // localtime_r is the POSIX reentrant form, so handler threads do not share one static tm.
    localtime_r(&tt, &tm);  // the operator's clock: the request log sits among the machine's other logs
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

const char* const kDownloadPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Qivra28 下载</title></head>\n"
    "<body><h1>Qivra28</h1><p>本机开奖服务已是最新版本。</p></body></html>\n";

}  // namespace

// Delegates, so both constructors store options the same way.
ResultsService::ResultsService() : ResultsService(Options{}) {}

ResultsService::ResultsService(Options options) { state_.options = std::move(options); }

// Joins the listener thread before the members its handlers reach through this are destroyed.
ResultsService::~ResultsService() { Stop(); }

// lifecycleMutex_ serialises Start and Stop. A second Start while running returns the current port
// without rebinding. A port outside 0..65535 fails before any server is made.
int ResultsService::Start(const std::string& host, int port) {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    if (server_) return port_;
    if (port < 0 || port > 65535) return -1;

    auto server = std::make_unique<httplib::Server>();
    // Idle keep-alive connections hold a worker until this runs out; keep Stop() quick.
    server->set_keep_alive_timeout(1);
    server->Get(kConfigPath,
                [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res, -1); });
    server->Get(FeedPath(0),
                [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res, 0); });
    server->Get(FeedPath(1),
                [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res, 1); });
    server->Get(kDownloadPath,
                [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res, 2); });
    // Runs after each answered request, including faulted and streamed ones.
    server->set_logger([this](const httplib::Request& req, const httplib::Response& res) { Log(req, res); });

    int bound = port;
    // With port 0, httplib picks a free port and returns it; 0 or below means binding failed. On
    // any bind failure the local unique_ptr frees the server and no member has changed.
    if (port == 0) {
        bound = server->bind_to_any_port(host);
        if (bound <= 0) return -1;
    } else if (!server->bind_to_port(host, port)) {
        return -1;
    }

    // The configuration names the bound address; know it before the first request can come in.
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        host_ = host;
    }
    // Set before the listener starts, so BaseUrl, and with it the feed URLs inside the
    // configuration, is right for the first request. stopping_ is reset because a previous Stop
    // left it true.
    port_ = bound;
    stopping_ = false;
    httplib::Server* raw = server.get();
    // The thread holds only the raw pointer; server_ owns the object, and Stop joins this thread
    // before resetting it.
    listener_ = std::thread([raw] { raw->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs; wait for it so an early Stop() cannot hang.
    for (int i = 0; i < 5000 && !raw->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Running already reports true from the moment port_ is set. Stop cannot run before this line,
    // because it needs lifecycleMutex_.
    server_ = std::move(server);
    return bound;
}

void ResultsService::Stop() {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    if (!server_) return;
    // Raised before stop(), so pending Pause calls and content providers return false. Delays and
    // drips then end instead of holding up the join.
    stopping_ = true;
    server_->stop();
    if (listener_.joinable()) listener_.join();  // returns once the worker pool has drained
    server_.reset();
    // Port 0 makes Running false and makes BaseUrl, ConfigUrl and FeedUrl empty.
    port_ = 0;
    std::lock_guard<std::mutex> lock(stateMutex_);
    host_.clear();
}

bool ResultsService::Running() const { return port_ > 0; }
int ResultsService::Port() const { return port_; }

std::string ResultsService::BaseUrl() const {
    const int port = port_;
    if (port <= 0) return {};
    std::lock_guard<std::mutex> lock(stateMutex_);
    return "http://" + HostForUrl(host_) + ":" + std::to_string(port);
}

std::string ResultsService::ConfigUrl() const {
    const std::string base = BaseUrl();
    return base.empty() ? base : base + kConfigPath;
}

// Static, so Start can register the routes from it; game 1 gives "/qivra/feed/1.txt".
std::string ResultsService::FeedPath(int game) { return "/qivra/feed/" + std::to_string(game) + ".txt"; }

// Only games 0 and 1 have routes; any other game gives an empty string.
std::string ResultsService::FeedUrl(int game) const {
    const std::string base = BaseUrl();
    if (base.empty() || (game != 0 && game != 1)) return {};
    return base + FeedPath(game);
}

// Setters change state_ under the lock; each takes effect at the next request's Snapshot.
void ResultsService::SetClock(Clock clock) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.clock = std::move(clock);
}

void ResultsService::SetPublishedVersion(std::string version) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.options.publishedVersion = std::move(version);
}

void ResultsService::SetNotice(std::string notice) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.options.notice = std::move(notice);
}

void ResultsService::SetUpdateNotes(std::string notes) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.options.updateNotes = std::move(notes);
}

// -1 sets the configuration's plan, 0 or 1 a feed's. Any other value, including the page's 2, is
// ignored.
void ResultsService::SetFault(int game, FaultPlan fault) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (game == -1) state_.configFault = fault;
    if (game == 0 || game == 1) state_.feedFault[game] = fault;
}

void ResultsService::ClearFaults() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.configFault = {};
    state_.feedFault[0] = {};
    state_.feedFault[1] = {};
}

// Copies the whole State under the lock, so a request works on one consistent view while setters
// run. A missing clock is filled with the system clock in the copy only.
ResultsService::State ResultsService::Snapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    State copy = state_;
    if (!copy.clock) copy.clock = [] { return std::chrono::system_clock::now(); };
    return copy;
}

// Builds UTF-8 text with CR LF line ends. The feed URLs are enciphered with kStoredTextKey. While
// stopped, FeedUrl is empty, so those lines carry an enciphered empty string.
std::string ResultsService::ConfigTextFor(const State& state) const {
    const Options& o = state.options;
    std::string text;
    text += "版本:" + o.publishedVersion + "]1\r\n";
    text += "公告:" + o.notice + "]4\r\n";
    text += "更新:" + o.updateNotes + "]5\r\n";
    text += "JK1:" + Encipher(FeedUrl(0), kStoredTextKey) + "]7\r\n";
    text += "JK2:" + Encipher(FeedUrl(1), kStoredTextKey) + "]8\r\n";
    return text;
}

std::string ResultsService::ConfigText() const { return ConfigTextFor(Snapshot()); }

// Same inputs as Serve's feed branch, so a test can compare this with the wire body.
std::string ResultsService::FeedText(int game) const {
    const State s = Snapshot();
    return FeedBody(game, s.clock(), s.options.seed, s.options.feedLines, s.options.bias, s.options.zone);
}

// Waits on the steady clock, returning true once total has passed. It returns false as soon as
// stopping_ is seen, even for a zero total.
bool ResultsService::Pause(std::chrono::milliseconds total) const {
    const auto until = std::chrono::steady_clock::now() + total;
    while (!stopping_) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kPauseStep));
    }
    return false;
}

void ResultsService::Serve(const httplib::Request& req, httplib::Response& res, int endpoint) {
    const State state = Snapshot();
    FaultPlan base;
    if (endpoint == -1) base = state.configFault;
    if (endpoint == 0 || endpoint == 1) base = state.feedFault[endpoint];
    // Absent keys give nullopt rather than an empty string. The page (endpoint 2) always starts
    // from a default plan, so only its query parameters can fault it.
    const FaultPlan fault =
        ApplyFaultParameters(base, [&req](const std::string& key) -> std::optional<std::string> {
            if (!req.has_param(key)) return std::nullopt;
            return req.get_param_value(key);
        });

    // A delay cut short by Stop ends with a bare 503 and no body.
    if (fault.delaySeconds > 0 && !Pause(std::chrono::seconds(fault.delaySeconds))) {
        res.status = 503;
        return;
    }
    // 0 and 200 mean no forced status. Any other code is sent with a body naming it; 404 gives
    // "status 404\r\n".
    if (fault.status != 0 && fault.status != 200) {
        res.status = fault.status;
        res.set_content("status " + std::to_string(fault.status) + "\r\n", kFeedType);
        return;
    }
    if (fault.empty) {
        res.set_content(std::string(), kFeedType);
        return;
    }
    if (fault.garbage) {
        res.set_content(Garbage(), "application/octet-stream");
        return;
    }

    std::string body;
    const char* type = kFeedType;
    if (endpoint == -1) {
        auto gbk = Utf8ToGbk(ConfigTextFor(state));
        if (!gbk) {
            // A notice the configuration's code page cannot carry must not go out half-converted.
            res.status = 500;
            res.set_content("configuration text is not representable in GBK\r\n", kFeedType);
            return;
        }
        body = std::move(*gbk);
        type = kConfigType;
    } else if (endpoint == 0 || endpoint == 1) {
        body = FeedBody(endpoint, state.clock(), state.options.seed, state.options.feedLines,
                        state.options.bias, state.options.zone);
    } else {
        body = kDownloadPage;
        type = "text/html; charset=utf-8";
    }

    if (fault.sizeMb > 0) {
        // Feed-like junk: the real body repeated; one block in memory, however large the total.
        auto block = std::make_shared<std::string>();
        // Without this, an empty body would leave the filling loop below running forever.
        if (body.empty()) body = "0\r\n";
        while (block->size() < kJunkBlockBytes) *block += body;
        // Example: size_mb 3 gives 3 * 1024 * 1024 = 3145728 bytes.
        const size_t total = static_cast<size_t>(fault.sizeMb) * 1024 * 1024;
        res.set_content_provider(total, type,
                                 [this, block](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (stopping_) return false;
                                     // Offsets wrap around the block, and each call writes at most
                                     // up to the block's end; httplib asks again for the rest.
                                     const size_t at = offset % block->size();
                                     const size_t n = std::min(length, block->size() - at);
                                     return sink.write(block->data() + at, n);
                                 });
        return;
    }
    // Runs before the drip, so a truncated body can also drip; the declared length is then the
    // truncated size.
    if (fault.truncate) body = Truncated(std::move(body));
    if (fault.drip) {
        auto data = std::make_shared<std::string>(std::move(body));
        // The chunk grows past 8 bytes only for bodies needing more than about 3000 writes.
        // Example: 2000 bytes gives step max(8, 0 + 1) = 8, 250 steps and 3000 / 250 = 12 ms per
        // write.
        const size_t step = std::max(kDripBytes, data->size() / 3000 + 1);
        // The floor of 1 keeps the division of kDripBudget from dividing by zero for an empty
        // body.
        const size_t steps = std::max<size_t>(1, (data->size() + step - 1) / step);
        const auto pause = std::clamp<std::chrono::milliseconds>(
            std::chrono::duration_cast<std::chrono::milliseconds>(kDripBudget / steps),
            std::chrono::milliseconds(1), std::chrono::milliseconds(200));
        res.set_content_provider(
            data->size(), type,
            [this, data, step, pause](size_t offset, size_t length, httplib::DataSink& sink) {
                // data->size() - offset bounds the last chunk. A failed write, or a Stop during
                // the pause, ends the response.
                const size_t n = std::min({step, length, data->size() - offset});
                if (!sink.write(data->data() + offset, n)) return false;
                return Pause(pause);
            });
        return;
    }
    res.set_content(body, type);
}

void ResultsService::Log(const httplib::Request& req, const httplib::Response& res) const {
    std::function<void(const std::string&)> log;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // Copied under the lock and called outside it, so the callback never runs while holding
        // stateMutex_.
        log = state_.options.requestLog;
    }
    if (!log) return;
    // Streamed responses leave res.body empty, so the count falls back to the declared content
    // length.
    const size_t bytes = res.body.empty() ? res.content_length_ : res.body.size();
    // The target keeps the query string, fault parameters included; the path is the fallback.
    std::string target = req.target.empty() ? req.path : req.target;
    // The target comes from the network; keep the log one printable line.
    for (char& c : target)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    log(LocalStamp(std::chrono::system_clock::now()) + " " + req.remote_addr + " " + req.method + " " +
        target + " " + std::to_string(res.status) + " " + std::to_string(bytes));
}

}  // namespace qivra
