#pragma once
// The link's port-number dialog with each port's kind beside its name,
// "COM7 (Bluetooth)", so that a Bluetooth or on-board port is not taken
// for the adapter. Everything else goes to the user interface unchanged.

#include "platform/link_ui.h"
#include "platform/port_listing.h"

namespace vortaboot::app {

class PortKindsInDialog : public platform::LinkUi {
 public:
  // `ui` and `ports` must outlive this object.
  PortKindsInDialog(platform::LinkUi& ui, platform::PortProvider& ports, platform::AdapterLookup adapters);

  void showError(const std::string& text) override { ui_.showError(text); }
  bool needsMessagePump() const override { return ui_.needsMessagePump(); }
  void processMessages() override { ui_.processMessages(); }
  std::optional<int> choosePort(const std::vector<std::string>& items, int selected) override;

 private:
  std::string labelled(const std::string& item);

  platform::LinkUi& ui_;
  platform::PortProvider& ports_;
  platform::AdapterLookup adapters_;
};

}  // namespace vortaboot::app
