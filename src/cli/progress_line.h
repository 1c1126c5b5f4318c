#pragma once
// The progress line on a terminal: phase, units done of all, percentage,
// bytes per second and time left, cut to fit the terminal's width.

#include <optional>
#include <string>

#include "operations/job_host.h"

namespace vortaboot::cli {

struct ProgressView {
  std::string phase;                             // what the progress window's label says
  std::optional<int> percent;                    // when the gauge is shown
  std::optional<operations::WorkProgress> work;  // the latest step of this phase
  double secondsInPhase = 0;
  bool bar = true;  // a bar is for redrawn lines only
};

// Never wider than `columns` - 1 characters, so the terminal never wraps
// it; what matters least goes first: the bar, the time left, the rate,
// the count; at last the phase is cut.
std::string ProgressLine(const ProgressView& view, int columns);

// Characters as the terminal shows them (UTF-8 code points).
std::size_t DisplayWidth(const std::string& text);

// The first `width` characters of `text`, the last of them "…" when cut.
std::string CutToWidth(const std::string& text, std::size_t width);

}  // namespace vortaboot::cli
