#pragma once
// TQV_RS_Base: owns one COM port: finds which of COM1 to COM256 exist, keeps
// the current one, opens and configures it, and lets the user choose it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/link_environment.h"
#include "link/qv_bi.h"

namespace vortaboot::link {

class TQV_RS_Base : public TQVBaseInterface {
 public:
  // As many as Windows' COM name arbiter hands out unless its table is made
  // larger.
  static constexpr int kPortCount = 256;

  explicit TQV_RS_Base(const LinkEnvironment& environment);
  ~TQV_RS_Base() override;

  // Entry n (1 to kPortCount) is true when COMn was found by the last ScanPorts.
  std::array<bool, kPortCount + 1> PortAvailable{};
  // n of the current port COMn; 0 when there is none.
  std::int32_t PortNumber = 0;
  // The open port; empty while closed.
  std::unique_ptr<platform::SerialPort> PortHandle;
  std::uint32_t BaudRate = 115200;
  std::uint8_t ByteSize = 8;
  std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even
  std::uint8_t StopBits = 2;  // 0 one stop bit, 2 two
  // Why the last OpenPort could not open the port, for the user; empty
  // when it opened or was not tried.
  std::string OpenError;
  // The adapter's latency timer while the port was last open, where the
  // port told it; kept after the close for the job's record.
  std::optional<std::uint32_t> PortLatencyMs;

  // True once the device behind the open port went away (an adapter
  // unplugged), until a port is opened again: every command fails at once
  // with LineLost meanwhile.
  bool lineLost() const { return lineLost_; }

  bool PortExists(int n);
  int ScanPorts();
  int FirstAvailablePort() const;
  void OpenPort(int n);
  virtual void SelectPort();
  virtual void ClosePort();
  void SetPortOpen(bool open);
  void SetBaudRate(std::uint32_t rate);
  void SetByteSize(std::uint8_t value);
  void SetParity(std::uint8_t value);
  void SetStopBits(std::uint8_t value);
  void SetDTR();
  void SetRTS();
  void ClearRTS();

  void LoadFromIni(platform::IniFile& file) override;
  void SaveToIni(platform::IniFile& file) override;

 protected:
  LinkEnvironment environment_;
  platform::LineSettings lineSettings() const;
  bool lineLost_ = false;

 private:
  void applyLineSettings();
  void setModemLine(platform::ModemLine line, bool on);
  int chooseFromAvailablePorts();
};

}  // namespace vortaboot::link
