#pragma once
// Suggestions for a mistyped command or option.

#include <string>
#include <vector>

namespace vortaboot::cli {

// The candidate closest to `typed` when it is close enough to be a slip
// (at most two edits, and fewer than half the word); empty otherwise.
std::string ClosestName(const std::string& typed, const std::vector<std::string>& candidates);

// " Возможно, имелось в виду NAME?" for a close candidate, else "".
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& candidates);

}  // namespace vortaboot::cli
