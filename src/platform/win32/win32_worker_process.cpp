/*
 * Starts a worker program on Windows, with standard output and standard error going into two pipes
 * and input from NUL, and returns a Win32WorkerProcess that reads them. Start builds the quoted
 * command line, creates the process suspended, creates one named auto-reset event per stop kind,
 * then resumes it. Two reader threads append what arrives to per-stream buffers under one mutex
 * and signal a condition variable. nextLine splits those buffers into lines. The destructor waits
 * for the process, joins the readers and closes the events, so destroying the object blocks until
 * the worker ends.
 */
#include <windows.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file_error.h"
#include "platform/win32/win32_stop_event.h"
#include "platform/worker_process.h"

namespace vortaboot::platform {
namespace {

// One argument as the receiving program's command-line parser reads it
// back: quoted when it holds blanks or quotes, backslashes doubled only
// where they come before a quote.
std::wstring QuotedArgument(const std::wstring& argument) {
  // An empty argument must still be quoted as "" or the parser would drop it.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  // Backslashes are counted, not copied, until the next character shows whether they come before a
  // quote.
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Example: a, backslash, quote, b has one backslash before the quote, so 3 backslashes are
    // written and then the quote.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLine(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::wstring line = QuotedArgument(program.wstring());
  for (const auto& argument : arguments) line += L" " + QuotedArgument(win32::Widen(argument));
  return line;
}

constexpr std::size_t kKindCount = std::size(win32::kStopKinds);

std::size_t IndexOf(StopKind kind) {
  for (std::size_t i = 0; i < kKindCount; ++i) {
    if (win32::kStopKinds[i] == kind) return i;
  }
  // A kind missing from win32::kStopKinds falls back to the first event.
  return 0;
}

// Both streams are read by a thread each, as anonymous pipes cannot be
// waited on together; the lines meet here in the order they arrived.
class Win32WorkerProcess : public WorkerProcess {
 public:
  Win32WorkerProcess(HANDLE process, std::array<HANDLE, kKindCount> stopEvents, HANDLE out, HANDLE err)
      : process_(process), stopEvents_(stopEvents), streams_{{{false, {}, false}, {true, {}, false}}} {
    readers_[0] = std::thread([this, out] { readAll(out, streams_[0]); });
    readers_[1] = std::thread([this, err] { readAll(err, streams_[1]); });
  }
  ~Win32WorkerProcess() override {
    // Waiting first lets the readers finish, since the worker's exit closes its copies of the
    // pipes' write ends.
    wait();
    for (auto& reader : readers_) reader.join();
    for (HANDLE event : stopEvents_) {
      if (event) ::CloseHandle(event);
    }
  }

  std::optional<WorkerLine> nextLine() override {
    std::unique_lock lock(mutex_);
    // Standard output is checked before standard error each round, so when both hold whole lines,
    // standard output's come first; a spurious wakeup only repeats the checks.
    for (;;) {
      for (auto& stream : streams_) {
        if (auto line = takeLine(stream)) return line;
      }
      // takeLine has already handed out any unterminated remainder of an ended stream, so no text
      // is lost here.
      if (streams_[0].ended && streams_[1].ended) return std::nullopt;
      arrived_.wait(lock);
    }
  }

  int wait() override {
    // waiting_ lets the destructor and a caller both call wait; the exit status is fetched once
    // and kept in status_.
    std::lock_guard lock(waiting_);
    if (!status_) {
      ::WaitForSingleObject(process_.get(), INFINITE);
      // The status stays 1 if GetExitCodeProcess fails.
      DWORD code = 1;
      ::GetExitCodeProcess(process_.get(), &code);
      status_ = static_cast<int>(code);
    }
    return *status_;
  }

  void requestStop(StopKind kind) override {
    // A zero timeout only tests whether the process still runs, so nothing is signalled after it
    // ended; auto-reset events release one waiter per SetEvent.
    if (::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) ::SetEvent(stopEvents_[IndexOf(kind)]);
  }

 private:
  struct Stream {
    bool fromError;
    std::string pending;
    bool ended;
  };

