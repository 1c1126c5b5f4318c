#pragma once
// The link's messages on a terminal, held while the port is being chosen:
// the link says "no free port" as soon as it finds none, which only misleads
// when the user named a port, since the reason for that port follows.

#include <string>
#include <vector>

#include "cli/terminal_host.h"
#include "platform/link_ui.h"

namespace vortaboot::cli {

class HeldLinkUi : public platform::LinkUi {
 public:
  explicit HeldLinkUi(TerminalHost& host) : host_(host) {}

  void showError(const std::string& text) override {
    if (holding_) {
      held_.push_back(text);
    } else {
      host_.showError(text);
    }
  }
  bool needsMessagePump() const override { return host_.needsMessagePump(); }
  void processMessages() override { host_.processMessages(); }
  std::optional<int> choosePort(const std::vector<std::string>& items, int selected) override {
    return host_.choosePort(items, selected);
  }

  // From now on messages pass at once; those held are shown first, or
  // dropped when a more precise one replaces them.
  void stopHolding(bool showHeld) {
    holding_ = false;
    if (showHeld) {
      for (const auto& text : held_) host_.showError(text);
    }
    held_.clear();
  }

 private:
  TerminalHost& host_;
  bool holding_ = true;
  std::vector<std::string> held_;
};

}  // namespace vortaboot::cli
