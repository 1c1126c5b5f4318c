/*
 * Suggests the closest known name for a mistyped command or option. A start that fits exactly one
 * candidate wins outright; otherwise the nearest candidate by edit distance is taken, within
 * limits. DidYouMean wraps the result in a hint, or gives nothing.
 */
#include "cli/did_you_mean.h"

#include <algorithm>
#include <numeric>

namespace vortaboot::cli {
namespace {

// Levenshtein distance with one row kept per step; each cell is the cheapest of deletion,
// insertion or substitution. Example: "--prot" to "--port" is 2.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> previous(b.size() + 1);
  std::iota(previous.begin(), previous.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::vector<std::size_t> current(b.size() + 1);
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    previous = std::move(current);
  }
  return previous[b.size()];
}

// "write" for "write-settings": a start that fits one candidate only.
std::string onlyCandidateStartingWith(const std::string& typed, const std::vector<std::string>& candidates) {
  constexpr std::size_t kShortestStart = 3;
  // A start under three characters suggests nothing, and a second match gives empty too, so an
  // ambiguous start falls back to distance.
  if (typed.size() < kShortestStart) return "";
  std::string found;
  for (const auto& candidate : candidates) {
    if (candidate.rfind(typed, 0) != 0) continue;
    if (!found.empty()) return "";
    found = candidate;
  }
  return found;
}

}  // namespace

std::string ClosestName(const std::string& typed, const std::vector<std::string>& candidates) {
  if (auto start = onlyCandidateStartingWith(typed, candidates); !start.empty()) return start;
  std::string best;
  std::size_t bestDistance = 3;
  for (const auto& candidate : candidates) {
    const std::size_t distance = editDistance(typed, candidate);
    // The distance must be below 3 and below half the candidate's length, and the strict < keeps
    // the first of equal ones. Example: "--prot" has distance 2 and 4 < 6, so "--port" is
    // suggested.
    if (distance < bestDistance && 2 * distance < candidate.size()) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

std::string DidYouMean(const std::string& typed, const std::vector<std::string>& candidates) {
  const std::string closest = ClosestName(typed, candidates);
  return closest.empty() ? "" : "; возможно, имелось в виду " + closest + "?";
}

}  // namespace vortaboot::cli