  void readAll(HANDLE pipe, Stream& stream) {
    // Taking ownership closes this read end when the thread ends.
    win32::Handle owned(pipe);
    char buffer[4096];
    DWORD got = 0;
    // The read fails once every write end has closed, which ends the loop like a zero-byte read.
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      // The lock is held only while appending, never during the blocking read.
      std::lock_guard lock(mutex_);
      stream.pending.append(buffer, got);
      arrived_.notify_one();
    }
    std::lock_guard lock(mutex_);
    stream.ended = true;
    arrived_.notify_one();
  }

  static std::optional<WorkerLine> takeLine(Stream& stream) {
    const auto end = stream.pending.find('\n');
    if (end == std::string::npos) {
      // A piece without a line end waits for more unless its stream has ended; then it is the last
      // line.
      if (!stream.ended || stream.pending.empty()) return std::nullopt;
      return WorkerLine{stream.fromError, std::exchange(stream.pending, {})};
    }
    std::string text = stream.pending.substr(0, end);
    // A carriage return before the line feed is dropped: "ok\r\n" gives "ok".
    if (!text.empty() && text.back() == '\r') text.pop_back();
    stream.pending.erase(0, end + 1);
    return WorkerLine{stream.fromError, std::move(text)};
  }

  win32::Handle process_;
  std::array<HANDLE, kKindCount> stopEvents_;
  std::mutex mutex_;  // guards streams_
  std::condition_variable arrived_;
  std::array<Stream, 2> streams_;
  std::array<std::thread, 2> readers_;
  std::mutex waiting_;
  std::optional<int> status_;
};

// A pipe whose write end the worker inherits and whose read end stays here.
bool MakePipe(HANDLE& read, HANDLE& write) {
  // Both ends are created inheritable, then the read end is made private, so only the write end
  // reaches the worker.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  if (!::CreatePipe(&read, &write, &inheritable, 0)) return false;
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::filesystem::path& program,
                                                    const std::vector<std::string>& arguments, std::string& problem) {
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite)) {
    problem = win32::SystemMessage(::GetLastError());
    for (HANDLE handle : {outRead, outWrite}) {
      if (handle) ::CloseHandle(handle);
    }
    return nullptr;
  }
  // The wrappers close the parent's write ends when Start returns, so the readers see end of file
  // once the worker's copies close.
  win32::Handle outReadOwned(outRead), outWriteOwned(outWrite), errReadOwned(errRead), errWriteOwned(errWrite);
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  // Reading NUL gives the worker end of file at once instead of the parent's console input.
  win32::Handle input(
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  std::wstring commandLine = CommandLine(program, arguments);
  PROCESS_INFORMATION started{};
  // Without a console of its own and in a group of its own, a worker gets
  // no Ctrl+C from the terminal: the parent passes each one on, once. It
  // starts suspended until the event that carries them exists.
  const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
  // Inheriting passes every inheritable handle, the NUL input and both write ends; CreateProcessW
  // needs a writable command-line buffer.
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup,
                        &started)) {
    problem = win32::SystemMessage(::GetLastError());
    return nullptr;
  }
  // Only the process handle is kept, so the thread handle is closed when Start returns.
  win32::Handle thread(started.hThread);
  std::array<HANDLE, kKindCount> stopEvents{};
  for (std::size_t i = 0; i < kKindCount; ++i) {
    const auto name = win32::StopEventName(started.dwProcessId, win32::kStopKinds[i]);
    // The events are auto-reset and start unset, and are named from the worker's process ID and
    // the stop kind; a failed creation leaves a null entry, which the destructor skips.
    stopEvents[i] = ::CreateEventW(nullptr, FALSE, FALSE, name.c_str());
  }
  ::ResumeThread(started.hThread);
  // release hands the read ends to the reader threads instead of closing them here.
  return std::make_unique<Win32WorkerProcess>(started.hProcess, stopEvents, outReadOwned.release(),
                                              errReadOwned.release());
}

}  // namespace vortaboot::platform
