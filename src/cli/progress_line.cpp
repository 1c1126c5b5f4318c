/*
 * Renders one terminal progress line from a ProgressView. It collects optional pieces in the order
 * they are dropped: bar, time left, rate, then the work count. It composes phase, count, percent,
 * rate, time left and bar, dropping pieces from the front of that list until the line fits. When
 * even phase and percent are too wide, the phase is cut. Widths are counted in UTF-8 code points
 * by DisplayWidth.
 */
#include "cli/progress_line.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace vortaboot::cli {
namespace {

constexpr int kBarWidth = 20;

std::string unitName(operations::WorkUnit unit) {
  switch (unit) {
    case operations::WorkUnit::Page:
      return "страница";
    case operations::WorkUnit::Block:
      return "блок";
    case operations::WorkUnit::Range:
      return "диапазон";
  }
  return "";
}

std::string rateText(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond < 1000) {
    // Under 1000 B/s the rate is whole bytes. At 1000 and above it is KiB to a tenth with a
    // decimal comma, so 2048 B/s gives "2,0 КБ/с".
    std::snprintf(text, sizeof text, "%.0f Б/с", bytesPerSecond);
  } else {
    std::snprintf(text, sizeof text, "%.1f КБ/с", bytesPerSecond / 1024);
    for (char* c = text; *c; ++c) {
      if (*c == '.') *c = ',';
    }
  }
  return text;
}

std::string durationText(double seconds) {
  const long whole = std::lround(seconds);
  char text[32];
  if (whole >= 3600) {
    // For example, 3725 s gives "1:02:05" and 90 s gives "1:30".
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

std::string bar(int percent) {
  // For example, 45% gives 45*20/100 = 9 '#' and 11 '.'.
  const int filled = percent * kBarWidth / 100;
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
}

}  // namespace

std::string CutToWidth(const std::string& text, std::size_t width) {
  if (DisplayWidth(text) <= width) return text;
  if (width == 0) return "";
  std::string kept;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // The loop stops at the width-th code point, so width-1 are kept and "…" makes up the last
    // one. For example, "abcdef" at width 4 gives "abc…".
    if (starts && ++shown == width) break;
    kept += text[i];
  }
  return kept + "…";
}

std::size_t DisplayWidth(const std::string& text) {
  std::size_t width = 0;
  // Each byte that is not a continuation byte (10xxxxxx) starts a code point and counts as one.
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

std::string ProgressLine(const ProgressView& view, int columns) {
  // A terminal of one column or less leaves no room. Every path below then returns an empty line.
  const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  // In the order they are dropped when the line is too wide.
  std::vector<std::string> optional;
  std::string percent;
  if (view.percent) {
    percent = std::to_string(*view.percent) + "%";
    if (view.bar) optional.push_back(bar(*view.percent));
  }
  // Time left and rate need at least one unit done and time elapsed. For example, 5 units in 10 s
  // with 20 in all gives 2 s per unit, so 15 left take "0:30".
  if (view.work && view.work->done > 0 && view.secondsInPhase > 0) {
    const double perUnit = view.secondsInPhase / static_cast<double>(view.work->done);
    optional.push_back("осталось " + durationText(perUnit * static_cast<double>(view.work->total - view.work->done)));
    optional.push_back(rateText(static_cast<double>(view.work->bytes) / view.secondsInPhase));
  }
  if (view.work) {
    optional.push_back(unitName(view.work->unit) + " " + std::to_string(view.work->done) + "/" +
                       std::to_string(view.work->total));
  }
  const auto compose = [&](std::size_t dropped) {
    std::string line = view.phase;
    const auto add = [&line](const std::string& piece) {
      if (!piece.empty()) line += (line.empty() ? "" : " ") + piece;
    };
    // The count, pushed last, is added right after the phase. It goes only when every other
    // optional piece has been dropped.
    if (view.work && dropped < optional.size()) add(optional.back());
    add(percent);
    // The remaining pieces are added from the highest index down to `dropped`, so raising
    // `dropped` removes the bar first, then time left, then rate.
    for (std::size_t i = optional.size() - (view.work ? 1 : 0); i-- > dropped;) add(optional[i]);
    return line;
  };
  // With `dropped` equal to the size of the list, only the phase and percent are left.
  for (std::size_t dropped = 0; dropped <= optional.size(); ++dropped) {
    const std::string line = compose(dropped);
    if (DisplayWidth(line) <= room) return line;
  }
  const std::string tail = percent.empty() ? "" : " " + percent;
  // If the percent alone does not fit, only the percent is cut and the phase is given up.
  if (DisplayWidth(tail) >= room) return CutToWidth(percent, room);
  return CutToWidth(view.phase, room - DisplayWidth(tail)) + tail;
}

}  // namespace vortaboot::cli
