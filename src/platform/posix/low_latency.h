#pragma once
// Asking a USB adapter's driver for low latency, and putting its flags back.
// ftdi_sio turns the request into a 1 ms latency timer; a pseudo-terminal or
// a CDC-ACM board has no such thing and is left as it is.

#include <optional>

namespace vortaboot::platform {

// The low-latency bit among the driver's flags.
extern const int kLowLatencyFlag;

// The flags of one open terminal's driver, as TIOCGSERIAL reads them and
// TIOCSSERIAL writes them (everything else in the driver's record is kept).
class SerialFlags {
 public:
  virtual ~SerialFlags() = default;
  virtual std::optional<int> read() = 0;  // nothing when the driver keeps no such record
  virtual bool write(int flags) = 0;      // false when the driver refused
};

// Sets the low-latency flag. The flags to put back at close when this
// changed them; nothing when the flag was set already or the driver refused
// or knows no such flag.
std::optional<int> AskForLowLatency(SerialFlags& driver);

// Puts the low-latency flag back as it was in `before`; the other flags are
// left as they are now.
void PutBackLowLatency(SerialFlags& driver, int before);

// The real driver behind the terminal open on `fd`.
class TerminalSerialFlags : public SerialFlags {
 public:
  explicit TerminalSerialFlags(int fd) : fd_(fd) {}
  std::optional<int> read() override;
  bool write(int flags) override;

 private:
  int fd_;
};

}  // namespace vortaboot::platform
