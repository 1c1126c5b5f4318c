/*
 * Runs the simulator's single loop. It reads from the pseudo-terminal, cuts the bytes into whole
 * requests and answers each one through the jig model and the device. It then writes whatever the
 * paced output has made due, passing it through the adapter model when one is set. Echoes and
 * replies share one PacedOutput, so they leave in the order they were enqueued. Each read's
 * timeout comes from the nearest pending deadline, so nothing that is due waits longer than it
 * must.
 */
#include "sim/line_server.h"

#include <algorithm>
#include <initializer_list>

namespace vortaboot::sim {
namespace {

using std::chrono::milliseconds;
// Caps each read so that stop() and the unplugged flag are checked at least this often.
constexpr milliseconds kLongestWait{20};

milliseconds roundedUp(std::chrono::steady_clock::duration span) {
  // A deadline already past becomes a zero wait, and ceil turns a 0.3 ms span into 1 ms rather
  // than 0.
  return std::chrono::ceil<milliseconds>(std::max(span, std::chrono::steady_clock::duration::zero()));
}

}  // namespace

LineServer::LineServer(platform::PseudoTerminal& terminal, BootDevice& device, LineBehaviour behaviour, FrameLog* log)
    : terminal_(terminal),
      device_(device),
      echo_(behaviour.echo),
      output_(behaviour.paceBaud),
      log_(log),
      unplugAfter_(behaviour.unplugAfter),
      visits_(behaviour.awayAfterJob) {
  // The adapter model's clock starts when the server is constructed.
  if (behaviour.adapter) adapter_.emplace(*behaviour.adapter, std::chrono::steady_clock::now());
}

void LineServer::serveUntil(const std::function<bool()>& stop) {
  while (!unplugged_ && !stop()) {
    // `now` is taken again after the read, because the read may block for up to the computed wait.
    const Bytes arrived = terminal_.read(wait(std::chrono::steady_clock::now()));
    const TimePoint now = std::chrono::steady_clock::now();
    if (arrived.empty()) terminal_.releaseAbandonedPort();
    if (!arrived.empty()) receive(arrived, now);
    // A partial frame that has waited too long is discarded and logged as rx-cut.
    const Bytes cut = assembler_.dropStale(now);
    if (!cut.empty()) note("rx-cut", cut, now);
    const Bytes crossed = output_.takeDue(now);
    // When an adapter is modelled, it may hold back the due bytes and release them later, and
    // wait() accounts for that through nextRelease.
    terminal_.write(adapter_ ? adapter_->pass(crossed, now) : crossed);
  }
}

// The echo goes out before any reply, as the line returns what is sent at once.
// What arrives after the last request allowed finds the cable pulled.
void LineServer::receive(const Bytes& bytes, TimePoint now) {
  // This is checked before the new bytes are counted. With unplugAfter = 3, the first three
  // requests are answered, and any bytes that arrive after them pull the cable and are dropped.
  if (unplugAfter_ && requests_ >= *unplugAfter_) {
    unplugged_ = true;
    return;
  }
  const std::vector<Bytes> requests = assembler_.add(bytes, now);
  requests_ += static_cast<std::uint32_t>(requests.size());
  for (const Bytes& request : requests) note("rx", request, now);
  // The echo holds the raw bytes received, including any partial frame, and is logged at the time
  // enqueue returns.
  if (echo_) note("echo", bytes, output_.enqueue(bytes, now));
  for (const Bytes& request : requests) answer(request, now);
}

void LineServer::answer(const Bytes& request, TimePoint now) {
  const auto parsed = parseRequest(request);
  // Frames that fail to parse still go to the device; only well-formed requests are subject to the
  // jig model.
  if (parsed && !visits_.deviceTakes(parsed->code, now)) return;
  const Bytes reply = device_.handle(request);
  // An empty reply from the device means nothing is sent.
  if (!reply.empty()) note("tx", reply, output_.enqueue(reply, now));
}

// Until the next byte is due or a partial frame goes stale, at most kLongestWait.
milliseconds LineServer::wait(TimePoint now) const {
  milliseconds wait = kLongestWait;
  const auto release = adapter_ ? adapter_->nextRelease() : std::nullopt;
  // Takes the nearest of up to three deadlines; when none is set, the wait stays at kLongestWait.
  for (const auto& moment : {output_.nextDue(), assembler_.staleAt(), release}) {
    if (moment) wait = std::min(wait, roundedUp(*moment - now));
  }
  return wait;
}

void LineServer::note(std::string_view direction, const Bytes& bytes, TimePoint at) {
  if (log_) log_->record(direction, bytes, at);
}

}  // namespace vortaboot::sim
